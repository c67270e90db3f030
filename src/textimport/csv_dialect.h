// How a CSV text is written, and the guess of it from a sample of the text.
#pragma once

#include <optional>
#include <string_view>

namespace textimport {

struct CsvDialect {
  char delimiter = ',';
  char quote = '"';
  bool doublequote = true;        // "" inside a quoted cell stands for one quote
  bool skipinitialspace = false;  // spaces right after a delimiter are dropped

  static CsvDialect comma() { return {}; }
  static CsvDialect tab() { return {.delimiter = '\t'}; }
  bool operator==(const CsvDialect&) const = default;
};

// Code points of the text that the sniffer looks at.
inline constexpr size_t kCsvSampleLength = 2048;

// Guesses the dialect of a UTF-8 sample, its delimiter one of ",", TAB, ";" and "|": first from
// quoted cells and the delimiters around them, else from one that occurs equally often on
// (nearly) every line. Nullopt when neither finds a delimiter.
std::optional<CsvDialect> sniff_csv_dialect(std::string_view sample);

}  // namespace textimport
