/*
 * Quotes arguments so that Windows splitting gives them back unchanged, and reads this process's
 * own words through that same splitting. Words are quoted one by one and then joined, so the
 * spaces between them stay plain separators.
 */
#include "app/command_line.h"

#include "platform/winapi.h"

namespace app {

std::string quote_windows_argument(std::string_view argument) {
  const bool quoted = argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
  std::string out;
  if (quoted) out += '"';
  // Backslashes are held back until the next character shows how many to write. For a\"b one is
  // pending at the quote, so 1 * 2 + 1 = 3 are written before it.
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // The backslashes before a quote are doubled, and the quote itself is escaped.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Before the closing quote, trailing backslashes would escape it: double them.
  out.append(quoted ? backslashes * 2 : backslashes, '\\');
  if (quoted) out += '"';
  return out;
}

std::string join_windows_command_line(const std::vector<std::string>& arguments) {
  std::string line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += ' ';
    line += quote_windows_argument(arguments[i]);
  }
  return line;
}

std::optional<std::vector<std::string>> program_arguments() {
  int count = 0;
  win::WCHAR** words = win::CommandLineToArgvW(win::GetCommandLineW(), &count);
  if (words == nullptr) return std::nullopt;
  std::vector<std::string> arguments;
  // Word 0 is the program's path, so the arguments start at 1.
  for (int n = 1; n < count; ++n) arguments.push_back(win::from_utf16(words[n]));
  win::LocalFree(words);
  return arguments;
}

}  // namespace app
