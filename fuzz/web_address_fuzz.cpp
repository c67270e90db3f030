// Web addresses and paths of items: an address that normalises is a scheme address and stays
// itself; the path rules give valid UTF-8 and split a path into pieces that make it up again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/errors.h"
#include "config/items.h"
#include "config/web_address.h"
#include "fuzz_check.h"

namespace {

std::optional<std::string> fixed_environment(std::string_view name) {
  if (name == "USERPROFILE" || name == "HOME") return std::string("C:\\Users\\用户");
  if (name == "APPDATA") return std::string("C:\\Users\\用户\\AppData\\Roaming");
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!fuzzcheck::is_valid_utf8(text)) return 0;
  try {
    const std::string address = config::normalize_url_value(text);
    fuzzcheck::require_utf8(address, "address");
    fuzzcheck::require(config::is_scheme_address(address), "address has a scheme", address);
    fuzzcheck::require(config::normalize_url_value(address) == address, "address is stable", address);
  } catch (const ValidationError&) {
  }
  (void)config::is_probable_url(text);

  const winpath::RootedPath parts = winpath::split_root(text);
  fuzzcheck::require(parts.drive + parts.root + parts.rest == text, "root split makes the path again", text);
  (void)winpath::is_absolute(text);
  fuzzcheck::require_utf8(winpath::dirname(text), "folder");
  fuzzcheck::require_utf8(winpath::join("C:\\base", text), "joined path");
  fuzzcheck::require_utf8(winpath::expand_user(text, fixed_environment), "expanded user");
  fuzzcheck::require_utf8(winpath::expand_vars(text, fixed_environment), "expanded variables");
  return 0;
}
