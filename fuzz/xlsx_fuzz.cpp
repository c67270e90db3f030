// XLSX files from outside: every failure is the user's message, and every value is valid
// UTF-8 with no white space at its ends. Parts are capped small so that the run stays fast; the
// cap itself is what the limit tests check.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/errors.h"
#include "config/text.h"
#include "fuzz_check.h"
#include "textimport/xlsx_extract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    for (const std::string& value :
         textimport::extract_xlsx_values(fuzzcheck::write_scratch(".xlsx", bytes), 1u << 20)) {
      fuzzcheck::require_utf8(value, "value");
      fuzzcheck::require(!value.empty() && text::trim(value) == value, "stripped, not empty", value);
    }
  } catch (const ValidationError&) {
  } catch (const OsError&) {
  }
  return 0;
}
