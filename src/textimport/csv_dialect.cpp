#include "textimport/csv_dialect.h"

#include <array>
#include <map>
#include <string>
#include <vector>

#include "config/text.h"
#include "textimport/csv_reader.h"

namespace textimport {

namespace {

constexpr std::string_view kQuotes = "\"'";
// The characters people separate columns with, most preferred first. Any other punctuation
// belongs to the cell: times, percentages, tags, paths and web addresses stay whole, and a file
// without one of these is one column.
constexpr std::string_view kPreferred = ",\t;|";
// Share of the lines that must hold the delimiter equally often.
constexpr double kConsistency = 0.9;

bool is_candidate(char c) {
  return c != '\0' && kPreferred.find(c) != std::string_view::npos;
}

size_t preference(char c) {
  size_t at = kPreferred.find(c);
  return at == std::string_view::npos ? kPreferred.size() : at;
}

struct QuoteGuess {
  size_t cells = 0;                 // quoted cells found
  std::array<size_t, 128> votes{};  // delimiters seen right before or after them
  bool spaced = false;              // a space between a delimiter and an opening quote
};

// Quoted cells: a quote at a line start or after a delimiter (and spaces), closed on the same
// line and followed by a delimiter (and spaces) or the line end.
QuoteGuess guess_from_quotes(const std::vector<std::string_view>& lines, char q) {
  QuoteGuess guess;
  for (std::string_view line : lines) {
    size_t n = line.size();
    for (size_t i = 0; i < n;) {
      if (line[i] != q) {
        ++i;
        continue;
      }
      size_t p = i;
      while (p > 0 && line[p - 1] == ' ') --p;
      char before = p == 0 ? '\0' : line[p - 1];
      if (p > 0 && !is_candidate(before)) {
        ++i;
        continue;
      }
      size_t j = i + 1;
      bool closed = false;
      while (j < n) {
        if (line[j] == q) {
          if (j + 1 < n && line[j + 1] == q) {
            j += 2;
            continue;
          }
          closed = true;
          break;
        }
        ++j;
      }
      if (!closed) break;  // the cell goes on on the next line
      size_t k = j + 1;
      while (k < n && line[k] == ' ') ++k;
      char after = k == n ? '\0' : line[k];
      if (k < n && !is_candidate(after)) {
        ++i;
        continue;
      }
      ++guess.cells;
      if (before != '\0') {
        ++guess.votes[static_cast<unsigned char>(before)];
        guess.spaced = guess.spaced || p < i;
      }
      if (after != '\0') ++guess.votes[static_cast<unsigned char>(after)];
      i = k;
    }
  }
  return guess;
}

// Whether c beats best among equally voted or equally consistent candidates.
bool preferred_over(char c, size_t c_count, char best, size_t best_count) {
  if (preference(c) != preference(best)) return preference(c) < preference(best);
  return c_count > best_count;
}

// Records of the sample: a line whose quotes are unbalanced goes on with the next line. Only the
// characters outside quoted spans are kept, so that delimiters inside cells do not count.
std::vector<std::string> unquoted_records(const std::vector<std::string_view>& lines, char quote) {
  std::vector<std::string> records;
  std::string record;
  bool quoted = false;
  for (std::string_view line : lines) {
    for (char c : line) {
      if (c == quote) {
        quoted = !quoted;
      } else if (!quoted) {
        record += c;
      }
    }
    if (!quoted) {
      records.push_back(std::move(record));
      record.clear();
    }
  }
  if (quoted) records.push_back(std::move(record));
  return records;
}

// A character that occurs the same number of times (at least once) in nearly every record.
std::optional<char> guess_from_frequency(const std::vector<std::string>& records) {
  std::optional<char> best;
  double best_consistency = 0;
  size_t best_total = 0;
  for (int code = 1; code < 128; ++code) {
    char c = static_cast<char>(code);
    if (!is_candidate(c)) continue;
    std::map<size_t, size_t> records_by_count;
    size_t total = 0;
    for (const std::string& record : records) {
      size_t count = 0;
      for (char x : record) count += x == c ? 1 : 0;
      ++records_by_count[count];
      total += count;
    }
    if (total == 0) continue;
    size_t mode = 0;
    size_t mode_records = 0;
    for (auto [count, n] : records_by_count) {
      if (n >= mode_records) {
        mode = count;
        mode_records = n;
      }
    }
    if (mode == 0) continue;
    double consistency = static_cast<double>(mode_records) / static_cast<double>(records.size());
    if (consistency < kConsistency) continue;
    if (!best || consistency > best_consistency ||
        (consistency == best_consistency && preferred_over(c, total, *best, best_total))) {
      best = c;
      best_consistency = consistency;
      best_total = total;
    }
  }
  return best;
}

// Every delimiter outside quotes is followed by a space.
bool spaces_follow(const std::vector<std::string>& records, char delimiter) {
  bool any = false;
  for (const std::string& record : records) {
    for (size_t i = 0; i < record.size(); ++i) {
      if (record[i] != delimiter) continue;
      if (i + 1 >= record.size() || record[i + 1] != ' ') return false;
      any = true;
    }
  }
  return any;
}

}  // namespace

std::optional<CsvDialect> sniff_csv_dialect(std::string_view sample) {
  std::vector<std::string_view> lines;
  for (std::string_view line : split_csv_lines(sample)) {
    if (!text::is_blank(line)) lines.push_back(line);
  }
  if (lines.empty()) return std::nullopt;

  CsvDialect dialect;
  std::optional<QuoteGuess> quoted;
  for (char q : kQuotes) {
    QuoteGuess guess = guess_from_quotes(lines, q);
    if (guess.cells > 0 && (!quoted || guess.cells > quoted->cells)) {
      quoted = guess;
      dialect.quote = q;
    }
  }
  if (quoted) {
    std::optional<char> delimiter;
    for (int code = 1; code < 128; ++code) {
      size_t votes = quoted->votes[static_cast<size_t>(code)];
      if (votes == 0) continue;
      char c = static_cast<char>(code);
      if (!delimiter || votes > quoted->votes[static_cast<unsigned char>(*delimiter)] ||
          (votes == quoted->votes[static_cast<unsigned char>(*delimiter)] &&
           preference(c) < preference(*delimiter))) {
        delimiter = c;
      }
    }
    if (delimiter) {
      dialect.delimiter = *delimiter;
      dialect.skipinitialspace = quoted->spaced;
      return dialect;
    }
  }

  std::vector<std::string> records = unquoted_records(lines, dialect.quote);
  std::optional<char> delimiter = guess_from_frequency(records);
  if (!delimiter) return std::nullopt;
  dialect.delimiter = *delimiter;
  dialect.skipinitialspace = spaces_follow(records, *delimiter);
  return dialect;
}

}  // namespace textimport
