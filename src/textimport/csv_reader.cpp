/*
 * Turns CSV text into rows in two stages: split_csv_lines cuts the text, then CsvReader runs a
 * state machine over the characters of one line per feed_line call. Cells build up in field_ and
 * end_field moves them to row_. When feed_line or finish returns true, the caller must call
 * take_row before feeding on, or the next row's cells join the same row_.
 */
#include "textimport/csv_reader.h"

namespace textimport {

// The views point into text, so its buffer must outlive them. "a\r\n\nb" gives "a", "" and "b".
std::vector<std::string_view> split_csv_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  size_t i = 0;
  // Must be called with i on the first byte of a line end; end_width is that end's length in
  // bytes, so none of it reaches either line.
  auto cut = [&](size_t end_width) {
    lines.push_back(text.substr(start, i - start));
    i += end_width;
    start = i;
  };
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      cut(i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1);
    } else if (c == '\n' || c == 0x0B || c == 0x0C || (c >= 0x1C && c <= 0x1E)) {
      cut(1);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      cut(2);
    } else if (text.substr(i, 3) == "\xE2\x80\xA8" || text.substr(i, 3) == "\xE2\x80\xA9") {
      cut(3);
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

void CsvReader::end_field() {
  row_.push_back(std::move(field_));
  // A moved-from string has an unspecified value, and the next cell must start empty.
  field_.clear();
}

bool CsvReader::feed_line(std::string_view line) {
  const char delimiter = dialect_.delimiter;
  const char quote = dialect_.quote;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    switch (state_) {
      case State::StartRecord:
      case State::StartField:
        if (c == quote) {
          state_ = State::InQuotedField;
        } else if (c == ' ' && dialect_.skipinitialspace) {
          state_ = State::StartField;
        } else if (c == delimiter) {
          end_field();
          state_ = State::StartField;
        } else {
          field_ += c;
          state_ = State::InField;
        }
        break;
      case State::InField: {
        // Plain cells are the bulk of most files: copy up to the next delimiter at once.
        size_t end = line.find(delimiter, i);
        if (end == std::string_view::npos) end = line.size();
        field_.append(line.substr(i, end - i));
        // The loop's ++i then steps over the delimiter itself.
        i = end;
        if (end < line.size()) {
          end_field();
          state_ = State::StartField;
        }
        break;
      }
      case State::InQuotedField:
        if (c == quote) {
          state_ = State::QuoteInQuotedField;
        } else {
          field_ += c;
        }
        break;
      case State::QuoteInQuotedField:
        if (c == quote && dialect_.doublequote) {
          field_ += c;
          state_ = State::InQuotedField;
        } else if (c == delimiter) {
          end_field();
          state_ = State::StartField;
        } else {
          // A stray character after a closing quote stays in the cell.
          field_ += c;
          state_ = State::InField;
        }
        break;
    }
  }
  switch (state_) {
    case State::StartRecord:
      return false;  // an empty line holds no row
    case State::InQuotedField:
      return false;  // the cell goes on on the next line
    default:
      // A line that ends in a delimiter arrives here in StartField, so "a," gives "a" and an empty
      // cell.
      end_field();
      state_ = State::StartRecord;
      return true;
  }
}

bool CsvReader::finish() {
  // Between lines the state is either StartRecord or InQuotedField, so past this test a quoted
  // cell is open.
  if (state_ == State::StartRecord) return false;
  end_field();
  state_ = State::StartRecord;
  return true;
}

std::vector<std::string> CsvReader::take_row() {
  std::vector<std::string> row = std::move(row_);
  row_.clear();
  return row;
}

}  // namespace textimport
