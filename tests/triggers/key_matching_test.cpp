/*
 * Checks how key events given as keysym, character and state bits turn into trigger strings, and
 * how such strings are compared with events or virtual-key codes. Table tests feed rows to one
 * function and print the row's name on a mismatch. The PhysicalKeys tests also press keys on a
 * simulated desktop, because some results depend on which modifiers are really held; they settle
 * the desktop after each press or release before looking at a result.
 */
#include "triggers/key_matching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/errors.h"
#include "platform/sim/desktop.h"

namespace {

using triggers::KeyEvent;

// Two bits stand for Alt: the rows ctrl_alt_space (131072) and alt_bit_8 (8) both give "alt". The
// masks in the HotkeyMatchesVk rows are numbered differently: there 1 is Alt, 2 is Ctrl and 4 is
// Shift.
constexpr int kShift = 1, kLock = 2, kCtrl = 4, kAltBit = 8, kAlt = 131072, kWin = 64;

TEST(EventToKeyboardTrigger, TkEventsBecomeTriggerStrings) {
  struct Row {
    const char* name;
    KeyEvent event;
    std::string out;
  };
  // Bare Left and Right become mouse words, but with Ctrl the same keysym is the arrow key. A
  // control character such as \x01 gives way to the keysym, while a printable character wins over
  // it. Shift_L does not add "shift" to itself.
  for (const Row& r : std::vector<Row>{
           {"ctrl_alt_space", {"space", " ", kCtrl | kAlt}, "ctrl+alt+space"},
           {"shift_capital", {"A", "A", kShift}, "shift+a"},
           {"caps_lock_only", {"A", "A", kLock}, "a"},
           {"char_wins_over_keysym", {"exclam", "!", kShift}, "shift+!"},
           {"ctrl_control_char", {"a", "\x01", kCtrl}, "ctrl+a"},
           {"return", {"Return", "\r", 0}, "enter"},
           {"kp_enter", {"KP_Enter", "\r", 0}, "enter"},
           {"escape", {"Escape", "\x1b", 0}, "esc"},
           {"iso_left_tab_shift", {"ISO_Left_Tab", "", kShift}, "shift+tab"},
           {"left_is_mouse_word", {"Left", "", 0}, "mouse_left"},
           {"right_is_mouse_word", {"Right", "", 0}, "mouse_right"},
           {"ctrl_left_is_key", {"Left", "", kCtrl}, "ctrl+left"},
           {"alt_bit_8", {"x", "x", kAltBit}, "alt+x"},
           {"win", {"s", "s", kWin | kShift}, "shift+win+s"},
           {"bare_shift_no_shift_modifier", {"Shift_L", "", kShift}, "shift_l"},
           {"keysym_empty_uses_char", {"", "q", 0}, "q"},
           {"f5", {"F5", "", kCtrl | kAlt}, "ctrl+alt+f5"},
           {"plus_key", {"plus", "+", kCtrl | kShift}, "ctrl+shift++"},
           {"cjk_char", {"", "中", 0}, "中"},
       }) {
    EXPECT_EQ(triggers::event_to_keyboard_trigger(r.event), r.out) << r.name;
  }
}

class PhysicalKeys : public ::testing::Test {
 protected:
  // Built anew for each test, so a key left down cannot reach the next one.
  sim::Desktop desktop_;
};

// With the second argument true, the Alt bit alone is not believed: virtual key 18 must be down
// too, otherwise the event yields a plain "x".
TEST_F(PhysicalKeys, AltBitCountsWithConfirmationOnlyWhileAltIsDown) {
  KeyEvent event{"x", "x", kAlt};
  EXPECT_EQ(triggers::event_to_keyboard_trigger(event, false), "alt+x");
  EXPECT_EQ(triggers::event_to_keyboard_trigger(event, true), "x");
  desktop_.key_down(18);
  ASSERT_TRUE(desktop_.settle());
  EXPECT_EQ(triggers::event_to_keyboard_trigger(event, true), "alt+x");
  desktop_.key_up(18);
  ASSERT_TRUE(desktop_.settle());
}

TEST_F(PhysicalKeys, RecordingStoresParsableCombinationsOrWaits) {
  // A modifier on its own gives an empty string, whatever the letter case of its keysym, so the
  // caller goes on waiting for a main key.
  for (std::string keysym : {"Shift_L", "Control_R", "ALT_L", "Meta_L", "Super_R", "win_l"}) {
    EXPECT_EQ(triggers::recorded_hotkey_from_event({keysym, "", kCtrl}), "") << keysym;
  }
  EXPECT_EQ(triggers::recorded_hotkey_from_event({"A", "A", kShift}), "shift+a");
  EXPECT_EQ(triggers::recorded_hotkey_from_event({"F5", "", kCtrl | kAlt}), "ctrl+f5");  // Alt not held
  desktop_.key_down(18);
  ASSERT_TRUE(desktop_.settle());
  EXPECT_EQ(triggers::recorded_hotkey_from_event({"F5", "", kCtrl | kAlt}), "ctrl+alt+f5");
  desktop_.key_up(18);
  ASSERT_TRUE(desktop_.settle());
  EXPECT_EQ(triggers::recorded_hotkey_from_event({"Left", "", kCtrl}), "ctrl+left");
  try {
    // Without a modifier, Left turns into mouse_left, which is refused as a keyboard key. FAIL
    // catches the case where nothing is thrown.
    triggers::recorded_hotkey_from_event({"Left", "", 0});
    FAIL() << "no error";
  } catch (const ValidationError& e) {
    EXPECT_STREQ(e.what(), "不认识的按键：mouse_left");
  }
}

TEST(TriggerMatchesEvent, ExactCombinationOrSingleKeyByKeysym) {
  struct Row {
    const char* name;
    std::string trigger;
    KeyEvent event;
    bool out;
  };
  // A single-key trigger tolerates extra modifiers ("1" matches Ctrl+1), but a combination does
  // not ("ctrl+1" rejects Ctrl+Shift+1).
  for (const Row& r : std::vector<Row>{
           {"combination", "Ctrl+Alt+Space", {"space", " ", kCtrl | kAlt}, true},
           {"single_key_with_modifier", "1", {"1", "1", kCtrl}, true},
           {"combination_needs_exact_modifiers", "ctrl+1", {"1", "1", kCtrl | kShift}, false},
           {"shifted_char_not_bare", "!", {"exclam", "!", kShift}, false},
           {"shifted_char_with_shift", "shift+!", {"exclam", "!", kShift}, true},
           {"empty", "", {"a", "a", 0}, false},
           {"mouse_trigger", "mouse_left", {"Left", "", 0}, false},
           {"left_is_mouse", "left", {"Left", "", 0}, false},
           {"enter_alias", "return", {"KP_Enter", "\r", 0}, true},
           {"ring_digit_with_shift", "2", {"at", "@", kShift}, false},
       }) {
    EXPECT_EQ(triggers::trigger_matches_event(r.trigger, r.event), r.out) << r.name;
  }
}

TEST(HotkeyMatchesVk, ExactMaskAndCode) {
  struct Row {
    const char* name;
    std::string trigger;
    int vk, mask;
    bool out;
  };
  // The mask must be equal, not merely contain the wanted bits: 3 matches ctrl+alt, 7 and 2 do
  // not. "?" implies Shift, so code 191 needs mask 4. An unknown key name must not match code 0.
  for (const Row& r : std::vector<Row>{
           {"match", "ctrl+alt+space", 32, 3, true},
           {"extra_shift", "ctrl+alt+space", 32, 7, false},
           {"missing_alt", "ctrl+alt+space", 32, 2, false},
           {"other_key", "ctrl+alt+space", 33, 3, false},
           {"empty", "", 32, 0, false},
           {"mouse", "double+mouse_left", 1, 0, false},
           {"modifiers_only", "ctrl+alt", 17, 3, false},
           {"unknown_key", "ctrl+nosuchkey", 0, 2, false},
           {"shifted_char_expects_shift", "?", 191, 4, true},
           {"shifted_char_without_shift", "?", 191, 0, false},
           {"normalised_first", "Control - Escape", 27, 2, true},
       }) {
    EXPECT_EQ(triggers::hotkey_matches_vk(r.trigger, r.vk, r.mask), r.out) << r.name;
  }
}

// With no mask argument the held keys are read instead, so holding Ctrl (17) turns a match for
// "f8" into one for "ctrl+f8".
TEST_F(PhysicalKeys, HotkeyMatchesVkReadsHeldModifiersWhenNoneGiven) {
  EXPECT_TRUE(triggers::hotkey_matches_vk("f8", 119));
  desktop_.key_down(17);
  ASSERT_TRUE(desktop_.settle());
  EXPECT_FALSE(triggers::hotkey_matches_vk("f8", 119));
  EXPECT_TRUE(triggers::hotkey_matches_vk("ctrl+f8", 119));
  desktop_.key_up(17);
  ASSERT_TRUE(desktop_.settle());
}

}  // namespace
