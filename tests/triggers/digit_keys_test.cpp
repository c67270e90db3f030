/*
 * Tables of key events check how a key becomes a number from 1 to 9, or nothing. One function
 * takes the main row and the keypad, subject to modifiers and a keypad option; the other takes the
 * keypad alone. Where the virtual key is no digit, the scan code and the extended flag decide.
 */
#include "triggers/digit_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// kAlt and kExtended share the value 1 but go into different arguments, modifiers and flags.
constexpr int kShift = 4, kCtrl = 2, kAlt = 1, kWin = 8, kExtended = 1;

TEST(DigitKeys, SquareSelectionNumberFromKey) {
  struct Row {
    const char* name;
    int vk, modifiers, scan, flags;
    bool numpad_nav, allow_modified;
    std::optional<int> out;
  };
  // With NumLock off, keypad 7 arrives as Home (0x24) with scan code 71, just like the separate
  // Home key, and only the extended flag tells them apart: flags 0 gives 7, kExtended gives
  // nothing. Shift never refuses a key here; Ctrl, Alt and Win do unless allow_modified is true.
  for (const Row& r : std::vector<Row>{
           {"main_1", 0x31, 0, 0, 0, true, false, 1},
           {"main_1_shift", 0x31, kShift, 0, 0, true, false, 1},
           {"main_1_ctrl_refused", 0x31, kCtrl, 0, 0, true, false, std::nullopt},
           {"main_1_alt_refused", 0x31, kAlt, 0, 0, true, false, std::nullopt},
           {"main_1_win_refused", 0x31, kWin, 0, 0, true, false, std::nullopt},
           {"main_1_modified_allowed", 0x31, kCtrl | kAlt, 0, 0, true, true, 1},
           {"main_9", 0x39, 0, 0, 0, true, false, 9},
           {"main_0_never", 0x30, 0, 11, 0, true, false, std::nullopt},
           {"keypad_7_numlock_on", 0x67, 0, 71, 0, true, false, 7},
           {"keypad_7_numlock_on_without_nav", 0x67, 0, 71, 0, false, false, 7},
           {"keypad_7_numlock_off", 0x24, 0, 71, 0, true, false, 7},
           {"keypad_7_numlock_off_without_nav", 0x24, 0, 71, 0, false, false, std::nullopt},
           {"navigation_home_extended", 0x24, 0, 71, kExtended, true, false, std::nullopt},
           {"keypad_centre_numlock_off", 12, 0, 76, 0, true, false, 5},
           {"keypad_0_numlock_off", 0x2D, 0, 82, 0, true, false, std::nullopt},
           {"main_row_by_scan_code", 0xDE, 0, 2, 0, true, false, 1},
           {"main_row_scan_ignores_flags", 0xDE, 0, 2, kExtended, false, false, 1},
           {"defaults_only_codes_decide", 0x24, 0, 0, 0, true, false, std::nullopt},
           {"ctrl_keypad_3_refused", 0x63, kCtrl, 0, 0, true, false, std::nullopt},
           {"ctrl_keypad_3_allowed", 0x63, kCtrl, 0, 0, true, true, 3},
       }) {
    EXPECT_EQ(triggers::square_selection_number_from_key(r.vk, r.modifiers, r.scan, r.flags, r.numpad_nav,
                                                         r.allow_modified),
              r.out)
        << r.name;
  }
  EXPECT_EQ(triggers::square_selection_number_from_key(0x35), 5);
}

TEST(DigitKeys, PhysicalNumpadNumber) {
  EXPECT_EQ(triggers::physical_numpad_number(0x61), 1);
  EXPECT_EQ(triggers::physical_numpad_number(0x69), 9);
  // End (0x23) with scan code 79 is keypad 1 unless it is extended. Keypad 0 has no number, and
  // the main row's 1 is refused here.
  EXPECT_EQ(triggers::physical_numpad_number(0x23, 79, 0), 1);
  EXPECT_EQ(triggers::physical_numpad_number(0x23, 79, kExtended), std::nullopt);
  EXPECT_EQ(triggers::physical_numpad_number(0x22, 81), 3);
  EXPECT_EQ(triggers::physical_numpad_number(0x60, 82), std::nullopt);
  EXPECT_EQ(triggers::physical_numpad_number(0x31, 2), std::nullopt);
}

}  // namespace
