// CSV and TSV files: the dialect guessed from any sample, and cells that are valid UTF-8 and
// never blank.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/text.h"
#include "fuzz_check.h"
#include "textimport/csv_dialect.h"
#include "textimport/csv_extract.h"
#include "textimport/decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text =
      textimport::decode_text_with_fallback(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::optional<textimport::CsvDialect> sniffed =
      textimport::sniff_csv_dialect(textimport::csv_sample(text));
  for (const textimport::CsvDialect& dialect :
       {sniffed.value_or(textimport::CsvDialect::comma()), textimport::CsvDialect::tab()}) {
    for (const std::string& cell : textimport::csv_cells(text, dialect)) {
      fuzzcheck::require_utf8(cell, "cell");
      fuzzcheck::require(!text::is_blank(cell), "no blank cell", cell);
    }
  }
  return 0;
}
