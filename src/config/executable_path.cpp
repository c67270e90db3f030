// Where the running executable lies, as the kernel reports it. The Windows build asks
// GetModuleFileNameW instead; that version belongs to the Windows platform backend.
#include <system_error>

#include "config/constants.h"
#include "config/errors.h"

namespace config {

std::filesystem::path executable_path() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) {
    throw OsError("cannot determine the program's folder: " + ec.message(), "readlink /proc/self/exe",
                  static_cast<std::uint32_t>(ec.value()));
  }
  return exe;
}

}  // namespace config
