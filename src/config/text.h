// Text helpers every subsystem shares: code points, the system's white-space set, trimming
// and full Unicode lower-casing. Texts are UTF-8 std::string; invalid bytes read as U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace text {

// The white-space set of the system: ASCII tab to carriage return, U+001C-U+001F, space,
// U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_space(char32_t cp);

std::u32string to_u32(std::string_view utf8);
std::string to_utf8(std::u32string_view text);
void append_utf8(std::string& out, char32_t cp);
// Length in code points.
size_t length(std::string_view utf8);

// Removes white space at both ends; left/right only trim one end.
std::string trim(std::string_view utf8);
std::string trim_left(std::string_view utf8);
std::string trim_right(std::string_view utf8);
std::u32string trim(std::u32string_view text);
bool is_blank(std::string_view utf8);
bool contains_space(std::string_view utf8);

// Full Unicode case mapping (ICU, root locale): "İ" becomes "i̇", "ẞ" becomes "ß".
std::string to_lower(std::string_view utf8);
std::string to_upper(std::string_view utf8);

}  // namespace text
