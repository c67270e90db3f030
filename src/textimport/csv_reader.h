// A CSV reader fed one line at a time, and the line cutting it is fed with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "textimport/csv_dialect.h"

namespace textimport {

// Cuts a UTF-8 text into lines at LF, CR LF, CR, VT, FF, U+001C-U+001E, U+0085, U+2028 and
// U+2029, without their line ends; a final line end gives no empty last line.
std::vector<std::string_view> split_csv_lines(std::string_view text);

class CsvReader {
 public:
  explicit CsvReader(CsvDialect dialect) : dialect_(dialect) {}

  // Reads one line without its line end. Returns true when it completed a row (take_row gives
  // it); inside a quoted cell the next line goes on with the same cell, joined with nothing.
  bool feed_line(std::string_view line);
  // At the end of the input: true when a quoted cell was still open; its row is then complete.
  bool finish();
  std::vector<std::string> take_row();

 private:
  enum class State { StartRecord, StartField, InField, InQuotedField, QuoteInQuotedField };
  void end_field();

  CsvDialect dialect_;
  State state_ = State::StartRecord;
  std::string field_;
  std::vector<std::string> row_;
};

}  // namespace textimport
