// RTF files: the stripped text is valid UTF-8, and the file reader gives at most one value,
// never an empty one.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/errors.h"
#include "fuzz_check.h"
#include "textimport/rtf_extract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (fuzzcheck::is_valid_utf8(bytes))
    fuzzcheck::require_utf8(textimport::strip_rtf_to_text(bytes), "stripped text");
  const auto values = textimport::extract_rtf_values(fuzzcheck::write_scratch(".rtf", bytes));
  fuzzcheck::require(values.size() <= 1, "at most one value");
  for (const std::string& v : values) fuzzcheck::require(!v.empty(), "no empty value");
  fuzzcheck::require_utf8(values, "value");
  return 0;
}
