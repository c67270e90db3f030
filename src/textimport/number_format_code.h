// The code of a spreadsheet number format cut into its sections and tokens: digit placeholders,
// separators, date and time parts, literal text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textimport {

enum class FormatKind {
  Literal,
  Digit,
  Point,
  Comma,
  Percent,
  Exponent,
  Year,
  Month,
  Day,
  Hour,
  Minute,
  Second,
  AmPm,
  ElapsedHour,
  ElapsedMinute,
  ElapsedSecond,
  General,
  Text
};

struct FormatToken {
  FormatKind kind;
  std::string text;  // a literal's text, a placeholder's character, an AM/PM form
  int count = 1;     // letters of a date part
};

// The sections between ";" outside quotes, brackets and escapes.
std::vector<std::string> sections_of(std::string_view code);

// The tokens of one section, "m" told apart as month or minute. Nullopt for what is not shown
// here: conditions, other numeral systems, fractions, an unclosed quote or bracket.
std::optional<std::vector<FormatToken>> tokens_of(std::string_view section);

bool is_date_part(FormatKind kind);

}  // namespace textimport
