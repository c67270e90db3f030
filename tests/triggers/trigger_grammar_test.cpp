/*
 * Pins how a trigger text typed by a person becomes a normal form, is told apart as mouse or
 * keyboard, and is parsed into a modifier mask and a virtual key code. Tables check separators,
 * splitting, normalising, parsing and validating one at a time, and a randomised test then checks
 * that these stages agree with each other. Normalising accepts even nonsense and leaves rejection
 * to parsing and validation. Rejections are compared by their full text, so the wording of a
 * message is part of what is tested.
 */
#include "triggers/trigger_grammar.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "config/errors.h"

namespace {

using triggers::ParsedHotkey;

// Turns the outcome of a call into a string so that tables can compare it. A ValidationError alone
// is caught; an exception of another type escapes and fails the test instead of passing for a
// message.
std::string error_of(auto&& call) {
  try {
    call();
  } catch (const ValidationError& e) {
    return e.what();
  }
  // The randomised test compares against this exact text to recognise an accepted trigger, so both
  // places must change together.
  return "<no error>";
}

TEST(ComboSeparators, DashFormOfModifierWordsBecomesPlus) {
  struct Row {
    const char* name;
    std::string in, out;
  };
  // A dash becomes a plus only next to modifier words: a-b stays, and so does ctrl--, whose last
  // dash may be the key itself. Spaces around the dashes also block the change at this stage,
  // although normalize_trigger does turn the same spaced text into ctrl+alt+x.
  for (const Row& r : std::vector<Row>{{"dash_combo", " Ctrl-Alt-X ", "ctrl+alt+x"},
                                       {"win_shift", "win-shift-s", "win+shift+s"},
                                       {"fullwidth_plus", "CTRL＋ALT＋X", "ctrl+alt+x"},
                                       {"minus_key_kept", "ctrl+-", "ctrl+-"},
                                       {"no_modifier_word", "a-b", "a-b"},
                                       {"double_dash_kept", "ctrl--", "ctrl--"},
                                       {"modifiers_only", "ctrl-alt", "ctrl+alt"},
                                       {"spaces_block_dash_form", "ctrl - alt - x", "ctrl - alt - x"},
                                       {"empty", "  ", ""}}) {
    EXPECT_EQ(triggers::normalize_combo_separators(r.in), r.out) << r.name;
  }
}

TEST(SplitTokens, TrailingPlusIsThePlusKey) {
  struct Row {
    const char* name;
    std::string in;
    std::vector<std::string> out;
  };
  // Splitting at each plus leaves empty pieces, and their position decides their meaning. At the
  // end they stand for the plus key, so ctrl+ and ctrl++ both give ctrl and +, while the gap
  // inside a++b is dropped.
  for (const Row& r : std::vector<Row>{{"spaces", "ctrl + alt + x", {"ctrl", "alt", "x"}},
                                       {"ctrl_plus_plus", "ctrl++", {"ctrl", "+"}},
                                       {"ctrl_plus", "ctrl+", {"ctrl", "+"}},
                                       {"lone_plus", "+", {"+"}},
                                       {"inner_empty_dropped", "a++b", {"a", "b"}},
                                       {"inner_space_kept", "page up", {"page up"}},
                                       {"empty", "", {}}}) {
    EXPECT_EQ(triggers::split_hotkey_tokens(r.in), r.out) << r.name;
  }
}

TEST(NormalizeTrigger, CanonicalForms) {
  struct Row {
    const char* name;
    std::string in, out;
  };
  // Modifiers come out once each in the order ctrl, alt, shift, win, whatever order was typed. A
  // lone left or right is a mouse button, but beside a modifier or another key it stays the arrow
  // key. Keys are not counted here: ctrl+a+b passes through and is refused later by parse_hotkey.
  // Removing a click word can form a new one, as dodoubleuble loses its inner double and becomes
  // double again, so a single pass would not be enough.
  for (const Row& r : std::vector<Row>{
           {"empty", "", ""},
           {"blank", " \u3000 ", ""},
           {"spaced", "  Ctrl + Alt + Space ", "ctrl+alt+space"},
           {"order", "Alt+Ctrl+X", "ctrl+alt+x"},
           {"dash", "ctrl-alt-x", "ctrl+alt+x"},
           {"spaced_dash", "ctrl - alt - x", "ctrl+alt+x"},
           {"fullwidth", "CTRL＋ALT＋X", "ctrl+alt+x"},
           {"win_shift", "win+shift+s", "shift+win+s"},
           {"all_modifiers", "shift+win+ctrl+alt+f5", "ctrl+alt+shift+win+f5"},
           {"repeated_modifier", "ctrl+ctrl+x", "ctrl+x"},
           {"every_key_kept", "ctrl+a+b", "ctrl+a+b"},
           {"plus_key", "ctrl++", "ctrl++"},
           {"trailing_plus", "ctrl+", "ctrl++"},
           {"minus_key", "ctrl+-", "ctrl+-"},
           {"double_dash", "ctrl--", "ctrl--"},
           {"modifiers_only", "ctrl-alt", "ctrl+alt"},
           {"aliases", "control+escape", "ctrl+esc"},
           {"mac_aliases", "cmd+option+return", "alt+win+enter"},
           {"keypad_digit", "kp_5", "numpad5"},
           {"keypad_operator", "ctrl+kp_add", "ctrl+numpad_add"},
           {"grave", "grave", "`"},
           {"kp_delete_stays", "kp_delete", "kp_delete"},
           {"iso_left_tab", "iso_left_tab", "tab"},
           {"inner_space_removed", "page up", "pageup"},
           {"bare_left", "Left", "mouse_left"},
           {"bare_right", "RIGHT", "mouse_right"},
           {"ctrl_left_is_key", "ctrl+left", "ctrl+left"},
           {"mouse_right_words", "鼠标右键", "mouse_right"},
           {"right_word", "右键", "mouse_right"},
           {"single_click_middle", "单击中键", "mouse_middle"},
           {"wheel_word", "滚轮", "mouse_middle"},
           {"wheel", "wheel", "mouse_middle"},
           {"side_key", "侧键", "mouse_x1"},
           {"side_key_1", "鼠标侧键1", "mouse_x1"},
           {"back", "back", "mouse_x1"},
           {"mouse4", "mouse4", "mouse_x1"},
           {"side_key_2", "侧键2", "mouse_x2"},
           {"forward", "forward", "mouse_x2"},
           {"plus_ignored_in_mouse_test", "mouse+left", "mouse_left"},
           {"mouse_word_alone", "鼠标", "mouse"},
           {"double_plus", "double+left", "double+mouse_left"},
           {"dbl_space", "dbl left", "double+mouse_left"},
           {"double_click_left", "双击左键", "double+mouse_left"},
           {"left_double_click", "左键双击", "double+mouse_left"},
           {"double_dropped_for_keys", "double+ctrl+x", "ctrl+x"},
           {"modifier_with_button", "ctrl+mouse_left", "ctrl+mouse_left"},
           {"unknown_button_number", "mouse_6", "mouse_6"},
           {"several_keys", "left+right", "left+right"},
           {"key_with_button_word", "a+左键", "a+left"},
           {"key_with_right", "x+right", "x+right"},
           {"dash_form_inside", "a+ctrl-x", "ctrl+a+x"},
           {"dash_form_of_digit", "a+ctrl-2", "ctrl+a+2"},
           {"misspelt_modifier_kept", "crtl+x", "crtl+x"},
           {"removal_joins_a_word", "单单击击右键", "mouse_right"},
           {"removal_joins_a_marker", "dodoubleuble left", "double+mouse_left"},
           {"removal_joins_a_button_word", "左双击键", "double+mouse_left"},
           {"side_key_then_marker", "侧键双击2", "x12"},
       }) {
    EXPECT_EQ(triggers::normalize_trigger(r.in), r.out) << r.name;
  }
}

TEST(NormalizeTrigger, NormalFormIsStable_ForCanonicalAndOnceUnstableTexts) {
  // The later texts are the risky ones, where the result of a first pass could itself match a
  // rule. For example, a+左键 becomes a+left, and that left must not be taken for a mouse button on
  // the second pass.
  for (std::string in : {"ctrl+alt+space", "double+mouse_left", "ctrl++", "ctrl--", "shift+win+s", "numpad5",
                         "mouse_x2", "`", "ctrl+alt", "a+左键", "x+right", "a+ctrl-2", "left+right",
                         "a+ctrl-x", "+ctrl-2", "单单击击", "ddblbl x", "侧侧键键1", "kp_1+x"}) {
    std::string once = triggers::normalize_trigger(in);
    EXPECT_EQ(triggers::normalize_trigger(once), once) << in;
  }
}

// Random texts over the grammar's own alphabet, from fixed seeds: the normal form is stable, a
// mouse trigger stays one, and what validates is what the keyboard hook arms.
TEST(NormalizeTrigger, RoundTripHoldsForRandomTexts) {
  // Fragments such as 侧, 键, kp_ and _ are included so that random joins build words, or almost
  // build them. The wide forms and the letters with unusual case mappings exercise folding and
  // lowercasing beyond ASCII.
  const std::vector<std::string> pieces{
      "ctrl",   "control", "alt",  "shift",  "win",    "cmd",  "option", "+",     "-",     " ",
      "＋",     "a",       "x",    "1",      "2",      "f5",   "left",   "right", "mouse", "_",
      "double", "dbl",     "双击", "单击",   "鼠标",   "左键", "右键",   "中键",  "滚轮",  "侧键",
      "侧",     "键",      "kp_",  "5",      "add",    "esc",  "return", "space", "CTRL",  "Ｘ",
      "　",     "page",    "up",   "mouse_", "banana", "?",    "İ",      "ẞ",     "ÿ"};
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    // The standard fixes the output of mt19937, and the plain remainder avoids the library's own
    // distributions, so a seed gives the same texts with every standard library.
    std::mt19937 random(seed);
    for (int n = 0; n < 1000; ++n) {
      std::string in;
      // One to seven pieces, so the input is never without a piece, though it can still be blank
      // when only spaces are drawn.
      int count = static_cast<int>(random() % 7) + 1;
      for (int k = 0; k < count; ++k) in += pieces[random() % pieces.size()];
      std::string once = triggers::normalize_trigger(in);
      ASSERT_EQ(triggers::normalize_trigger(once), once) << "seed " << seed << ": " << in;
      ASSERT_EQ(triggers::is_mouse_trigger(once), triggers::is_mouse_trigger(in)) << in;
      // The verdict on the typed text must equal the verdict on its normal form, message included.
      // Otherwise a trigger accepted when typed could be refused once normalised.
      std::string verdict = error_of([&] { triggers::validate_trigger(in); });
      ASSERT_EQ(error_of([&] { triggers::validate_trigger(once); }), verdict) << in;
      // Mouse triggers are left out because parse_hotkey knows keys only and rejects mouse_left.
      // It gets the normal form since it does not normalise by itself: page up fails there, while
      // pageup parses.
      if (verdict == "<no error>" && !triggers::is_mouse_trigger(once)) {
        ASSERT_NO_THROW(triggers::parse_hotkey(once)) << in;
      }
    }
  }
}

TEST(IsMouseTrigger, OnlyTheFiveButtonsAloneOrDoubled) {
  EXPECT_TRUE(triggers::is_mouse_trigger("右键"));
  EXPECT_TRUE(triggers::is_mouse_trigger("双击左键"));
  EXPECT_TRUE(triggers::is_mouse_trigger("mouse_x2"));
  // The mouse_ prefix alone is not enough; the name after it must be one of the known buttons.
  EXPECT_FALSE(triggers::is_mouse_trigger("mouse_6"));
  EXPECT_FALSE(triggers::is_mouse_trigger("mouse_banana"));
  // A modifier turns the text into a key combination, which validate_trigger then refuses because
  // mouse_left is not a key.
  EXPECT_FALSE(triggers::is_mouse_trigger("ctrl+mouse_left"));
  EXPECT_FALSE(triggers::is_mouse_trigger(""));
  EXPECT_FALSE(triggers::is_mouse_trigger("ctrl+left"));
}

TEST(ParseHotkey, MaskAndCode) {
  struct Row {
    const char* name;
    std::string in;
    ParsedHotkey out;
  };
  // The first number is a mask of alt 1, ctrl 2, shift 4 and win 8, the second the virtual key
  // code. So ctrl+alt+space gives 2 | 1 = 3 with 32, and cmd+option+return gives 8 | 1 = 9 with
  // 13. Bits are combined, not added, so a repeated ctrl stays 2. Unnormalised, left means the
  // arrow key 37, not the mouse button.
  for (const Row& r : std::vector<Row>{{"ctrl_alt_space", "ctrl+alt+space", {3, 32}},
                                       {"shift_win_s", "shift+win+s", {12, 83}},
                                       {"all_modifiers_f5", "ctrl+alt+shift+win+f5", {15, 116}},
                                       {"repeated_modifier", "ctrl+ctrl+x", {2, 88}},
                                       {"plus_key", "ctrl++", {2, 187}},
                                       {"trailing_plus", "ctrl+", {2, 187}},
                                       {"lone_plus", "+", {0, 187}},
                                       {"minus_key", "ctrl+-", {2, 189}},
                                       {"modifier_aliases", "control+escape", {2, 27}},
                                       {"mac_aliases", "cmd+option+return", {9, 13}},
                                       {"keypad_digit", "kp_5", {0, 101}},
                                       {"keypad_add", "ctrl+kp_add", {2, 107}},
                                       {"grave_in_table", "grave", {0, 192}},
                                       {"backtick_in_table", "backtick", {0, 192}},
                                       {"quoteleft_alias", "quoteleft", {0, 192}},
                                       {"f13", "f13", {0, 124}},
                                       {"left_arrow_unnormalised", "left", {0, 37}},
                                       {"ctrl_left", "ctrl+left", {2, 37}},
                                       {"capital_letter", "Ctrl+A", {2, 65}},
                                       {"normal_form_of_page_up", "pageup", {0, 33}},
                                       {"kp_delete", "kp_delete", {0, 110}},
                                       {"kp_enter", "kp_enter", {0, 13}},
                                       {"middle_dot", "·", {0, 192}}}) {
    // No row expects -1, so if the parse throws, the comparison below fails too instead of
    // matching a leftover value, and the loop goes on to the next row.
    ParsedHotkey got{-1, -1};
    EXPECT_NO_THROW(got = triggers::parse_hotkey(r.in)) << r.name;
    EXPECT_EQ(got, r.out) << r.name << ": (" << got.modifiers << ", " << got.vk << ")";
  }
}

TEST(ParseHotkey, FailsWithTheUsersMessage) {
  struct Row {
    const char* name;
    std::string in, message;
  };
  // An unknown key is quoted as parsing left it, so Ctrl+FOO reports foo without the modifier.
  // ctrl-- is quoted whole because it was never split at its dashes.
  for (const Row& r : std::vector<Row>{
           {"empty", "", "快捷键不能为空"},
           {"blank", "   ", "快捷键不能为空"},
           {"two_keys", "ctrl+a+b", "快捷键里只能有一个主按键"},
           {"double_mouse", "double+mouse_left", "快捷键里只能有一个主按键"},
           {"modifiers_only", "ctrl-alt", "快捷键需要一个主按键，例如 ctrl+alt+space"},
           {"double_dash", "ctrl--", "不认识的按键：ctrl--"},
           {"mouse_button", "mouse_left", "不认识的按键：mouse_left"},
           {"inner_space", "page up", "不认识的按键：page up"},
           {"trigger_alias_not_applied", "iso_left_tab", "不认识的按键：iso_left_tab"},
           {"unknown_name_lowercased", "Ctrl+FOO", "不认识的按键：foo"},
           {"untypable_character", "ctrl+é", "不认识的按键：é"},
           {"outside_bmp", "😀", "不认识的按键：😀"},
       }) {
    EXPECT_EQ(error_of([&] { triggers::parse_hotkey(r.in); }), r.message) << r.name;
  }
}

TEST(ParseHotkey, SecondKeyFailsBeforeAnyLookup) {
  // nosuchkey is unknown as well, so this message shows that the keys are counted first; looking
  // them up first would report the name instead.
  EXPECT_EQ(error_of([] { triggers::parse_hotkey("nosuchkey+x"); }), "快捷键里只能有一个主按键");
}

TEST(LookupVirtualKey, CharacterNeedingShiftOnUsLayoutAddsShift) {
  // VirtualKey holds the code first and the modifiers second, the reverse of ParsedHotkey in the
  // next line.
  EXPECT_EQ(triggers::lookup_virtual_key("?"), (triggers::VirtualKey{191, 4}));
  EXPECT_EQ(triggers::parse_hotkey("?"), (ParsedHotkey{4, 191}));
  // The shift that the character needs is merged with the typed modifier: 2 | 4 = 6.
  EXPECT_EQ(triggers::parse_hotkey("ctrl+?"), (ParsedHotkey{6, 191}));
  EXPECT_EQ(triggers::lookup_virtual_key(" KP_7 "), (triggers::VirtualKey{103, 0}));
  // Lookup ignores outer spaces and case, as KP_7 shows, but its message repeats the name exactly
  // as passed in.
  EXPECT_EQ(error_of([] { triggers::lookup_virtual_key(" Nope "); }), "不认识的按键： Nope ");
}

TEST(ValidateTrigger, AcceptsMouseTriggersAndParsableCombinations) {
  EXPECT_NO_THROW(triggers::validate_trigger("mouse_left"));
  EXPECT_NO_THROW(triggers::validate_trigger("double+mouse_right"));
  EXPECT_NO_THROW(triggers::validate_trigger("Ctrl + Alt + Space"));
  EXPECT_NO_THROW(triggers::validate_trigger("page up"));  // normalised first
  EXPECT_NO_THROW(triggers::validate_trigger("iso_left_tab"));
  // With the second argument true a blank trigger is accepted; without it the same text is refused
  // in the table below.
  EXPECT_NO_THROW(triggers::validate_trigger("  ", true));
  struct Row {
    const char* name;
    std::string in, message;
  };
  // Messages describe the normal form, since validation normalises before parsing. 鼠标 is reported
  // as mouse, and a+左键 becomes a+left, which counts as two keys. The message for an empty text
  // differs from the one parse_hotkey gives, so blank input has to be caught before parsing.
  for (const Row& r : std::vector<Row>{
           {"empty", "", "触发键不能为空"},
           {"blank", " ", "触发键不能为空"},
           {"modifiers_only", "ctrl-alt", "快捷键需要一个主按键，例如 ctrl+alt+space"},
           {"mouse_word_alone", "鼠标", "不认识的按键：mouse"},
           {"modifier_with_button", "ctrl+mouse_left", "不认识的按键：mouse_left"},
           {"unknown_button_number", "mouse_6", "不认识的按键：mouse_6"},
           {"unknown_button_name", "mouse_banana", "不认识的按键：mouse_banana"},
           {"misspelt_modifier", "crtl+x", "不认识的按键：crtl"},
           {"two_keys", "ctrl+a+b", "快捷键里只能有一个主按键"},
           {"key_and_button_word", "a+左键", "快捷键里只能有一个主按键"},
           {"dash_form_inside", "a+ctrl-x", "快捷键里只能有一个主按键"},
       }) {
    EXPECT_EQ(error_of([&] { triggers::validate_trigger(r.in); }), r.message) << r.name;
  }
}

}  // namespace
