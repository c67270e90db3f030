// RTF files: the stripped text is valid UTF-8, and the file reader gives at most one value,
// never an empty one, or refuses a file that is no text with the user's message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/errors.h"
#include "fuzz_check.h"
#include "textimport/rtf_extract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (fuzzcheck::is_valid_utf8(bytes))
    fuzzcheck::require_utf8(textimport::strip_rtf_to_text(bytes), "stripped text");
  std::vector<std::string> values;
  try {
    values = textimport::extract_rtf_values(fuzzcheck::write_scratch(".rtf", bytes));
  } catch (const ValidationError&) {
    return 0;
  }
  fuzzcheck::require(values.size() <= 1, "at most one value");
  for (const std::string& v : values) fuzzcheck::require(!v.empty(), "no empty value");
  fuzzcheck::require_utf8(values, "value");
  return 0;
}
