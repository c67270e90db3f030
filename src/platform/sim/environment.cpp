// The host's process environment, looked up without regard to letter case as on Windows.
#include <cstdlib>

#include "config/text.h"
#include "platform/winapi.h"

// Reads try the exact name first and then scan the whole environment case-blind, while writes use
// the name exactly as given.
extern char** environ;

namespace win {

std::optional<std::string> get_environment_variable(std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::string key(name);
  if (const char* value = std::getenv(key.c_str())) return std::string(value);
  std::string wanted = text::to_upper(key);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view line(*entry);
    // Searching from index 1 lets a name begin with "=": "=C:=x" splits into "=C:" and "x".
    size_t eq = line.find('=', 1);
    if (eq == std::string_view::npos) continue;
    if (text::to_upper(line.substr(0, eq)) == wanted) return std::string(line.substr(eq + 1));
  }
  return std::nullopt;
}

bool set_environment_variable(std::string_view name, std::optional<std::string_view> value) {
  std::string key(name);
  if (key.empty() || key.find('=') != std::string::npos) return false;
  // No value removes the variable; an empty value keeps it, set to nothing.
  if (!value) return ::unsetenv(key.c_str()) == 0;
  return ::setenv(key.c_str(), std::string(*value).c_str(), 1) == 0;
}

}  // namespace win
