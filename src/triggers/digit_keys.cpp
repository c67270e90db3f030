/*
 * Turns a key event into a digit from 1 to 9, or nothing. Virtual-key codes are tried before scan
 * codes, so a digit the layout reports wins over the key's position. The keypad's navigation
 * positions come last, and only when the caller asks for them.
 */
#include "triggers/digit_keys.h"

#include "app/key_names.h"
#include "platform/winapi.h"

namespace triggers {
namespace {

std::optional<int> number_of_scan(const std::array<std::pair<int, int>, 9>& table, int scan_code) {
  for (const auto& [scan, number] : table) {
    if (scan == scan_code) return number;
  }
  // The default scan code 0 is in neither table, so a caller who passes only a virtual-key code is
  // judged by that alone.
  return std::nullopt;
}

std::optional<int> numpad_digit_of_vk(int vk) {
  static const int first = VK_CODES.at("numpad1");
  static const int last = VK_CODES.at("numpad9");
  if (vk >= first && vk <= last) return vk - first + 1;
  return std::nullopt;
}

}  // namespace

std::optional<int> square_selection_number_from_key(int vk, int modifiers, int scan_code, int flags,
                                                    bool include_numpad_nav, bool allow_modified_digits) {
  constexpr int kRefusing = win::MOD_CONTROL | win::MOD_ALT | win::MOD_WIN;
  if ((modifiers & kRefusing) != 0 && !allow_modified_digits) return std::nullopt;
  static const int first = VK_CODES.at("1");
  static const int last = VK_CODES.at("9");
  if (vk >= first && vk <= last) return vk - first + 1;
  if (auto number = numpad_digit_of_vk(vk)) return number;
  // The main keyboard's digit row counts by position, whatever the layout calls it.
  if (auto number = number_of_scan(MAIN_DIGIT_SCAN_TO_NUMBER, scan_code)) return number;
  // Scan code 71 stops here without a digit; with include_numpad_nav it gives 7, unless the
  // extended flag is set.
  if (!include_numpad_nav) return std::nullopt;
  return physical_numpad_number(vk, scan_code, flags);
}

std::optional<int> physical_numpad_number(int vk, int scan_code, int flags) {
  if (auto number = numpad_digit_of_vk(vk)) return number;
  // The navigation block's own keys share these scan codes but carry the extended flag.
  if ((flags & win::LLKHF_EXTENDED) != 0) return std::nullopt;
  return number_of_scan(NUMPAD_NAV_SCAN_TO_NUMBER, scan_code);
}

}  // namespace triggers
