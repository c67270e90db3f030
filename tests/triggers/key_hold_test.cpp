// The hold of keys typed while a choice is on its way: held in order, sent again as our own input
// with a marker, and holding on until the marker has come back through the hooks. Taking a key
// sends nothing: a batch due when the marker comes back goes out in send_due(), which the hook
// threads' loops call after their procedures.
#include "triggers/key_hold.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "listener_support.h"
#include "platform/sim/desktop.h"
#include "platform/synth_input.h"
#include "platform/winapi.h"
#include "triggers/hotkey_listener.h"
#include "triggers/overlay_keyboard_listener.h"

namespace {

using triggers::KeyHold;

win::KBDLLHOOKSTRUCT key(win::DWORD vk, win::DWORD flags = 0, win::ULONG_PTR extra = 0) {
  return win::KBDLLHOOKSTRUCT{vk, 0, flags, 0, extra};
}
// The marker of a sent batch as the hooks see it come back: its scan code tells the batch.
win::KBDLLHOOKSTRUCT marker_of(const std::vector<win::INPUT>& call) {
  win::KBDLLHOOKSTRUCT marker =
      key(triggers::KEY_HOLD_MARKER_VK, win::LLKHF_INJECTED | win::LLKHF_UP, win::APP_INPUT_MARKER);
  marker.scanCode = call.back().ki.wScan;
  return marker;
}

// The records of one SendInput call as "A down", "A up", "marker".
std::vector<std::string> described(const std::vector<win::INPUT>& call) {
  std::vector<std::string> texts;
  for (const win::INPUT& input : call) {
    EXPECT_EQ(input.ki.dwExtraInfo, win::APP_INPUT_MARKER) << "sent as our own input";
    if (input.ki.wVk == triggers::KEY_HOLD_MARKER_VK) {
      texts.push_back("marker");
    } else if ((input.ki.dwFlags & win::KEYEVENTF_UNICODE) != 0) {
      texts.push_back("unicode " + std::to_string(input.ki.wScan));
    } else {
      const bool up = (input.ki.dwFlags & win::KEYEVENTF_KEYUP) != 0;
      texts.push_back(std::string(1, static_cast<char>(input.ki.wVk)) + (up ? " up" : " down"));
    }
  }
  return texts;
}

TEST(KeyHold, HoldsPhysicalKeysInOrder_SendsThemWithAMarker_AndHoldsOnUntilItComesBack) {
  sim::Desktop desk;
  KeyHold hold;
  EXPECT_FALSE(hold.take(win::WM_KEYDOWN, key('A'))) << "nothing is held before begin";
  hold.begin();
  EXPECT_TRUE(hold.take(win::WM_KEYDOWN, key('B')));
  EXPECT_TRUE(hold.take(win::WM_KEYUP, key('B', win::LLKHF_UP)));
  EXPECT_FALSE(hold.take(win::WM_KEYDOWN, key('V', win::LLKHF_INJECTED, win::APP_INPUT_MARKER)))
      << "our own keys (the paste) pass";
  hold.add_captured('C', win::MOD_SHIFT, 0, 0);  // taken by the closing overlay: before the held ones
  hold.release();
  ASSERT_EQ(desk.send_input_calls().size(), 1u);
  EXPECT_EQ(described(desk.send_input_calls()[0]),
            (std::vector<std::string>{"\x10 down", "C down", "C up", "\x10 up", "B down", "B up", "marker"}));

  EXPECT_TRUE(hold.take(win::WM_KEYDOWN, key('D'))) << "typed before the marker is back: still held";
  EXPECT_TRUE(hold.holding());
  EXPECT_FALSE(hold.work_due());
  EXPECT_TRUE(hold.take(win::WM_KEYUP, marker_of(desk.send_input_calls().back())))
      << "the marker is swallowed";
  EXPECT_EQ(desk.send_input_calls().size(), 1u) << "nothing is sent from inside the hook";
  EXPECT_TRUE(hold.work_due());
  EXPECT_TRUE(hold.take(win::WM_KEYUP, key('D', win::LLKHF_UP))) << "typed before the due batch went out";
  hold.send_due();
  EXPECT_FALSE(hold.work_due());
  ASSERT_EQ(desk.send_input_calls().size(), 2u) << "what came meanwhile follows";
  EXPECT_EQ(described(desk.send_input_calls()[1]), (std::vector<std::string>{"D down", "D up", "marker"}));
  hold.send_due();
  EXPECT_EQ(desk.send_input_calls().size(), 2u) << "a batch goes out once";
  EXPECT_TRUE(hold.take(win::WM_KEYUP, marker_of(desk.send_input_calls().back())));
  EXPECT_FALSE(hold.work_due()) << "nothing was held: the hold ends in the hook";
  EXPECT_FALSE(hold.holding());
  EXPECT_FALSE(hold.take(win::WM_KEYUP, key('D', win::LLKHF_UP)));
}

TEST(KeyHold, ReleaseWithNothingHeld_EndsAtOnce_AndACapturedKeyThenGoesOutDirectly) {
  sim::Desktop desk;
  KeyHold hold;
  hold.begin();
  hold.release();
  EXPECT_FALSE(hold.holding());
  EXPECT_TRUE(desk.send_input_calls().empty());
  hold.add_captured(win::VK_LSHIFT, 0, 0, 0);
  EXPECT_TRUE(desk.send_input_calls().empty()) << "a bare modifier is carried by the keys after it";
  hold.add_captured('E', 0, 0, 0);
  ASSERT_EQ(desk.send_input_calls().size(), 1u);
  EXPECT_EQ(described(desk.send_input_calls()[0]), (std::vector<std::string>{"E down", "E up"}));
}

TEST(KeyHold, ABeginAfterTheRelease_KeepsHolding_UntilTheNextRelease) {
  sim::Desktop desk;
  KeyHold hold;
  hold.begin();
  EXPECT_TRUE(hold.take(win::WM_KEYDOWN, key('F')));
  hold.release();
  hold.begin();  // the overlay closed again before the marker came back
  EXPECT_TRUE(hold.take(win::WM_KEYDOWN, key('G')));
  EXPECT_TRUE(hold.take(win::WM_KEYUP, marker_of(desk.send_input_calls().back())));
  hold.send_due();
  EXPECT_EQ(desk.send_input_calls().size(), 1u) << "G waits for the second release";
  EXPECT_TRUE(hold.holding());
  hold.release();
  ASSERT_EQ(desk.send_input_calls().size(), 2u);
  EXPECT_EQ(described(desk.send_input_calls()[1]), (std::vector<std::string>{"G down", "marker"}));
}

TEST(KeyHold, ABeginBetweenTheMarkersReturnAndTheDueStep_KeepsTheKeysForTheNextRelease) {
  sim::Desktop desk;
  KeyHold hold;
  hold.begin();
  EXPECT_TRUE(hold.take(win::WM_KEYDOWN, key('F')));
  hold.release();
  EXPECT_TRUE(hold.take(win::WM_KEYDOWN, key('G')));
  EXPECT_TRUE(hold.take(win::WM_KEYUP, marker_of(desk.send_input_calls().back())));
  ASSERT_TRUE(hold.work_due());
  hold.begin();  // the overlay closed again before the hook thread's loop came round
  hold.add_captured('H', 0, 0, 0);
  hold.send_due();
  EXPECT_EQ(desk.send_input_calls().size(), 1u) << "the new hold keeps G until its own release";
  EXPECT_TRUE(hold.holding());
  hold.release();
  ASSERT_EQ(desk.send_input_calls().size(), 2u);
  EXPECT_EQ(described(desk.send_input_calls()[1]),
            (std::vector<std::string>{"H down", "H up", "G down", "marker"}));
}

TEST(KeyHold, PastItsRoom_AKeyPassesAsTyped_AndAHeldKeyDownAlwaysFindsRoomForItsKeyUp) {
  sim::Desktop desk;
  const win::HWND target = desk.create_window("notes");
  desk.activate(target);
  KeyHold hold;
  hold.begin();
  ASSERT_TRUE(hold.take(win::WM_KEYDOWN, key(win::VK_LSHIFT)));
  std::size_t pairs = 0;
  while (pairs < triggers::KEY_HOLD_CAPACITY && hold.take(win::WM_KEYDOWN, key('A'))) {
    ASSERT_TRUE(hold.take(win::WM_KEYUP, key('A', win::LLKHF_UP))) << "a held key-down's key-up";
    ++pairs;
  }
  EXPECT_EQ(1 + 2 * pairs, triggers::KEY_HOLD_CAPACITY - 1) << "all the room but Shift's key-up";
  EXPECT_FALSE(hold.take(win::WM_KEYDOWN, key('B'))) << "no room: passes as typed";
  EXPECT_FALSE(hold.take(win::WM_KEYUP, key('B', win::LLKHF_UP)));
  EXPECT_TRUE(hold.take(win::WM_KEYUP, key(win::VK_LSHIFT, win::LLKHF_UP))) << "its place was kept";
  hold.release();
  ASSERT_EQ(desk.send_input_calls().size(), 1u);
  const std::vector<std::string> sent = described(desk.send_input_calls()[0]);
  ASSERT_EQ(sent.size(), triggers::KEY_HOLD_CAPACITY + 1);
  EXPECT_EQ(sent.front(), "\xA0 down");
  EXPECT_EQ(sent[sent.size() - 2], "\xA0 up");
  ASSERT_TRUE(desk.settle());
  EXPECT_EQ(desk.received_text(target), std::string(pairs, 'A'));
  EXPECT_FALSE(desk.key_is_down(win::VK_LSHIFT)) << "no key is left down";
}

TEST(KeyHold, AMarkerNotBackInTime_EndsTheHold_WhatIsHeldGoesOutInOrder_AndItsLateReturnIsIgnored) {
  sim::Desktop desk;
  KeyHold hold;
  double now = 100.0;
  hold.clock = [&] { return now; };
  hold.begin();
  ASSERT_TRUE(hold.take(win::WM_KEYDOWN, key('A')));
  hold.release();
  ASSERT_EQ(desk.send_input_calls().size(), 1u);
  const win::KBDLLHOOKSTRUCT lost = marker_of(desk.send_input_calls()[0]);
  EXPECT_TRUE(hold.replaying()) << "our keys passing now are the held ones";
  EXPECT_TRUE(hold.take(win::WM_KEYDOWN, key('B')));
  now += triggers::KEY_HOLD_MARKER_BOUND_S - 0.01;
  hold.end_overdue();
  EXPECT_TRUE(hold.holding()) << "still within the bound";
  now += 0.02;
  hold.end_overdue();
  EXPECT_FALSE(hold.holding());
  EXPECT_FALSE(hold.replaying());
  ASSERT_EQ(desk.send_input_calls().size(), 2u);
  EXPECT_EQ(described(desk.send_input_calls()[1]), (std::vector<std::string>{"B down"}))
      << "no marker to wait for";
  EXPECT_FALSE(hold.take(win::WM_KEYUP, key('B', win::LLKHF_UP))) << "keys pass again";

  // The next hold neither waits for the lost marker nor ends when it shows up late.
  hold.begin();
  hold.release();
  EXPECT_FALSE(hold.holding()) << "nothing held, nothing in flight";
  hold.begin();
  ASSERT_TRUE(hold.take(win::WM_KEYDOWN, key('C')));
  hold.release();
  ASSERT_EQ(desk.send_input_calls().size(), 3u);
  EXPECT_TRUE(hold.take(win::WM_KEYUP, lost)) << "a marker of ours is swallowed, late or not";
  EXPECT_TRUE(hold.holding()) << "the late one ends nothing";
  EXPECT_TRUE(hold.take(win::WM_KEYUP, marker_of(desk.send_input_calls()[2])));
  EXPECT_FALSE(hold.holding());
}

TEST(KeyHold, AModifierACaptureSwallowed_IsPressedAgainRightBeforeTheFirstKeyTypedWithIt) {
  struct Row {
    const char* name;
    std::vector<std::pair<win::DWORD, bool>> held;   // physical keys while the hold is on
    std::vector<std::pair<win::DWORD, bool>> after;  // physical keys once it has ended
    std::vector<std::string> sent;                   // every record sent, batches joined
  };
  const std::vector<Row> rows = {
      {"a key held, Shift let go after it",
       {{'H', true}, {'H', false}, {win::VK_LSHIFT, false}},
       {},
       {"\xA0 down", "H down", "H up", "\xA0 up", "marker"}},
      {"Shift let go before the key",
       {{win::VK_LSHIFT, false}, {'H', true}},
       {},
       {"\xA0 up", "H down", "marker"}},
      {"nothing held, a key typed later", {}, {{'H', true}}, {"\xA0 down", "H down", "marker"}},
      {"nothing held, Shift let go alone", {}, {{win::VK_LSHIFT, false}, {'H', true}}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::Desktop desk;
    KeyHold hold;
    hold.note_captured(win::VK_LSHIFT, true, true);  // swallowed while the overlay was open
    hold.begin();
    for (const auto& [vk, down] : row.held)
      EXPECT_TRUE(hold.take(down ? win::WM_KEYDOWN : win::WM_KEYUP, key(vk, down ? 0 : win::LLKHF_UP)));
    hold.release();
    if (!desk.send_input_calls().empty()) hold.take(win::WM_KEYUP, marker_of(desk.send_input_calls().back()));
    hold.send_due();
    for (const auto& [vk, down] : row.after) {
      hold.take(down ? win::WM_KEYDOWN : win::WM_KEYUP, key(vk, down ? 0 : win::LLKHF_UP));
      hold.send_due();
    }
    std::vector<std::string> sent;
    for (const auto& call : desk.send_input_calls())
      for (const std::string& text : described(call)) sent.push_back(text);
    EXPECT_EQ(sent, row.sent);
  }
}

// Hooks run most recent first, and the hook threads install theirs in no fixed order: the overlay
// keyboard hook may see a key before the hotkey hook captures it for the open overlay.
TEST(KeyHold, WhileTheOverlayHoldsTheKeyboard_TheOverlayKeyboardHookTakesNothingForTheHold) {
  sim::Desktop desk;
  auto hold = std::make_shared<KeyHold>();
  bool overlay_holds = true;
  triggers::OverlayKeyboardListener listener([] { return false; }, [](const triggers::CapturedKey&) {},
                                             [](const std::string&) {}, hold, [&] { return overlay_holds; });
  hold->note_captured(win::VK_LSHIFT, true, true);  // a Shift the capture swallowed
  EXPECT_FALSE(listener.handle_keyboard_event(win::WM_KEYDOWN, 'A', 0, 0, 0)) << "left to the capture";
  hold->begin();  // the overlay closed and reopened while an earlier choice is on its way
  EXPECT_FALSE(listener.handle_keyboard_event(win::WM_KEYDOWN, 'B', 0, 0, 0)) << "left to the capture";
  EXPECT_TRUE(desk.send_input_calls().empty());
  overlay_holds = false;
  EXPECT_TRUE(listener.handle_keyboard_event(win::WM_KEYDOWN, 'C', 0, 0, 0)) << "closed: held";
}

// Stops the input road inside a hook's predicate while it is closed, so that a test can send
// between physical keys that are already on their way.
class RoadGate {
 public:
  bool pass() {
    std::unique_lock lock(mutex_);
    entered_ = closed_;
    cv_.notify_all();
    cv_.wait(lock, [this] { return !closed_; });
    return false;
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    entered_ = false;
  }
  bool wait_until_stopped() {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(4), [this] { return entered_; });
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      closed_ = false;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool closed_ = false;
  bool entered_ = false;
};

// From the user's hand: keys typed while the hold is on reach the window after the choice, in
// the order typed, through the real hook threads; no hook procedure sends anything itself.
TEST(KeyHoldOnHookThreads, KeysTypedDuringTheHold_FollowTheChoiceInOrder_NothingSentInsideAProcedure) {
  struct Row {
    const char* name;
    bool with_hotkey_hook;  // a keyboard trigger: its hook is the most recent and takes the keys
  };
  for (const Row row :
       {Row{"the hotkey hook takes them", true}, Row{"the overlay keyboard hook alone", false}}) {
    SCOPED_TRACE(row.name);
    sim::Desktop desk;
    const win::HWND target = desk.create_window("notes");
    desk.activate(target);
    auto hold = std::make_shared<KeyHold>();
    RoadGate gate;
    const auto ignore = [](const std::string&) {};
    triggers::OverlayKeyboardListener overlay_keys([&] { return gate.pass(); },
                                                   [](const triggers::CapturedKey&) {}, ignore, hold);
    triggers::HotkeyListener hotkey([] {}, ignore, [&] { return gate.pass(); },
                                    [](const triggers::CapturedKey&) {}, hold);
    overlay_keys.start();
    if (row.with_hotkey_hook) hotkey.start("ctrl+alt+space");
    const std::size_t hooks = row.with_hotkey_hook ? 2 : 1;
    ASSERT_TRUE(listenertest::eventually([&] { return desk.hook_count(win::WH_KEYBOARD_LL) == hooks; }));

    hold->begin();
    desk.press("a");
    desk.press("b");
    ASSERT_TRUE(desk.settle());
    EXPECT_EQ(desk.received_text(target), "") << "held";
    ASSERT_TRUE(platform::send_unicode_text("X"));  // the choice, our own input, passes
    ASSERT_TRUE(desk.settle());
    gate.close();
    desk.press("c");  // on its way before the release: the hook has it when the batch is sent
    desk.press("d");
    ASSERT_TRUE(gate.wait_until_stopped());
    hold->release();
    gate.open();
    ASSERT_TRUE(desk.settle());
    EXPECT_EQ(desk.received_text(target), "Xabcd");
    EXPECT_FALSE(hold->holding()) << "the second batch's marker came back";
    EXPECT_EQ(desk.send_input_calls().size(), 3u) << "the choice, the batch released, the batch due after it";
    for (const auto& sent : desk.transcript("sendinput"))
      EXPECT_FALSE(sent["in_hook"].get<bool>()) << "SendInput inside a hook procedure";
    hotkey.stop();
    overlay_keys.stop();
    for (const std::string& fault : desk.faults()) ADD_FAILURE() << "simulated desktop: " << fault;
  }
}

}  // namespace
