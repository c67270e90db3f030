/*
 * Turns a stored number into the text a spreadsheet cell would show. format_number_text parses the
 * number and hands it to format_number, which has apply pick a section of the format code, cut it
 * into tokens and send them to format_date or format_plain. Those two return nullopt for tokens
 * they cannot show, and format_number then falls back to general. format_plain works on a Decimal,
 * so that rounding, percent and scaling act on decimal digits and not on a binary double.
 */
#include "textimport/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "config/text.h"
#include "textimport/number_format_code.h"

namespace textimport {

namespace {

// The number with at most 15 significant digits, as spreadsheets show General.
std::string general(double value) {
  // Catches negative zero too, which printf would write as "-0".
  if (value == 0) return "0";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  std::string out = buffer;
  const size_t e = out.find('e');
  if (e == std::string::npos) return out;
  // 1.5e+20 is written 1.5E+20.
  out[e] = 'E';
  return out;
}

// A decimal form of the value's 15 significant digits: digits, and how many of them stand
// before the decimal point (negative or past their end when the value is small or large).
struct Decimal {
  // 123.45 is "12345" with point 3; 0.05 is "5" with point -1.
  std::string digits;
  int point = 0;
};

// The magnitude must not be negative, or the minus sign would land among the digits.
Decimal decimal_of(double magnitude) {
  if (magnitude == 0) return {"0", 1};
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.14e", magnitude);
  const std::string_view s = buffer;
  Decimal d;
  const size_t e = s.find('e');
  for (char c : s.substr(0, e)) {
    if (c != '.') d.digits += c;
  }
  int exponent = 0;
  // from_chars accepts a minus but no plus, so a '+' is stepped over.
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
  d.point = exponent + 1;
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Rounds half away from zero to the given number of decimals.
Decimal rounded(Decimal d, int decimals) {
  // keep is how many digits survive. 1.005 to two decimals has digits "1005" and point 1, so keep
  // is 3; the '5' after them rounds "100" up to "101" and gives 1.01, although the double nearest
  // to 1.005 lies just below it.
  const int keep = d.point + decimals;
  if (keep < 0) return {"0", 1};
  if (keep >= static_cast<int>(d.digits.size())) return d;
  const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    // Nines turn to zeros and pass the carry left. For 9.99 to one decimal, "99" becomes "00", and
    // the leading '1' with the larger point makes it 10.0.
    for (; i >= 0 && d.digits[static_cast<size_t>(i)] == '9'; --i) d.digits[static_cast<size_t>(i)] = '0';
    if (i >= 0) {
      ++d.digits[static_cast<size_t>(i)];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.point;
    }
  }
  // 0.4 to no decimals keeps no digit and does not round up, which must read as zero.
  if (d.digits.empty()) return {"0", 1};
  return d;
}

// Leading zeros are dropped, so a magnitude below 1 gives an empty string, and the callers add the
// zeros they need. "12" with point 4 gives "1200".
std::string integer_digits(const Decimal& d) {
  std::string out;
  for (int i = 0; i < d.point; ++i)
    out += i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(i)] : '0';
  const size_t first = out.find_first_not_of('0');
  return first == std::string::npos ? std::string() : out.substr(first);
}

std::string fraction_digits(const Decimal& d, int decimals) {
  std::string out;
  // i can start below 0: "5" with point -1 and two decimals gives "05".
  for (int i = d.point; i < d.point + decimals; ++i) {
    out += i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(i)] : '0';
  }
  return out;
}

// width is a minimum, and n must not be negative, since the zeros would go in front of its minus.
std::string padded(long long n, int width) {
  std::string s = std::to_string(n);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

// Year, month and day of a count of days since 1970-01-01 (Howard Hinnant's civil calendar).
void civil_from_days(long long z, long long& y, unsigned& m, unsigned& d) {
  // Shifts the count to start at 0000-03-01, so that a leap day comes last in its computed year.
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// The whole part of value is the day, the fraction the time of day. The time is rounded to the
// smallest unit shown before it is split, so 59.96 seconds at one decimal carry into the next
// minute and do not show as 60.0.
std::optional<std::string> format_date(double value, const std::vector<FormatToken>& tokens, bool date1904) {
  // In the 1900 system 2958465 is 9999-12-31; stopping at .9999 keeps the rounding below from
  // reaching the next day.
  if (value < 0 || value > 2958465.9999) return std::nullopt;
  int fraction_digits_wanted = 0;
  for (size_t k = 0; k + 1 < tokens.size(); ++k) {
    // Seconds followed by ".0", ".00" or ".000".
    if ((tokens[k].kind == FormatKind::Second || tokens[k].kind == FormatKind::ElapsedSecond) &&
        tokens[k + 1].kind == FormatKind::Point) {
      for (size_t j = k + 2;
           j < tokens.size() && tokens[j].kind == FormatKind::Digit && tokens[j].text == "0"; ++j) {
        ++fraction_digits_wanted;
      }
    }
  }
  // Milliseconds are the finest unit; a fourth "0" is not skipped at the Point case and ends in
  // nullopt.
  fraction_digits_wanted = std::min(fraction_digits_wanted, 3);
  const long long unit = fraction_digits_wanted == 0   ? 1000
                         : fraction_digits_wanted == 1 ? 100
                         : fraction_digits_wanted == 2 ? 10
                                                       : 1;
  long long day = static_cast<long long>(std::floor(value));
  long long ms =
      std::llround((value - static_cast<double>(day)) * 86400000.0 / static_cast<double>(unit)) * unit;
  // 0.999999 of a day rounds to 86400 whole seconds, which is midnight of the next day.
  if (ms >= 86400000) {
    ++day;
    ms -= 86400000;
  }
  long long y = 1900;
  unsigned m = 1;
  // Day 0 of the 1900 system keeps this 0 and shows as 1900-01-00.
  unsigned d = 0;
  if (date1904) {
    civil_from_days(day - 24107, y, m, d);  // 1904-01-01 is day 0
  } else if (day == 60) {
    m = 2;
    d = 29;  // the day spreadsheets keep from the first one's leap-year error
  } else if (day > 0) {
    // Serial 1 is 1900-01-01 and 61 is 1900-03-01; serials past the extra day 60 need an offset
    // larger by one.
    civil_from_days(day - (day > 60 ? 25569 : 25568), y, m, d);
  }
  const long long weekday = ((day % 7) + 6) % 7;  // 0 Sunday; serial 1 was a Sunday by that error
  static const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
  static const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  const long long seconds = ms / 1000;
  const long long hour = seconds / 3600;
  const bool twelve = std::any_of(tokens.begin(), tokens.end(),
                                  [](const FormatToken& t) { return t.kind == FormatKind::AmPm; });
  std::string out;
  for (size_t k = 0; k < tokens.size(); ++k) {
    const FormatToken& t = tokens[k];
    switch (t.kind) {
      case FormatKind::Year:
        out += t.count <= 2 ? padded(y % 100, 2) : padded(y, 4);
        break;
      case FormatKind::Month:
        if (t.count <= 2) {
          out += padded(m, t.count);
        } else {
          const std::string name = kMonths[m - 1];
          out += t.count == 3 ? name.substr(0, 3) : t.count == 5 ? name.substr(0, 1) : name;
        }
        break;
      case FormatKind::Day:
        if (t.count <= 2) {
          out += padded(d, t.count);
        } else {
          const std::string name = kDays[weekday];
          out += t.count == 3 ? name.substr(0, 3) : name;
        }
        break;
      case FormatKind::Hour:
        out += padded(twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour, std::min(t.count, 2));
        break;
      case FormatKind::Minute:
        out += padded((seconds / 60) % 60, std::min(t.count, 2));
        break;
      case FormatKind::Second:
        out += padded(seconds % 60, std::min(t.count, 2));
        break;
      case FormatKind::ElapsedHour:
        // Elapsed parts count the whole days as well: 1.5 under [h] gives 36.
        out += padded(day * 24 + hour, t.count);
        break;
      case FormatKind::ElapsedMinute:
        out += padded(day * 1440 + seconds / 60, t.count);
        break;
      case FormatKind::ElapsedSecond:
        out += padded(day * 86400 + seconds, t.count);
        break;
      case FormatKind::AmPm: {
        const bool pm = hour >= 12;
        if (t.text == "A/P")
          out += pm ? "P" : "A";
        else if (t.text == "上午/下午")
          out += pm ? "下午" : "上午";
        else
          out += pm ? "PM" : "AM";
        break;
      }
      case FormatKind::Point:
        // Dividing by unit leaves just the digits shown: 250 ms at two digits is 25, written
        // ".25". k then passes the "0" tokens this has covered.
        if (fraction_digits_wanted > 0 && k > 0 &&
            (tokens[k - 1].kind == FormatKind::Second || tokens[k - 1].kind == FormatKind::ElapsedSecond)) {
          out += '.' + padded((ms % 1000) / unit, fraction_digits_wanted);
          k += static_cast<size_t>(fraction_digits_wanted);
        } else {
          out += '.';
        }
        break;
      case FormatKind::Literal:
        out += t.text;
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// Formats a magnitude without its sign, which apply adds. A first pass counts the places, the
// number is then built as one string, and the last pass puts it where tokens first_number to
// last_number stood, between the literals around them.
std::optional<std::string> format_plain(double magnitude, const std::vector<FormatToken>& tokens) {
  int integer_places = 0;
  int required_integer = 0;
  int decimals = 0;
  int required_decimals = 0;
  int percent = 0;
  int scaling = 0;
  bool thousands = false;
  bool seen_point = false;
  bool seen_digit = false;
  std::optional<size_t> exponent;
  size_t first_number = tokens.size();
  size_t last_number = 0;
  for (size_t k = 0; k < tokens.size(); ++k) {
    const FormatToken& t = tokens[k];
    if (t.kind == FormatKind::Digit || t.kind == FormatKind::Point || t.kind == FormatKind::Exponent ||
        (t.kind == FormatKind::Comma && seen_digit)) {
      first_number = std::min(first_number, k);
      last_number = k;
    }
    if (t.kind == FormatKind::Percent) ++percent;
    // Places after the exponent sign belong to the exponent and must not add to the mantissa's
    // counts.
    if (exponent) continue;
    if (t.kind == FormatKind::Digit) {
      seen_digit = true;
      if (seen_point) {
        ++decimals;
        // The position of the last "0", not the number of zeros: "0.#0" requires two decimals.
        if (t.text == "0") required_decimals = decimals;
      } else {
        ++integer_places;
        if (t.text == "0") ++required_integer;
      }
    } else if (t.kind == FormatKind::Point) {
      seen_point = true;
    } else if (t.kind == FormatKind::Comma && seen_digit && !seen_point) {
      // A comma with a digit after it asks for grouping; one without divides by 1000. The two
      // commas of "0,," move the point six places left, so 1234567 shows as 1.
      const bool digit_follows = k + 1 < tokens.size() && tokens[k + 1].kind == FormatKind::Digit;
      if (digit_follows)
        thousands = true;
      else
        ++scaling;
    } else if (t.kind == FormatKind::Exponent) {
      exponent = k;
    }
  }
  if (first_number == tokens.size()) {
    // Only literals: the section shows its text alone.
    std::string out;
    for (const FormatToken& t : tokens) {
      if (t.kind != FormatKind::Literal && t.kind != FormatKind::Percent) return std::nullopt;
      out += t.text;
    }
    return out;
  }
  for (size_t k = first_number; k <= last_number; ++k) {
    // A literal between the digit places would have to split the number, which is built in one
    // piece.
    if (tokens[k].kind == FormatKind::Literal || tokens[k].kind == FormatKind::General) return std::nullopt;
  }

  Decimal d = decimal_of(magnitude);
  // Moving the point loses no digits: 0.125 has digits "125" and point 0, and one percent sign
  // makes the point 2, giving 12.5.
  d.point += 2 * percent - 3 * scaling;
  std::string number;
  if (exponent) {
    int exp = 0;
    if (magnitude != 0) {
      exp = d.point - 1;
      // Several places that start with "#" make the exponent a multiple of their count. Under
      // "##0.0E+0", 12345 has exp 4, lowered to 3, and shows as 12.3E+3. Adding group keeps the
      // remainder from going negative: for 0.05, exp -2 is lowered to -3, giving 50.0E-3.
      const int group = integer_places > 1 && tokens[first_number].text == "#" ? integer_places : 1;
      exp -= ((exp % group) + group) % group;
      d.point -= exp;
    }
    d = rounded(d, decimals);
    if (d.point > std::max(1, integer_places) && magnitude != 0) {
      // Rounding carried into a new digit: 9.99 becomes 1.00E+1.
      d.point -= 1;
      exp += 1;
    }
    int exponent_digits = 0;
    for (size_t k = *exponent + 1; k < tokens.size() && tokens[k].kind == FormatKind::Digit; ++k)
      ++exponent_digits;
    std::string mantissa = integer_digits(d);
    if (mantissa.empty()) mantissa = "0";
    number = mantissa;
    const std::string fraction = fraction_digits(d, decimals);
    if (decimals > 0) number += "." + fraction;
    number += "E";
    number += exp < 0 ? "-" : (tokens[*exponent].text == "+" ? "+" : "");
    number += padded(std::abs(exp), std::max(1, exponent_digits));
  } else {
    d = rounded(d, decimals);
    std::string integer = integer_digits(d);
    while (static_cast<int>(integer.size()) < required_integer) integer.insert(integer.begin(), '0');
    if (thousands) {
      // Works from the right so that positions still to come stay valid: 1234567 gets commas at 4
      // and then at 1. Padding comes earlier, so its zeros are grouped too.
      for (int at = static_cast<int>(integer.size()) - 3; at > 0; at -= 3)
        integer.insert(static_cast<size_t>(at), ",");
    }
    std::string fraction = fraction_digits(d, decimals);
    // Under "0.0##", 2.5 has the fraction "500", cut back to the one required decimal.
    while (static_cast<int>(fraction.size()) > required_decimals && fraction.back() == '0')
      fraction.pop_back();
    number = integer;
    // The point stays even when no decimals are left: "0.##" shows 2 as "2.".
    if (seen_point) number += "." + fraction;
  }

  std::string out;
  for (size_t k = 0; k < tokens.size(); ++k) {
    const FormatToken& t = tokens[k];
    if (k == first_number) out += number;
    if (k >= first_number && k <= last_number) continue;
    if (t.kind == FormatKind::Digit && exponent && k > *exponent) continue;
    if (t.kind == FormatKind::Literal || t.kind == FormatKind::Percent)
      out += t.text;
    else if (t.kind == FormatKind::Comma)
      out += ",";
    else if (t.kind != FormatKind::Text)
      return std::nullopt;
  }
  return out;
}

std::optional<std::string> apply(double value, std::string_view code, bool date1904) {
  const std::vector<std::string> sections = sections_of(code);
  if (sections.size() > 4) return std::nullopt;
  size_t chosen = 0;
  bool show_sign = value < 0;
  if (value < 0 && sections.size() >= 2) {
    // The second section brings its own mark for negatives, so no minus is added: "#,##0 ;(#,##0)"
    // shows -1234 as (1,234).
    chosen = 1;
    show_sign = false;
  } else if (value == 0 && sections.size() >= 3) {
    chosen = 2;
  }
  const auto tokens = tokens_of(sections[chosen]);
  if (!tokens) return std::nullopt;
  if (tokens->size() == 1 && (*tokens)[0].kind == FormatKind::General)
    return general(chosen == 1 ? -value : value);
  if (std::any_of(tokens->begin(), tokens->end(),
                  [](const FormatToken& t) { return is_date_part(t.kind); })) {
    return format_date(value, *tokens, date1904);
  }
  std::optional<std::string> shown = format_plain(std::fabs(value), *tokens);
  if (!shown) return std::nullopt;
  // A negative number that rounds to zero shows no sign.
  if (show_sign && shown->find_first_of("123456789") != std::string::npos) shown->insert(shown->begin(), '-');
  return shown;
}

}  // namespace

NumberFormat builtin_number_format(int id) {
  switch (id) {
    case 1:
      return {"0"};
    case 2:
      return {"0.00"};
    case 3:
      return {"#,##0"};
    case 4:
      return {"#,##0.00"};
    case 9:
      return {"0%"};
    case 10:
      return {"0.00%"};
    case 11:
      return {"0.00E+00"};
    case 14:
      return {"yyyy-mm-dd"};
    case 15:
      return {"d-mmm-yy"};
    case 16:
      return {"d-mmm"};
    case 17:
      return {"mmm-yy"};
    case 18:
      return {"h:mm AM/PM"};
    case 19:
      return {"h:mm:ss AM/PM"};
    case 20:
      return {"h:mm"};
    case 21:
      return {"h:mm:ss"};
    case 22:
      return {"yyyy-mm-dd hh:mm:ss"};
    case 37:
      return {"#,##0 ;(#,##0)"};
    case 38:
      return {"#,##0 ;(#,##0)"};
    case 39:
      return {"#,##0.00;(#,##0.00)"};
    case 40:
      return {"#,##0.00;(#,##0.00)"};
    case 45:
      return {"mm:ss"};
    case 46:
      return {"[h]:mm:ss"};
    case 47:
      return {"mm:ss.0"};
    case 48:
      return {"##0.0E+0"};
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 36:
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 57:
    case 58:
      return {"yyyy-mm-dd"};
    case 32:
    case 33:
    case 34:
    case 35:
    case 55:
    case 56:
      return {"hh:mm:ss"};
    default:
      // An id not listed gets an empty code, which format_number shows as General.
      return {};
  }
}

std::string format_number(double value, const NumberFormat& format, bool date1904) {
  // Must come before apply: decimal_of looks for the 'e' of the exponent, and printf writes none
  // for infinity or NaN.
  if (!std::isfinite(value)) return general(value);
  if (format.code.empty()) return general(value);
  return apply(value, format.code, date1904).value_or(general(value));
}

std::string format_number_text(std::string_view stored, const NumberFormat& format, bool date1904) {
  const std::string trimmed = text::trim(stored);
  double value = 0;
  const char* begin = trimmed.data();
  const char* end = begin + trimmed.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [stop, error] = std::from_chars(begin, end, value);
  // The whole text must parse: "12 kg", an empty text, or "1e999", which overflows, comes back as
  // stored, spaces included.
  if (error != std::errc() || stop != end || trimmed.empty()) return std::string(stored);
  return format_number(value, format, date1904);
}

}  // namespace textimport
