/*
 * Cuts a number format code in two stages: sections_of splits it at the semicolons, and tokens_of
 * turns one section into a list of typed tokens. The sections keep their quotes, brackets and
 * escapes, because tokens_of has to read them again. It classifies letters by their own look
 * first, then walks the finished list to settle month or minute from the neighbouring tokens. What
 * it cannot represent gives nullopt for the whole section, not a partial list. No state is kept
 * between calls.
 */
#include "textimport/number_format_code.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "config/text.h"

namespace textimport {

namespace {

// The size test must come first: std::equal reads as many characters from s as prefix has. The
// casts keep bytes above 0x7F from reaching tolower as negative values.
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

std::vector<std::string> sections_of(std::string_view code) {
  // Starts with one section, so an empty code gives one empty section, and "0;;" gives three: "0",
  // "" and "".
  std::vector<std::string> sections(1);
  bool quoted = false;
  bool bracket = false;
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"' && !bracket) quoted = !quoted;
    if (!quoted && c == '[') bracket = true;
    if (!quoted && c == ']') bracket = false;
    // The escaped character is copied along with its escape, so in "0\;0" the semicolon does not
    // split and an escaped quote does not open a quotation. An escape at the very end has nothing
    // to protect and is copied alone.
    if (!quoted && !bracket && (c == '\\' || c == '_' || c == '*') && i + 1 < code.size()) {
      sections.back() += c;
      sections.back() += code[++i];
      continue;
    }
    if (!quoted && !bracket && c == ';') {
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  return sections;
}

std::optional<std::vector<FormatToken>> tokens_of(std::string_view s) {
  std::vector<FormatToken> tokens;
  auto literal = [&](std::string text) { tokens.push_back({FormatKind::Literal, std::move(text)}); };
  // The loop has no step of its own: each branch that goes on must move i past what it consumed.
  // The first matching branch wins, so their order matters.
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c == '"') {
      const size_t end = s.find('"', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      literal(std::string(s.substr(i + 1, end - i - 1)));
      i = end + 1;
    } else if (c == '\\' && i + 1 < s.size()) {
      // The escaped character as a whole UTF-8 sequence.
      size_t end = i + 2;
      while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
      literal(std::string(s.substr(i + 1, end - i - 1)));
      i = end;
    } else if ((c == '_' || c == '*') && i + 1 < s.size()) {
      // Room as wide as the next character, or a fill with it to the cell's width.
      if (c == '_') literal(" ");
      i += 2;
      while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    } else if (c == '[') {
      const size_t end = s.find(']', i);
      if (end == std::string_view::npos) return std::nullopt;
      const std::string inner = text::to_lower(std::string(s.substr(i + 1, end - i - 1)));
      if (inner.starts_with("$")) {
        // The currency text runs from after "$" to the first "-" or the closing bracket:
        // "[$€-407]" gives "€", "[$USD]" gives "USD" and "[$-409]" an empty literal. It is cut
        // from s, not from inner, to keep its case.
        literal(std::string(s.substr(i + 2, std::min(s.find('-', i), end) - i - 2)));
      } else if (!inner.empty() &&
                 std::all_of(inner.begin(), inner.end(), [&](char x) { return x == inner[0]; }) &&
                 (inner[0] == 'h' || inner[0] == 'm' || inner[0] == 's')) {
        const FormatKind kind = inner[0] == 'h'   ? FormatKind::ElapsedHour
                                : inner[0] == 'm' ? FormatKind::ElapsedMinute
                                                  : FormatKind::ElapsedSecond;
        // The count is the number of letters in the bracket, so "[hh]" becomes ElapsedHour with
        // count 2.
        tokens.push_back({kind, "", static_cast<int>(inner.size())});
      } else if (inner.starts_with("color") || inner == "black" || inner == "blue" || inner == "cyan" ||
                 inner == "green" || inner == "magenta" || inner == "red" || inner == "white" ||
                 inner == "yellow") {
        // A colour shows nothing.
      } else {
        return std::nullopt;
      }
      i = end + 1;
    } else if (starts_with_ci(s.substr(i), "general")) {
      tokens.push_back({FormatKind::General, ""});
      i += 7;
    } else if (starts_with_ci(s.substr(i), "am/pm")) {
      // The AM/PM forms must be tried before the date letters and the slash. Otherwise the "M" of
      // "AM/PM" would become a month and the "/" would refuse the section.
      tokens.push_back({FormatKind::AmPm, "AM/PM"});
      i += 5;
    } else if (starts_with_ci(s.substr(i), "a/p")) {
      tokens.push_back({FormatKind::AmPm, "A/P"});
      i += 3;
    } else if (s.substr(i).starts_with("上午/下午")) {
      tokens.push_back({FormatKind::AmPm, "上午/下午"});
      i += std::string_view("上午/下午").size();
    } else if (c == '0' || c == '#' || c == '?') {
      tokens.push_back({FormatKind::Digit, std::string(1, c)});
      ++i;
    } else if (c == '.') {
      tokens.push_back({FormatKind::Point, "."});
      ++i;
    } else if (c == ',') {
      tokens.push_back({FormatKind::Comma, ","});
      ++i;
    } else if (c == '%') {
      tokens.push_back({FormatKind::Percent, "%"});
      ++i;
    } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      // Only the sign is kept; the exponent's digits follow as ordinary Digit tokens. An "E"
      // without a sign ends up as a literal.
      tokens.push_back({FormatKind::Exponent, std::string(1, s[i + 1])});
      i += 2;
    } else if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's') {
      size_t end = i;
      while (end < s.size() && std::tolower(static_cast<unsigned char>(s[end])) == lower) ++end;
      const FormatKind kind = lower == 'y'   ? FormatKind::Year
                              : lower == 'm' ? FormatKind::Month
                              : lower == 'd' ? FormatKind::Day
                              : lower == 'h' ? FormatKind::Hour
                                             : FormatKind::Second;
      tokens.push_back({kind, "", static_cast<int>(end - i)});
      i = end;
    } else if (c == '@') {
      tokens.push_back({FormatKind::Text, "@"});
      ++i;
    } else if (c == '/') {
      return std::nullopt;  // a fraction
    } else {
      size_t end = i + 1;
      while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
      literal(std::string(s.substr(i, end - i)));
      i = end;
    }
  }
  // "m" after an hour or before a second is minutes.
  for (size_t k = 0; k < tokens.size(); ++k) {
    // Three or more letters stay a month whatever stands beside them.
    if (tokens[k].kind != FormatKind::Month || tokens[k].count > 2) continue;
    auto neighbour = [&](int step) -> FormatKind {
      for (auto j = static_cast<std::ptrdiff_t>(k) + step;
           j >= 0 && j < static_cast<std::ptrdiff_t>(tokens.size()); j += step) {
        if (tokens[static_cast<size_t>(j)].kind != FormatKind::Literal)
          return tokens[static_cast<size_t>(j)].kind;
      }
      // Literal doubles as "no neighbour", since it matches none of the kinds tested below.
      return FormatKind::Literal;
    };
    const FormatKind before = neighbour(-1);
    const FormatKind after = neighbour(1);
    // In "yyyy-mm-dd hh:mm:ss" the first "mm" lies between Year and Day and stays a month, while
    // the second follows Hour and becomes minutes. In "mm:ss" the Second after it decides.
    if (before == FormatKind::Hour || before == FormatKind::ElapsedHour || after == FormatKind::Second ||
        after == FormatKind::ElapsedSecond) {
      tokens[k].kind = FormatKind::Minute;
    }
  }
  return tokens;
}

// Elapsed units and AM/PM count as date parts too. Digit and Point do not, so the ".0" of "ss.0"
// is not one by itself.
bool is_date_part(FormatKind k) {
  return k == FormatKind::Year || k == FormatKind::Month || k == FormatKind::Day || k == FormatKind::Hour ||
         k == FormatKind::Minute || k == FormatKind::Second || k == FormatKind::AmPm ||
         k == FormatKind::ElapsedHour || k == FormatKind::ElapsedMinute || k == FormatKind::ElapsedSecond;
}

}  // namespace textimport
