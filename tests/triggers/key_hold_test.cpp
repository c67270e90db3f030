// The hold of keys typed while a choice is on its way: held in order, sent again as our own input
// with a marker, and holding on until the marker has come back through the hooks.
#include "triggers/key_hold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/desktop.h"
#include "platform/winapi.h"

namespace {

using triggers::KeyHold;

win::KBDLLHOOKSTRUCT key(win::DWORD vk, win::DWORD flags = 0, win::ULONG_PTR extra = 0) {
  return win::KBDLLHOOKSTRUCT{vk, 0, flags, 0, extra};
}
const win::KBDLLHOOKSTRUCT kMarker =
    key(triggers::KEY_HOLD_MARKER_VK, win::LLKHF_INJECTED | win::LLKHF_UP, win::APP_INPUT_MARKER);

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
  EXPECT_TRUE(hold.take(win::WM_KEYUP, kMarker)) << "the marker is swallowed";
  ASSERT_EQ(desk.send_input_calls().size(), 2u) << "what came meanwhile follows";
  EXPECT_EQ(described(desk.send_input_calls()[1]), (std::vector<std::string>{"D down", "marker"}));
  EXPECT_TRUE(hold.take(win::WM_KEYUP, kMarker));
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
  EXPECT_TRUE(hold.take(win::WM_KEYUP, kMarker));
  EXPECT_EQ(desk.send_input_calls().size(), 1u) << "G waits for the second release";
  EXPECT_TRUE(hold.holding());
  hold.release();
  ASSERT_EQ(desk.send_input_calls().size(), 2u);
  EXPECT_EQ(described(desk.send_input_calls()[1]), (std::vector<std::string>{"G down", "marker"}));
}

}  // namespace
