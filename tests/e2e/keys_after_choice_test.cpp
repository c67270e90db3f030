// Keys the user types right after a choice, while its text is still on its way, from the user's
// hand on the simulated desktop: a trigger that reopens the overlay and the keys after it, a
// modifier still held from the open overlay, and a hold whose end another application's hook
// swallows. Each at the pace and at 20 ms and 300 ms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hand_fixture.h"
#include "platform/hook_thread.h"
#include "triggers/key_hold.h"

namespace {

using handtest::Hand;

// Both pauses are in milliseconds and go to pause(), which lets the desktop settle first and
// counts the time from there, so the real distance between two inputs is a little more than the
// number.
struct Gap {
  const char* name;
  int after_choice;
  int after_trigger;
};
const std::vector<Gap> kGaps = {{"60 then 120 ms", 60, 120}, {"20 ms", 20, 20}, {"300 ms", 300, 300}};

class KeysAfterChoice : public Hand {};

// Each road runs at each pace on a freshly launched application, nine runs in all, so no hold or
// open overlay carries over. The trigger goes in while the first text may still be on its way, and
// the keys after it must choose in the reopened overlay instead of being typed into the window.
TEST_F(KeysAfterChoice, TriggerAndKeysTypedRightAfterAChoice_ReachTheOverlayTheTriggerReopens) {
  struct Road {
    const char* name;
    Json config;
    std::function<bool()> open_and_choose;
    std::function<void()> after_reopening;
    const char* expected;
  };
  const std::vector<Road> roads = {
      {"direct: Enter on 大特写, then Enter again", Json::object(),
       [this] {
         if (!open_by_trigger()) return false;
         point_at_item(0);
         desk.press("enter");
         return true;
       },
       [this] { desk.press("enter"); }, "大特写大特写"},
      {"right-button hold released on 大特写, then Enter", Json{{"selection_mode", "right_hold_release"}},
       [this] {
         // The pointer goes to the item before the press: the placement is fixed at kCenter, so
         // the overlay opens there and not under the cursor, and the release then lands on segment
         // 0 without a further move.
         point_at_item(0);
         if (!open_by_right_hold()) return false;
         desk.button_up(sim::Button::right);
         return true;
       },
       [this] { desk.press("enter"); }, "大特写大特写"},
      {"square: 1 Enter 2, then 3 Enter 1", Json{{"presentation_mode", "square"}},
       [this] {
         // In the square presentation 1 picks the ring, Enter confirms it and 2 picks the item:
         // ring 1, item 2 is 特写. After the reopening, 3 Enter 1 leads to ring 3, item 1, 远景.
         if (!open_by_trigger()) return false;
         type("1");
         desk.press("enter");
         type("2");
         return true;
       },
       [this] {
         type("3");
         desk.press("enter");
         type("1");
       },
       "特写远景"},
  };
  for (const Road& road : roads) {
    for (const Gap& gap : kGaps) {
      SCOPED_TRACE(std::string(road.name) + ", " + gap.name);
      launch(road.config);
      ASSERT_TRUE(road.open_and_choose());
      pause(gap.after_choice);
      desk.press("ctrl+alt+space");
      pause(gap.after_trigger);
      road.after_reopening();
      EXPECT_TRUE(receives(road.expected)) << received();
      EXPECT_FALSE(app->overlay().visible) << "the second choice closed the reopened overlay";
      app.reset();
    }
  }
}

// The Shift press happens while the overlay captures keys, but its effect has to outlive the
// capture: h comes with Shift still down and must arrive as H, i comes after the release and must
// arrive small.
TEST_F(KeysAfterChoice, ShiftHeldFromTheOpenOverlayThroughTheChoice_ShiftsTheKeysTypedAfterIt) {
  struct Road {
    const char* name;
    Json config;
    std::function<bool()> open;
    std::function<void()> choose;
  };
  const std::vector<Road> roads = {
      {"right-button hold", Json{{"selection_mode", "right_hold_release"}},
       [this] {
         point_at_item(0);
         return open_by_right_hold();
       },
       [this] { desk.button_up(sim::Button::right); }},
      {"Enter, the hotkey hook capturing", Json::object(),
       [this] {
         const bool open = open_by_trigger();
         point_at_item(0);
         return open;
       },
       [this] { desk.press("enter"); }},
      {"Enter, the overlay keyboard hook capturing (mouse trigger)", Json{{"hotkey", "mouse_middle"}},
       [this] {
         desk.click(sim::Button::middle);
         const bool open = desk.settle() && pump_until([&] { return app->overlay().visible.load(); });
         point_at_item(0);
         return open;
       },
       [this] { desk.press("enter"); }},
  };
  // The trigger is not pressed a second time here, so after_trigger stays 0.
  const std::vector<Gap> gaps = {
      {"h 20 ms after the choice", 20, 0}, {"h 60 ms after", 60, 0}, {"h 300 ms after", 300, 0}};
  for (const Road& road : roads) {
    for (const Gap& gap : gaps) {
      SCOPED_TRACE(std::string(road.name) + ", " + gap.name);
      launch(road.config);
      ASSERT_TRUE(road.open());
      desk.key_down(win::VK_LSHIFT);
      // Gives the program time to handle the Shift press as input to the open overlay before the
      // choice closes it.
      pause(20);
      road.choose();
      pause(gap.after_choice);
      desk.press("h");
      desk.key_up(win::VK_LSHIFT);
      desk.press("i");
      EXPECT_TRUE(receives("大特写Hi")) << received();
      EXPECT_FALSE(desk.key_is_down(win::VK_SHIFT)) << "Shift is up once the user let go";
      app.reset();
    }
  }
}

TEST_F(KeysAfterChoice, AltHeldThroughTheChoice_ReleasedWithoutAKey_PressesNothingForTheWindow) {
  launch(Json{{"selection_mode", "right_hold_release"}});
  point_at_item(0);
  ASSERT_TRUE(open_by_right_hold());
  desk.key_down(win::VK_LMENU);  // a lone Alt press and release would open the window's menu
  pause(20);
  desk.button_up(sim::Button::right);
  // Alt stays down while the text goes out, so the paste has to reach the window as ctrl+v and not
  // as a combination with Alt.
  pause(300);
  desk.key_up(win::VK_LMENU);
  type("ok");
  EXPECT_TRUE(receives("大特写ok")) << received();
  for (const auto& input : desk.transcript("input"))
    EXPECT_FALSE(input["source"] == "injected" && input["vk"] == win::VK_LMENU && input["down"].get<bool>())
        << "Alt was not pressed again: no key of the user's needed it";
  EXPECT_EQ(desk.received_combos(target), (std::vector<std::string>{"ctrl+v"})) << "the paste alone";
}

// Another application's hook takes our hold's end marker: nothing comes back to end the hold.
TEST_F(KeysAfterChoice, HoldWhoseMarkerNeverComesBack_EndsByItself_AndTheKeysFollowInOrder) {
  for (const Gap& gap : kGaps) {
    SCOPED_TRACE(gap.name);
    launch();
    // Created after launch(), since Windows calls the newest low-level hook first; returning true
    // swallows the marker. It lives to the end of the loop body and so takes the marker of the
    // second choice too.
    testsupport::HookThread thief(win::WH_KEYBOARD_LL, [](win::WPARAM, win::LPARAM event) {
      const auto& key = *reinterpret_cast<const win::KBDLLHOOKSTRUCT*>(event);
      return key.vkCode == triggers::KEY_HOLD_MARKER_VK;
    });
    ASSERT_TRUE(open_by_trigger());
    point_at_item(0);
    desk.press("enter");
    pause(gap.after_choice);
    type("ok");
    EXPECT_TRUE(receives("大特写ok")) << received();
    type("x");
    EXPECT_TRUE(receives("大特写okx")) << "keys pass again";
    EXPECT_FALSE(desk.transcript("input").back()["swallowed"].get<bool>());
    // The next choice is not held behind the lost one.
    ASSERT_TRUE(open_by_trigger());
    // The pointer has not moved since the first choice and still lies on segment 0, so Enter picks
    // 大特写 again.
    desk.press("enter");
    // Here after_trigger serves as the pause after the second choice: 120, 20 or 300 ms.
    pause(gap.after_trigger);
    type("y");
    EXPECT_TRUE(receives("大特写okx大特写y")) << received();
    app.reset();
  }
}

}  // namespace
