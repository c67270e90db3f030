// Number format codes from outside workbooks: the first eight bytes are the value, the rest the
// code. Nothing breaks, and a code in UTF-8 shows UTF-8 (maybe nothing, as "#" shows zero).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "textimport/number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  double value = 0;
  std::memcpy(&value, data, sizeof value);
  const std::string code(reinterpret_cast<const char*>(data) + 8, size - 8);
  for (bool date1904 : {false, true}) {
    const std::string shown = textimport::format_number(value, textimport::NumberFormat{code}, date1904);
    // Literal text of the code is shown as it stands; only a code that is UTF-8 must give UTF-8.
    if (fuzzcheck::is_valid_utf8(code)) fuzzcheck::require_utf8(shown, "shown");
  }
  return 0;
}
