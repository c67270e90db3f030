// Turning extracted values into item texts, and the readability test of a list of values.
#pragma once

#include <string>
#include <vector>

namespace textimport {

// Cuts every value at white space and at CR, LF, TAB, ",", "，", ";", "；" and "、"; returns the
// pieces once each (compared exactly), in the order of their first appearance.
std::vector<std::string> split_imported_values(const std::vector<std::string>& values);

// False when the values give no item or an item holds NUL; else whether at least two in five
// items (at least one) are meaningful text runs.
bool imported_values_look_readable(const std::vector<std::string>& values);

}  // namespace textimport
