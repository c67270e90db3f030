// Readers the two key maps share: a layer's or ring's shortcut, and the digit a Tk key event
// types or names.
#pragma once

#include <unicode/uchar.h>

#include <optional>
#include <string>

#include "config/text.h"
#include "config/value.h"
#include "triggers/key_matching.h"

namespace overlay::keys {

// The `shortcut` member's text, or the 1-based position when the member is absent.
inline std::string shortcut_text(const Json& layer, size_t index) {
  const Json* shortcut = config::find_member(layer, "shortcut");
  return shortcut != nullptr ? config::text_form(*shortcut) : std::to_string(index + 1);
}

// 1 to 9 when the text is one decimal digit of any script (full-width digits included).
inline std::optional<int> typed_digit(const std::string& character) {
  const std::u32string chars = text::to_u32(character);
  if (chars.size() != 1) return std::nullopt;
  const auto cp = static_cast<UChar32>(chars[0]);
  if (u_charType(cp) != U_DECIMAL_DIGIT_NUMBER) return std::nullopt;
  const int value = u_charDigitValue(cp);
  if (value < 1 || value > 9) return std::nullopt;
  return value;
}

// 1 to 9 for a keypad key name ("KP_7"), compared in lower case.
inline std::optional<int> keypad_name_digit(const std::string& keysym) {
  const std::string name = text::to_lower(keysym);
  if (name.size() < 4 || name.rfind("kp_", 0) != 0) return std::nullopt;
  const char last = name.back();
  if (last < '1' || last > '9') return std::nullopt;
  return last - '0';
}

}  // namespace overlay::keys
