// Tk key events decoded into one meaning of modifier bits and key codes on every platform.
#include "triggers/tk_key_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using triggers::decode_tk_state;
using triggers::key_event_from_tk;
using triggers::windows_keycode;

TEST(TkKeyEvent, StateBits_DecodeToShiftControlAltWin_WithTheLockKeysDropped) {
  struct Row {
    const char* name;
    const char* system;
    long long raw;
    int decoded;
  };
  // The raw bit 8 depends on the system: on x11 it comes out as 131072, the value the win32 row
  // uses for Alt, while on win32 8 | 4 leaves just 4. The x11 lock bits 2 and 16 vanish, so caps
  // lock cannot make a key press look like another one.
  const std::vector<Row> rows = {
      {"x11 shift and control", "x11", 1 | 4, 1 | 4},
      {"x11 Mod1 is Alt", "x11", 8, 131072},
      {"x11 Mod4 is Win", "x11", 64, 64},
      {"x11 caps and num lock", "x11", 2 | 16, 0},
      {"windows Alt", "win32", 131072, 131072},
      {"windows 8 is NumLock, not Alt", "win32", 8 | 4, 4},
      {"windows caps lock", "win32", 2, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(decode_tk_state(r.raw, r.system), r.decoded) << r.name;
}

TEST(TkKeyEvent, Keycode_IsTksOwnOnWindows_ElsewhereTheVirtualKeyOfTheKeysName) {
  struct Row {
    const char* system;
    long long raw;
    const char* keysym;
    int vk;
  };
  // On win32 a raw 0 stays 0 although the name a would give 65. On x11 the raw 38 is ignored, and
  // both a and A give 65. The name braceleft gives 0 rather than an error.
  const std::vector<Row> rows = {
      {"win32", 65, "a", 65},       {"win32", 0, "a", 0},     {"x11", 38, "a", 65},
      {"x11", 38, "A", 65},         {"x11", 10, "1", 49},     {"x11", 36, "Return", 13},
      {"x11", 104, "KP_Enter", 13}, {"x11", 79, "KP_7", 103}, {"x11", 112, "Prior", 33},
      {"x11", 117, "Next", 34},     {"x11", 23, "Tab", 9},    {"x11", 71, "F5", 116},
      {"x11", 34, "braceleft", 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(windows_keycode(r.raw, r.keysym, r.system), r.vk) << r.system << " " << r.keysym;
}

TEST(TkKeyEvent, MissingOrUnreadableNumbers_CountAsZero) {
  // The third text is not a number and a fourth is absent, so one call covers both cases.
  const triggers::KeyEvent event = key_event_from_tk({"Tab", "\t", "??"}, "win32");
  EXPECT_EQ(event.keysym, "Tab");
  EXPECT_EQ(event.character, "\t");
  EXPECT_EQ(event.state, 0);
  EXPECT_EQ(event.keycode, 0);
  // An empty list has to yield empty fields, not a read past its end.
  EXPECT_EQ(key_event_from_tk({}, "x11").keysym, "");
}

}  // namespace
