// Where the running executable lies, as the system reports it.
#include <vector>

#include "config/constants.h"
#include "config/errors.h"
#include "platform/winapi.h"

namespace config {

std::filesystem::path executable_path() {
  // Grows the buffer until the name fits (long paths can pass MAX_PATH).
  for (win::DWORD size = 512; size <= 65536; size *= 2) {
    std::vector<win::WCHAR> buffer(size);
    win::DWORD n = win::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (n == 0) break;
    if (n < size) {
      // From UTF-16 directly, so a non-ASCII folder survives on Windows too.
      return std::filesystem::path(std::u16string(buffer.data(), n)).lexically_normal();
    }
  }
  throw OsError("cannot determine the program's folder", "GetModuleFileNameW", win::GetLastError());
}

}  // namespace config
