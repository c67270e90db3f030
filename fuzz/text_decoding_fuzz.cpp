// Text files of unknown encoding, then the values cut into items: the decoded text is valid
// UTF-8 with LF line ends only; items are valid UTF-8, not empty, free of separators and unique.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/text.h"
#include "fuzz_check.h"
#include "textimport/decoding.h"
#include "textimport/value_splitting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string decoded =
      textimport::decode_text_with_fallback(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzzcheck::require_utf8(decoded, "decoded text");
  fuzzcheck::require(decoded.find('\r') == std::string::npos, "LF line ends only", decoded);

  const std::vector<std::string> items = textimport::split_imported_values({decoded, decoded});
  std::set<std::string> seen;
  for (const std::string& item : items) {
    fuzzcheck::require_utf8(item, "item");
    fuzzcheck::require(!item.empty() && !text::contains_space(item), "item is one word", item);
    for (std::string_view sep : {",", "，", ";", "；", "、"})
      fuzzcheck::require(item.find(sep) == std::string::npos, "item holds no separator", item);
    fuzzcheck::require(seen.insert(item).second, "items are unique", item);
  }
  (void)textimport::imported_values_look_readable(items);
  return 0;
}
