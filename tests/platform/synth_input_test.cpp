/*
 * Drives the synthetic input functions against a simulated desktop and checks the exact records
 * that arrive at SendInput. The platform functions take no desktop argument, so a sim::Desktop has
 * to be alive before they are called, and every table row constructs a fresh one to keep its count
 * of calls separate. Keyboard records pass through key_text and only_call, which turn the single
 * expected call into readable strings; mouse records are compared field by field. Tests that
 * depend on held keys or on received text call settle() before they look at the result.
 */
#include "platform/synth_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/errors.h"
#include "platform/focus.h"
#include "platform/sim/desktop.h"
#include "platform/winapi.h"

namespace {

// A keyboard record as "<vk hex> down|up"; anything beyond the fields a key record sets shows.
std::string key_text(const win::INPUT& input) {
  // The keyboard fields are read whatever the record's type is; a type other than INPUT_KEYBOARD
  // is appended below, so such a record cannot equal an expected key text.
  const win::KEYBDINPUT& ki = input.ki;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02X %s", ki.wVk,
                (ki.dwFlags & win::KEYEVENTF_KEYUP) != 0 ? "up" : "down");
  std::string text = buffer;
  if (input.type != win::INPUT_KEYBOARD) text += " type=" + std::to_string(input.type);
  if (ki.wScan != 0) text += " scan=" + std::to_string(ki.wScan);
  // Key-up is masked out of the condition because the word "up" already tells it, but the whole
  // value is printed: the release of a Unicode unit has 4 and 2 set and shows as flags=6.
  if ((ki.dwFlags & ~win::KEYEVENTF_KEYUP) != 0) text += " flags=" + std::to_string(ki.dwFlags);
  if (ki.time != 0) text += " time=" + std::to_string(ki.time);
  // The marker is the normal case, so its absence is what shows. A sender that stops tagging its
  // events breaks every comparison made through this text.
  if (ki.dwExtraInfo != win::APP_INPUT_MARKER) text += " untagged";
  return text;
}

// The records of the one SendInput call the operation made.
std::vector<std::string> only_call(const sim::Desktop& desk) {
  const auto calls = desk.send_input_calls();
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // With a wrong number of calls the result stays empty, so the caller's comparison fails too.
  EXPECT_EQ(calls.size(), 1U);
  std::vector<std::string> out;
  if (calls.size() == 1)
    for (const win::INPUT& input : calls[0]) out.push_back(key_text(input));
  return out;
}

TEST(SynthInput, KeyComboPressesCtrlAltShiftLeftWinThenTheKeyAndReleasesInReverse) {
  struct Row {
    const char* name;
    const char* combo;
    std::vector<std::string> records;
  };
  // The press order is ctrl, alt, shift, win, however the text orders them: "win+shift+s" gives
  // 10, 5B, 53 and then the releases backwards. For "ctrl+!" the shift comes from the keyboard
  // layout, where "!" is shift with the key 1, so 10 goes down before 31.
  const std::vector<Row> rows = {
      {"ctrl_v", "ctrl+v", {"11 down", "56 down", "56 up", "11 up"}},
      {"alt_before_ctrl", "alt+ctrl+delete", {"11 down", "12 down", "2E down", "2E up", "12 up", "11 up"}},
      {"win_is_the_left_key", "win+shift+s", {"10 down", "5B down", "53 down", "53 up", "5B up", "10 up"}},
      {"shift_before_ctrl", "Shift+Ctrl+A", {"11 down", "10 down", "41 down", "41 up", "10 up", "11 up"}},
      {"all_four",
       "win+shift+alt+ctrl+f5",
       {"11 down", "12 down", "10 down", "5B down", "74 down", "74 up", "5B up", "10 up", "12 up", "11 up"}},
      {"layout_shift_pressed_like_a_written_one",
       "ctrl+!",
       {"11 down", "10 down", "31 down", "31 up", "10 up", "11 up"}},
      {"key_alone", "f2", {"71 down", "71 up"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::Desktop desk;
    EXPECT_TRUE(platform::send_key_combo(row.combo));
    EXPECT_EQ(only_call(desk), row.records);
  }
}

TEST(SynthInput, KeyComboSendsNothing_WhenTheTextIsNoCombination) {
  struct Row {
    const char* text;
    const char* message;
  };
  // One row for each way to miss having exactly one main key: no text, modifiers alone, and two
  // main keys.
  const std::vector<Row> rows = {{"", "快捷键不能为空"},
                                 {"ctrl+alt", "快捷键需要一个主按键，例如 ctrl+alt+space"},
                                 {"ctrl+a+b", "快捷键里只能有一个主按键"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    sim::Desktop desk;
    // The exception is caught by hand so that its message can be compared. An exception of another
    // type leaves the test body and fails it.
    try {
      platform::send_key_combo(row.text);
      ADD_FAILURE() << "no error";
    } catch (const ValidationError& e) {
      EXPECT_EQ(std::string(e.what()), row.message);
    }
    EXPECT_TRUE(desk.send_input_calls().empty());
  }
}

TEST(SynthInput, UnicodeTextSendsEachUtf16UnitDownThenUp_BothHalvesOfASurrogatePair) {
  // U+1F600 lies 0xF600 above 0x10000; its upper ten bits, 0x3D, give 0xD83D and its lower ten,
  // 0x200, give 0xDE00.
  EXPECT_EQ(platform::utf16_units("A\U0001F600"), (std::vector<int>{0x41, 0xD83D, 0xDE00}));
  EXPECT_EQ(platform::utf16_units("中\n"), (std::vector<int>{0x4E2D, 0x0A}));

  sim::Desktop desk;
  EXPECT_TRUE(platform::send_unicode_text("a\U0001F600"));
  // Virtual key 0 with the Unicode flag 4 carries the UTF-16 unit in the scan field, here in
  // decimal: 55357 is 0xD83D and 56832 is 0xDE00. All six records belong to one call, so other
  // input cannot come between the halves of the pair.
  const std::vector<std::string> expected = {"00 down scan=97 flags=4",    "00 up scan=97 flags=6",
                                             "00 down scan=55357 flags=4", "00 up scan=55357 flags=6",
                                             "00 down scan=56832 flags=4", "00 up scan=56832 flags=6"};
  EXPECT_EQ(only_call(desk), expected);
}

TEST(SynthInput, EmptyInputsReturnFalseWithoutASystemCall) {
  sim::Desktop desk;
  EXPECT_FALSE(platform::send_key_events({}));
  EXPECT_FALSE(platform::send_unicode_text(""));
  // Neither mask leaves anything to send: 0 names no modifier, and Win is not released by this
  // function.
  platform::release_hotkey_modifiers(0);
  platform::release_hotkey_modifiers(win::MOD_WIN);
  EXPECT_TRUE(desk.send_input_calls().empty());
}

TEST(SynthInput, UnicodeTextThrowsBeforeSending_WhenItHoldsALoneSurrogate) {
  sim::Desktop desk;
  // ED A0 80 encodes the surrogate U+D800, and ED BF BF below encodes U+DFFF. The valid "ab" in
  // front shows that the whole text is converted before its first event goes out.
  EXPECT_THROW(platform::send_unicode_text("ab\xED\xA0\x80"), std::invalid_argument);
  EXPECT_THROW(platform::utf16_units("\xED\xBF\xBF"), std::invalid_argument);
  EXPECT_TRUE(desk.send_input_calls().empty());
}

TEST(SynthInput, SendersReturnFalseAndDoNotRetry_WhenSendInputAcceptsFewerEvents) {
  struct Row {
    const char* name;
    std::function<bool()> send;
  };
  const std::vector<Row> rows = {
      {"key_combo", [] { return platform::send_key_combo("ctrl+v"); }},
      {"unicode_text", [] { return platform::send_unicode_text("ab"); }},
      {"key_events",
       [] {
         return platform::send_key_events({{0x41, 0}, {0x41, win::KEYEVENTF_KEYUP}});
       }},
      {"right_click", [] { return platform::send_right_click(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::Desktop desk;
    // Each sender here submits at least two records in its call, so accepting one is always a
    // partial success. A retry would show as a second call, and could repeat events that had
    // already been accepted.
    desk.limit_send_input(1);
    EXPECT_FALSE(row.send());
    EXPECT_EQ(desk.send_input_calls().size(), 1U);
    // The same input succeeds on the same desktop once the limit is gone, so the false above came
    // from the accepted count alone.
    desk.limit_send_input(std::nullopt);
    EXPECT_TRUE(row.send());
  }
}

TEST(SynthInput, ReleaseModifierKeysAlwaysSendsFiveKeyUps) {
  sim::Desktop desk;
  platform::release_modifier_keys();
  // No key was pressed beforehand: the releases do not depend on the current key state. Both Win
  // keys, 5B and 5C, have codes of their own here, while shift, ctrl and alt use their general
  // codes.
  EXPECT_EQ(only_call(desk), (std::vector<std::string>{"10 up", "11 up", "12 up", "5B up", "5C up"}));
}

TEST(SynthInput, ReleaseHotkeyModifiersSendsShiftCtrlAltOfTheMaskButNeverWin) {
  struct Row {
    const char* name;
    int mask;
    std::vector<std::string> records;
  };
  // The releases keep the order shift, ctrl, alt whichever bits are set, and the Win bit adds no
  // record.
  const std::vector<Row> rows = {
      {"ctrl_alt_win", win::MOD_CONTROL | win::MOD_ALT | win::MOD_WIN, {"11 up", "12 up"}},
      {"all", win::MOD_CONTROL | win::MOD_ALT | win::MOD_SHIFT | win::MOD_WIN, {"10 up", "11 up", "12 up"}},
      {"shift", win::MOD_SHIFT, {"10 up"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::Desktop desk;
    platform::release_hotkey_modifiers(row.mask);
    EXPECT_EQ(only_call(desk), row.records);
  }
}

TEST(SynthInput, RightClickIsTwoTaggedMouseRecordsWithoutAPosition) {
  sim::Desktop desk;
  EXPECT_TRUE(platform::send_right_click());
  const auto calls = desk.send_input_calls();
  // Both sizes are asserted because the loop below indexes the records directly.
  ASSERT_EQ(calls.size(), 1U);
  ASSERT_EQ(calls[0].size(), 2U);
  const win::DWORD flags[] = {win::MOUSEEVENTF_RIGHTDOWN, win::MOUSEEVENTF_RIGHTUP};
  for (size_t i = 0; i < 2; ++i) {
    const win::INPUT& input = calls[0][i];
    EXPECT_EQ(input.type, win::INPUT_MOUSE);
    // The flags must match exactly, so no move or absolute bit may be present. With dx and dy at 0
    // the click happens where the pointer already is.
    EXPECT_EQ(input.mi.dwFlags, flags[i]);
    EXPECT_EQ(input.mi.dx, 0);
    EXPECT_EQ(input.mi.dy, 0);
    EXPECT_EQ(input.mi.mouseData, 0U);
    EXPECT_EQ(input.mi.time, 0U);
    EXPECT_EQ(input.mi.dwExtraInfo, win::APP_INPUT_MARKER);
  }
}

TEST(SynthInput, CurrentModifiersCountLeftAndRightKeysAlike) {
  struct Row {
    const char* name;
    std::vector<int> held;
    int mask;
  };
  // The mask holds one bit per modifier, not per key: both Win keys together with the right alt
  // still give MOD_WIN | MOD_ALT.
  const std::vector<Row> rows = {
      {"none", {}, 0},
      {"left_ctrl", {win::VK_LCONTROL}, win::MOD_CONTROL},
      {"right_ctrl", {win::VK_RCONTROL}, win::MOD_CONTROL},
      {"left_alt", {win::VK_LMENU}, win::MOD_ALT},
      {"right_alt", {win::VK_RMENU}, win::MOD_ALT},
      {"left_shift", {win::VK_LSHIFT}, win::MOD_SHIFT},
      {"right_shift", {win::VK_RSHIFT}, win::MOD_SHIFT},
      {"left_win", {win::VK_LWIN}, win::MOD_WIN},
      {"right_win", {win::VK_RWIN}, win::MOD_WIN},
      {"ctrl_and_shift", {win::VK_LCONTROL, win::VK_RSHIFT}, win::MOD_CONTROL | win::MOD_SHIFT},
      {"both_win_keys", {win::VK_LWIN, win::VK_RWIN, win::VK_RMENU}, win::MOD_WIN | win::MOD_ALT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::Desktop desk;
    for (int vk : row.held) desk.key_down(vk);
    // The key state is read only after settle() succeeds; ASSERT stops here rather than comparing
    // a mask taken too early.
    ASSERT_TRUE(desk.settle());
    EXPECT_EQ(platform::current_keyboard_modifiers(), row.mask);
  }
}

TEST(SynthInput, KeyIsNotDown_AfterItWasPressedAndReleased) {
  sim::Desktop desk;
  desk.key_down('A');
  ASSERT_TRUE(desk.settle());
  EXPECT_TRUE(platform::is_vk_down('A'));
  desk.key_up('A');
  ASSERT_TRUE(desk.settle());
  // GetAsyncKeyState can also report a press since the previous query in its lowest bit. A
  // finished press must not count as a key that is held.
  EXPECT_FALSE(platform::is_vk_down('A'));
}

TEST(SynthInput, TargetBroughtBackWithFocusWindowReceivesTheTextAndTheComboExactly) {
  sim::Desktop desk;
  win::HWND target = desk.create_window("editor");
  win::HWND other = desk.create_window("other");
  // With the other window active, the foreground check below can succeed only if focus_window
  // really switches to the target.
  desk.activate(other);

  platform::focus_window(win::handle_value(target), win::handle_value(desk.focused_child(target)));
  ASSERT_EQ(desk.foreground(), target);
  // Mixes Chinese text, a line break, a tab, a surrogate pair and an accented letter, so a loss in
  // any of these shows in the comparison.
  const std::string text = "你好, Revivov!\n\tA\U0001F600 ü";
  EXPECT_TRUE(platform::send_unicode_text(text));
  ASSERT_TRUE(desk.settle());
  EXPECT_EQ(desk.received_text(target), text);
  EXPECT_EQ(desk.received_text(other), "");

  EXPECT_TRUE(platform::send_key_combo("shift+ctrl+k"));
  ASSERT_TRUE(desk.settle());
  // The combination arrives as ctrl+shift+k although it was written shift first, because the
  // sender presses ctrl before shift.
  EXPECT_EQ(desk.received_combos(target), std::vector<std::string>{"ctrl+shift+k"});
}

}  // namespace
