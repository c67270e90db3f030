// The process environment through the wide-character calls, so non-ASCII values survive.
#include <cstdlib>

#include "platform/win32/native.h"

namespace win {

std::optional<std::string> get_environment_variable(std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::u16string key = to_utf16(name);
  std::u16string buffer(256, u'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    ::SetLastError(0);
    ::DWORD n = ::GetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(key.c_str()),
                                          reinterpret_cast<wchar_t*>(buffer.data()),
                                          static_cast<::DWORD>(buffer.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < buffer.size()) return from_utf16(std::u16string_view(buffer.data(), n));
    buffer.assign(n, u'\0');  // n is the size needed, terminator included
  }
  return std::nullopt;
}

bool set_environment_variable(std::string_view name, std::optional<std::string_view> value) {
  if (name.empty() || name.find('=') != std::string_view::npos) return false;
  std::u16string key = to_utf16(name);
  std::u16string text = value ? to_utf16(*value) : std::u16string();
  // The C runtime's copy is what libraries read with getenv; _wputenv_s updates both copies.
  return ::_wputenv_s(reinterpret_cast<const wchar_t*>(key.c_str()),
                      reinterpret_cast<const wchar_t*>(text.c_str())) == 0;
}

}  // namespace win
