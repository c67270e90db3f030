// The simulated process's command line, its console's process list and named objects'
// security. The command line is this process's real one, joined by the Windows quoting rules,
// and split again by the rules of CommandLineToArgvW, so that a test of our quoting here meets
// the same parser as on Windows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sim/core.h"

namespace sim::detail {
namespace {

void append_quoted(std::u16string& line, const std::u16string& argument) {
  const bool quote = argument.empty() || argument.find_first_of(u" \t") != std::u16string::npos;
  if (quote) line += u'"';
  std::size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    backslashes = 0;
    line += c;
  }
  line.append(quote ? backslashes * 2 : backslashes, u'\\');
  if (quote) line += u'"';
}

std::u16string own_command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::u16string line;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    if (!line.empty()) line += u' ';
    append_quoted(line, win::to_utf16(std::string_view(bytes).substr(start, end - start)));
    start = end + 1;
  }
  return line;
}

// CommandLineToArgvW's rules: the program's name ends at the first blank outside quotes, with
// no escapes; then 2n backslashes before a quote give n and the quote opens or closes, 2n+1 give
// n and a literal quote, other backslashes stay; a doubled quote inside quotes is a literal one.
std::vector<std::u16string> split(std::u16string_view line) {
  std::vector<std::u16string> words;
  std::size_t i = 0;
  std::u16string word;
  bool quoted = false;
  for (; i < line.size(); ++i) {
    const char16_t c = line[i];
    if (c == u'"') {
      quoted = !quoted;
    } else if (!quoted && (c == u' ' || c == u'\t')) {
      break;
    } else {
      word += c;
    }
  }
  words.push_back(word);
  for (;;) {
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i >= line.size()) break;
    word.clear();
    quoted = false;
    while (i < line.size()) {
      const char16_t c = line[i];
      if (c == u'\\') {
        std::size_t count = 0;
        while (i < line.size() && line[i] == u'\\') ++count, ++i;
        if (i < line.size() && line[i] == u'"') {
          word.append(count / 2, u'\\');
          if (count % 2 == 1) {
            word += u'"';
            ++i;
          }
        } else {
          word.append(count, u'\\');
        }
        continue;
      }
      if (c == u'"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          word += u'"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      if (!quoted && (c == u' ' || c == u'\t')) break;
      word += c;
      ++i;
    }
    words.push_back(word);
  }
  return words;
}

}  // namespace
}  // namespace sim::detail

namespace win {

LPCWSTR GetCommandLineW() {
  static const std::u16string line = sim::detail::own_command_line();
  return line.c_str();
}

// One block, as on Windows: the pointers, then the texts they point at.
WCHAR** CommandLineToArgvW(LPCWSTR command_line, int* count) {
  if (count == nullptr) {
    sim::detail::set_last_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::vector<std::u16string> words =
      sim::detail::split(command_line != nullptr ? std::u16string_view(command_line) : std::u16string_view());
  std::size_t units = 0;
  for (const auto& word : words) units += word.size() + 1;
  const std::size_t pointers = (words.size() + 1) * sizeof(WCHAR*);
  auto* block = static_cast<unsigned char*>(std::malloc(pointers + units * sizeof(WCHAR)));
  if (block == nullptr) return nullptr;
  auto** argv = reinterpret_cast<WCHAR**>(block);
  auto* text = reinterpret_cast<WCHAR*>(block + pointers);
  for (std::size_t n = 0; n < words.size(); ++n) {
    argv[n] = text;
    std::memcpy(text, words[n].data(), words[n].size() * sizeof(WCHAR));
    text[words[n].size()] = 0;
    text += words[n].size() + 1;
  }
  argv[words.size()] = nullptr;
  *count = static_cast<int>(words.size());
  return argv;
}

HANDLE LocalFree(HANDLE memory) {
  std::free(memory);
  return nullptr;
}

DWORD GetConsoleProcessList(DWORD* process_ids, DWORD count) {
  auto core = sim::detail::current();
  std::lock_guard lock(core->mutex);
  if (core->console == nullptr) return 0;
  for (DWORD n = 0; n < count && n < core->console_processes; ++n) process_ids[n] = 1000 + n;
  return core->console_processes;
}

bool write_console_text(std::string_view utf8) {
  // The simulated program's console is the process's standard error stream.
  return std::fwrite(utf8.data(), 1, utf8.size(), stderr) == utf8.size() && std::fflush(stderr) == 0;
}

// Named objects of the simulated desktop are the user's own already (a private folder).
SameUserSecurity::SameUserSecurity() = default;
SameUserSecurity::~SameUserSecurity() = default;

std::string SameUserSecurity::description() const {
  (void)descriptor_;  // never built here: nothing to describe
  return {};
}

std::string object_security_text(HANDLE) {
  return {};
}

}  // namespace win
