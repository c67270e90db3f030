// Turning extracted values into item texts, and the readability test of a list of values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace textimport {

// Cuts every value at white space and at CR, LF, TAB, ",", "，", ";", "；" and "、"; returns the
// pieces once each (compared exactly), in the order of their first appearance.
std::vector<std::string> split_imported_values(const std::vector<std::string>& values);
// The same item texts as views into the values, or into the one text.
std::vector<std::string_view> split_imported_views(const std::vector<std::string>& values);
std::vector<std::string_view> split_imported_views(std::string_view text);

// Without the sequences of terminal colours and cursor moves (ESC, "[", parameters, a final
// letter): they are no text, and their ";" would cut an item in two.
std::string without_terminal_escapes(std::string value);

// The items without C0 and C1 control characters (those of an item text are never TAB); an item
// left empty goes, and so does one that now repeats an earlier item.
std::vector<std::string> without_control_characters(std::vector<std::string> items);

// False when the values give no item or an item holds NUL; else whether at least two in five
// items (at least one) are meaningful text runs.
bool imported_values_look_readable(const std::vector<std::string>& values);

}  // namespace textimport
