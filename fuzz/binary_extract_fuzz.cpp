// Arbitrary binary files: the recovered texts and UTF-16 runs are valid UTF-8 and not empty.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "textimport/binary_extract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const std::string& value : textimport::binary_text_values(bytes)) {
    fuzzcheck::require_utf8(value, "value");
    fuzzcheck::require(!value.empty(), "no empty value");
  }
  for (std::string_view order : {"little", "big"}) {
    fuzzcheck::require_utf8(textimport::extract_utf16_runs(bytes, order), "UTF-16 run");
  }
  return 0;
}
