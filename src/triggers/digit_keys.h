// The digits 1 to 9 with which the open overlay picks a ring, a layer or an item: the main
// keyboard's and the keypad's digit keys, by virtual-key code or by physical position.
#pragma once

#include <array>
#include <optional>
#include <utility>

namespace triggers {

// Scan codes (set 1) of the main keyboard's digit keys 1 to 9.
inline constexpr std::array<std::pair<int, int>, 9> MAIN_DIGIT_SCAN_TO_NUMBER{
    {{2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}, {9, 8}, {10, 9}}};

// Scan codes of the keypad's digit keys 1 to 9, which they also send with NumLock off.
inline constexpr std::array<std::pair<int, int>, 9> NUMPAD_NAV_SCAN_TO_NUMBER{
    {{79, 1}, {80, 2}, {81, 3}, {75, 4}, {76, 5}, {77, 6}, {71, 7}, {72, 8}, {73, 9}}};

// 1 to 9, or nothing when the key is no such digit. Ctrl, Alt or Win refuse the digit unless
// allow_modified_digits; Shift never does.
std::optional<int> square_selection_number_from_key(int vk, int modifiers = 0, int scan_code = 0,
                                                    int flags = 0, bool include_numpad_nav = true,
                                                    bool allow_modified_digits = false);

// The keypad digit of a key: by code, or by scan code for a key without the extended flag.
std::optional<int> physical_numpad_number(int vk, int scan_code = 0, int flags = 0);

}  // namespace triggers
