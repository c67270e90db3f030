// The program's own arguments, and joining an argument list into one Windows command line, the
// way the started program splits it again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// One argument in Windows quoting: enclosed in double quotes when empty or holding a space or
// a tab; a double quote becomes \" with the backslashes before it doubled; the backslashes at
// the end of a quoted argument are doubled; other backslashes stay.
std::string quote_windows_argument(std::string_view argument);
// The quoted arguments separated by single spaces.
std::string join_windows_command_line(const std::vector<std::string>& arguments);
// The words after the program's path, read from the process's wide command line (argv is in the
// ANSI code page on Windows, which cannot hold every name); nothing when it cannot be split.
std::optional<std::vector<std::string>> program_arguments();

}  // namespace app
