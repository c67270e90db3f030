// The three hook threads under load while a user-interface thread keeps replacing what their
// predicates read and re-arms the hotkey listener. Built with ThreadSanitizer (REVIVOV_TSAN) it
// shows that no read of a hook thread races a write of the user-interface thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "listener_support.h"
#include "platform/sim/desktop.h"
#include "triggers/hook_state.h"
#include "triggers/hotkey_listener.h"
#include "triggers/mouse_button_listener.h"
#include "triggers/overlay_keyboard_listener.h"

namespace {

using listenertest::eventually;

// The main thread injects input, the hook threads judge it and the ui thread changes the state
// they judge by. Only the press count can be exact: the mouse listener is never restarted, and no
// left click is sent.
TEST(HookStress, ThousandsOfEvents_WhileTheUiThreadRepublishes_EveryPressIsReported_NoFault) {
  sim::Desktop desk;
  triggers::PublishedHookState published;
  std::atomic<bool> visible{false};
  std::atomic<bool> paused{false};
  std::atomic<bool> hold_pending{false};
  std::atomic<int> keys{0};
  std::atomic<int> presses{0};
  std::atomic<int> states{0};
  auto ignore = [](const std::string&) {};

  triggers::HotkeyListener hotkey([] {}, ignore, [&] { return visible.load() && !paused.load(); },
                                  [&](const triggers::CapturedKey&) { keys += 1; });
  // Declared after hotkey, whose lock the predicate asks for, and so destroyed before it.
  triggers::OverlayKeyboardListener overlay_keys(
      [&] { return visible.load() && !paused.load() && !hotkey.is_overlay_keyboard_lock_active(); },
      [&](const triggers::CapturedKey&) { keys += 1; }, ignore);
  triggers::MouseButtonListener mouse(
      [&](const std::string& trigger, win::POINT) {
        // Clicks close together can also be reported as a double trigger; leaving those out keeps
        // one count per click.
        if (!trigger.starts_with("double+")) presses += 1;
      },
      ignore,
      [&](std::string_view trigger) {
        // Loaded once per decision, so the fields it reads belong to the same published state.
        const auto state = published.load();
        return state->configured_trigger == trigger || (visible && !paused);
      },
      [&](const std::string&, win::POINT) { states += 1; },
      [&](std::string_view name) {
        const auto state = published.load();
        if (state->right_hold_mode && name.starts_with("mouse_right")) return !hold_pending.load();
        return visible && !paused && name != "mouse_left_down";
      });
  mouse.start();
  overlay_keys.start();
  hotkey.start("ctrl+alt+space");
  // Two keyboard hooks, one each for the hotkey and the overlay listener, and one mouse hook.
  ASSERT_TRUE(eventually(
      [&] { return desk.hook_count(win::WH_KEYBOARD_LL) == 2 && desk.hook_count(win::WH_MOUSE_LL) == 1; }));

  std::atomic<bool> done{false};
  std::thread ui([&] {
    // The periods 2, 3, 4, 5 and 7 differ so that the flags meet in changing combinations.
    for (int i = 0; !done; ++i) {
      published.publish(triggers::HookState{i % 2 == 0, i % 3 == 0 ? "double+mouse_x1" : "mouse_middle"});
      visible = i % 4 < 2;
      paused = i % 7 == 0;
      hold_pending = i % 5 == 0;
      // Pass 299 switches to a mouse trigger, which runs no keyboard hook, pass 599 back to the
      // key combination, and so on, so the hook comes and goes under load.
      if (i % 300 == 299) hotkey.start(i % 600 == 299 ? "mouse_right" : "ctrl+alt+space");
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // Stopped on the thread that restarts it, so start and stop cannot overlap.
    hotkey.stop();
  });

  constexpr int kRounds = 600;
  int injected_presses = 0;
  for (int round = 0; round < kRounds; ++round) {
    desk.press(std::string(1, static_cast<char>('a' + round % 26)));
    if (round % 10 == 0) desk.press("ctrl+alt+space");
    desk.move_mouse(round % 1920, (round * 7) % 1080);
    const sim::Button button = round % 3 == 0   ? sim::Button::right
                               : round % 3 == 1 ? sim::Button::middle
                                                : sim::Button::x1;
    desk.click(button);
    injected_presses += 1;
    desk.wheel(round % 2 == 0 ? 120 : -120);
    // Letting the hook threads catch up every 50 rounds keeps the queue of events bounded.
    if (round % 50 == 49) {
      EXPECT_TRUE(desk.settle());
    }
  }
  EXPECT_TRUE(desk.settle());
  // Set only after the last events are settled, so the state keeps changing while they are judged.
  // The join must come before the locals that the thread captures go away.
  done = true;
  ui.join();
  mouse.stop();
  overlay_keys.stop();

  EXPECT_EQ(presses.load(), injected_presses) << "no left press, so every press is reported as a trigger";
  // Whether a key is reported depends on visible and paused at that moment, so no exact number can
  // be expected.
  EXPECT_GT(keys.load(), 0);
  EXPECT_GT(states.load(), 0);
  for (const std::string& fault : desk.faults()) ADD_FAILURE() << "simulated desktop: " << fault;
}

}  // namespace
