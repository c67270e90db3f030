/*
 * Reads a file as text, settles on a dialect and gathers the non-blank cells. The suffix or a
 * short sample of the text decides the dialect, and then the whole text goes line by line through
 * one CsvReader.
 */
#include "textimport/csv_extract.h"

#include <unicode/utf8.h>

#include <algorithm>

#include "config/text.h"
#include "textimport/csv_reader.h"
#include "textimport/decoding.h"
#include "textimport/import_suffix.h"

namespace textimport {

std::string_view csv_sample(std::string_view text) {
  auto bytes = reinterpret_cast<const uint8_t*>(text.data());
  // A UTF-8 code point takes at most four bytes, so 8192 bytes are enough for 2048 code points,
  // and the size fits ICU's 32-bit index.
  auto size = static_cast<int32_t>(std::min<size_t>(text.size(), 4 * kCsvSampleLength));
  int32_t end = 0;
  for (size_t n = 0; n < kCsvSampleLength && end < size; ++n) U8_FWD_1(bytes, end, size);
  std::string_view sample = text.substr(0, static_cast<size_t>(end));
  if (sample.size() == text.size()) return sample;
  std::vector<std::string_view> lines = split_csv_lines(sample);
  // The last line is the one the cut broke off, unless the cut fell right after a line end.
  std::string_view last = lines.empty() ? sample : lines.back();
  // With a single line, dropping the broken one would leave nothing to sniff, so the sample stays
  // as it is.
  if (lines.size() < 2 || last.data() + last.size() != sample.data() + sample.size()) return sample;
  return sample.substr(0, static_cast<size_t>(last.data() - sample.data()));
}

std::vector<std::string> csv_cells(std::string_view text, const CsvDialect& dialect) {
  std::vector<std::string> cells;
  CsvReader reader(dialect);
  auto keep = [&] {
    for (std::string& cell : reader.take_row()) {
      if (!text::is_blank(cell)) cells.push_back(std::move(cell));
    }
  };
  for (std::string_view line : split_csv_lines(text)) {
    if (reader.feed_line(line)) keep();
  }
  // A row can still be open after the last line, and without this call its cells would be lost.
  if (reader.finish()) keep();
  return cells;
}

std::vector<std::string> extract_csv_values(const std::filesystem::path& path) {
  std::string text = read_text_with_fallback(path);
  CsvDialect dialect = CsvDialect::tab();
  if (import_suffix(path) != ".tsv") {
    dialect = sniff_csv_dialect(csv_sample(text)).value_or(CsvDialect::comma());
  }
  return csv_cells(text, dialect);
}

}  // namespace textimport
