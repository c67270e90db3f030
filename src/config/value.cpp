/*
 * Reads loosely typed JSON values as truth, text or numbers, and converts whole documents to and
 * from file text. Number reading runs from read_number through read_number_text for strings, and
 * read_integer adds truncation with a range check; failure is an empty optional, which number_or
 * and integer_or replace by the fallback. Writing walks the tree recursively and uses
 * real_text_form for real numbers, so files and displayed values show the same digits. Parsing
 * limits nesting while it reads and reports failures in its result.
 */
#include "config/value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include <unicode/uchar.h>

#include "config/text.h"

namespace config {

const Json& null_json() {
  // One object for the whole run, so member can return a reference that stays valid when nothing
  // was found.
  static const Json null_value;
  return null_value;
}

// The pointer leads into the object itself and is good until that object is changed or destroyed.
const Json* find_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const Json& member(const Json& object, std::string_view key) {
  const Json* found = find_member(object, key);
  return found != nullptr ? *found : null_json();
}

bool has_member(const Json& object, std::string_view key) {
  return find_member(object, key) != nullptr;
}

bool is_missing(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return true;
    case Json::value_t::boolean:
      return !value.get<bool>();
    case Json::value_t::number_integer:
      return value.get<std::int64_t>() == 0;
    case Json::value_t::number_unsigned:
      return value.get<std::uint64_t>() == 0;
    case Json::value_t::number_float:
      // Negative zero compares equal to zero and so is missing as well.
      return value.get<double>() == 0.0;  // NaN is set
    case Json::value_t::string:
      return value.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
      return value.empty();
    case Json::value_t::binary:
      return value.get_binary().empty();
  }
  return true;
}

bool is_missing(const Json* value) {
  return value == nullptr || is_missing(*value);
}

std::string real_text_form(double value) {
  // NaN and infinity have no exponent part, so they must leave before the text is split at 'e'.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Shortest round-trip digits, as d.ddde±x.
  char buf[64];
  // Without a precision to_chars gives the fewest digits that read back as the same double. The
  // scientific form splits cleanly: 1234.5 arrives as 1.2345e+03, that is digits 12345 and
  // exponent 3.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  std::string sign;
  if (!sci.empty() && sci[0] == '-') {
    sign = "-";
    sci.erase(0, 1);
  }
  size_t e_pos = sci.find('e');
  std::string mantissa = sci.substr(0, e_pos);
  int exponent = std::atoi(sci.c_str() + e_pos + 1);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  // Exponent form when the exponent is below -4 or at least 16, a whole number keeping ".0".
  if (exponent < -4 || exponent >= 16) {
    std::string out = sign + digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "e-" : "e+";
    int magnitude = exponent < 0 ? -exponent : exponent;
    // The exponent has at least two digits, so 0.00001 is written 1e-05.
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }
  std::string out = sign;
  if (exponent < 0) {
    out += "0.";
    // The exponent is -1 to -4 here, and one zero fewer than its size follows the point: 1.2e-04
    // gives "0.", three zeros and "12", that is 0.00012.
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  // The count of digits before the point. 1e+02 has one digit and needs three, so two zeros are
  // added for 100.0; 1.2345e+03 is cut after four for 1234.5.
  size_t int_len = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= int_len) {
    out += digits;
    out.append(int_len - digits.size(), '0');
    out += ".0";
  } else {
    out += digits.substr(0, int_len);
    out += '.';
    out += digits.substr(int_len);
  }
  return out;
}

std::string text_form(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return real_text_form(value.get<double>());
    case Json::value_t::boolean:
      return value.get<bool>() ? "True" : "False";
    case Json::value_t::null:
    case Json::value_t::discarded:
      return "None";
    case Json::value_t::array:
      return "[...]";
    case Json::value_t::object:
      return "{...}";
    case Json::value_t::binary:
      return "b'...'";
  }
  return "None";
}

// Absent and null differ here: nullptr gives an empty text, while a JSON null gives "None".
std::string text_form(const Json* value) {
  return value == nullptr ? std::string() : text_form(*value);
}

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Folds just the first argument, so b must already be in lower case.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

// Decimal digits of every script as ASCII digits, and the full-width sign and point as theirs.
std::string ascii_number_characters(std::string_view text) {
  std::string out;
  for (char32_t cp : text::to_u32(text)) {
    const auto c = static_cast<UChar32>(cp);
    // ASCII is left out of the lookup because its digits already have the wanted form.
    if (cp >= 0x80 && u_charType(c) == U_DECIMAL_DIGIT_NUMBER) {
      out.push_back(static_cast<char>('0' + u_charDigitValue(c)));
    } else if (cp == U'\uFF0B' || cp == U'\uFF0D' || cp == U'\uFF0E') {
      // The full-width signs keep the ASCII order, so one offset serves all three: U+FF0D is 2
      // above U+FF0B, and '+' plus 2 is '-'.
      out.push_back(static_cast<char>(cp - 0xFF0B + '+'));
    } else {
      out += text::to_utf8(std::u32string(1, cp));
    }
  }
  return out;
}

}  // namespace

std::optional<double> read_number_text(std::string_view raw) {
  std::string trimmed = text::trim(raw);
  // The conversion runs once, and just for a text with a non-ASCII byte; plain numbers avoid
  // decoding.
  for (unsigned char byte : trimmed) {
    if (byte >= 0x80) {
      trimmed = ascii_number_characters(trimmed);
      break;
    }
  }
  std::string_view s = trimmed;
  if (s.empty()) return std::nullopt;
  bool negative = false;
  std::string_view body = s;
  // The sign is taken off by hand because from_chars accepts no leading plus. A second sign, as in
  // "+-3", then fails the digit scan below.
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equals_ignoring_ascii_case(body, "nan")) return std::nan("");
  if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity")) {
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  // digits [. digits] | . digits, then an optional exponent.
  size_t i = 0;
  size_t int_digits = 0;
  size_t frac_digits = 0;
  while (i < body.size() && is_digit(body[i])) ++i, ++int_digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_digit(body[i])) ++i, ++frac_digits;
  }
  // Either side of the point may be empty, but not both: "5." and ".5" pass, "." and "e3" do not.
  if (int_digits + frac_digits == 0) return std::nullopt;
  size_t mantissa_end = i;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  // The scan must reach the end, so text such as "12px" is refused rather than read as 12.
  if (i != body.size()) return std::nullopt;

  double value = 0.0;
  auto res = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  // from_chars reports overflow and underflow with the same error and leaves value untouched, so
  // the direction has to be worked out from the text.
  if (res.ec == std::errc::result_out_of_range) {
    // Too large gives infinity, too small gives zero (as a decimal reader rounds). Decide by the
    // decimal position of the first non-zero digit.
    long long position = 0;  // the power of ten of the first significant digit, plus one
    bool found = false;
    long long seen = 0;
    for (size_t k = 0; k < mantissa_end; ++k) {
      char c = body[k];
      if (c == '.') continue;
      if (!found && c != '0') {
        found = true;
        // In "0.001e-400" one digit stands before the point and three zeros come before the 1, so
        // position is 1 - 3 = -2. In "1e400" it is 1.
        position = static_cast<long long>(int_digits) - seen;
      }
      ++seen;
    }
    long long exponent = 0;
    if (mantissa_end < body.size()) {
      std::string_view exp_text = body.substr(mantissa_end + 1);
      bool exp_negative = !exp_text.empty() && exp_text[0] == '-';
      if (!exp_text.empty() && (exp_text[0] == '+' || exp_text[0] == '-')) exp_text.remove_prefix(1);
      for (char c : exp_text) {
        // The cap keeps a very long exponent from overflowing the integer, and lies far beyond
        // what a double can hold.
        exponent = std::min<long long>(exponent * 10 + (c - '0'), 100000000LL);
      }
      if (exp_negative) exponent = -exponent;
    }
    // "1e400" gives 1 + 400, above zero, hence infinity; "0.001e-400" gives -402, hence zero. The
    // sign is applied on return, so a negative overflow becomes minus infinity.
    value = (found && position + exponent > 0) ? HUGE_VAL : 0.0;
  } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<double> read_number(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_integer:
      return static_cast<double>(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return static_cast<double>(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return value.get<double>();
    case Json::value_t::boolean:
      return value.get<bool>() ? 1.0 : 0.0;
    case Json::value_t::string:
      return read_number_text(value.get_ref<const std::string&>());
    default:
      return std::nullopt;
  }
}

std::optional<std::int64_t> truncate_to_integer(double value) {
  // Converting a NaN, an infinity or an out-of-range double to an integer is undefined behaviour
  // in C++, so both tests must come before the cast.
  if (!std::isfinite(value)) return std::nullopt;
  double t = std::trunc(value);
  // -2^63 is exact as a double; 2^63 is the first value beyond the range.
  if (t < -9223372036854775808.0 || t >= 9223372036854775808.0) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

std::optional<std::int64_t> read_integer(const Json& value) {
  // is_number_integer is also true for unsigned values, hence the second test. JSON integers
  // bypass double, which cannot hold each integer above 2^53: 9007199254740993 would become
  // 9007199254740992.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  // Real numbers, booleans and texts take the route through double: "7.9" gives 7 and -3.9 gives
  // -3.
  auto number = read_number(value);
  if (!number) return std::nullopt;
  return truncate_to_integer(*number);
}

double number_or(const Json& value, double fallback) {
  return read_number(value).value_or(fallback);
}

std::int64_t integer_or(const Json& value, std::int64_t fallback) {
  return read_integer(value).value_or(fallback);
}

namespace {

// Strings are escaped by the library's own serializer, which also refuses invalid UTF-8.
class Writer {
 public:
  explicit Writer(std::string& out)
      : out_(out),
        strings_(nlohmann::detail::output_adapter<char>(out), ' ', Json::error_handler_t::strict) {}

  void write(const Json& node, int depth);

 private:
  // The second false keeps non-ASCII characters as they are instead of writing escapes.
  void write_string(const Json& string_node) { strings_.dump(string_node, false, false, 0); }
  void indent(int depth) { out_.append(static_cast<size_t>(depth) * 2, ' '); }

  std::string& out_;
  nlohmann::detail::serializer<Json> strings_;
  // Reused for each member name, since the serializer takes a Json value and not a plain string.
  // It must stay a string, or get_ref in write would throw.
  Json key_ = "";
};

// Calls itself for each nested value, so stack use grows with the depth of the tree. The caller
// has already placed the cursor: write indents inner lines and the closing bracket, but not the
// start of its own value.
void Writer::write(const Json& node, int depth) {
  std::string& out = out_;
  switch (node.type()) {
    case Json::value_t::object: {
      if (node.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      bool first = true;
      for (auto it = node.begin(); it != node.end(); ++it) {
        // The comma goes before each member but the first, which leaves none behind the last.
        if (!first) out += ",\n";
        first = false;
        indent(depth + 1);
        key_.get_ref<std::string&>() = it.key();
        write_string(key_);
        out += ": ";
        write(it.value(), depth + 1);
      }
      out += '\n';
      indent(depth);
      out += '}';
      return;
    }
    case Json::value_t::array: {
      if (node.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      bool first = true;
      for (const Json& element : node) {
        if (!first) out += ",\n";
        first = false;
        indent(depth + 1);
        write(element, depth + 1);
      }
      out += '\n';
      indent(depth);
      out += ']';
      return;
    }
    case Json::value_t::string:
      write_string(node);
      return;
    case Json::value_t::number_float: {
      double d = node.get<double>();
      // JSON has no spelling for NaN or infinity, so the write fails instead of producing a file
      // that cannot be read back.
      if (!std::isfinite(d)) {
        throw Json::type_error::create(320, "a non-finite number cannot be written to a JSON file", &node);
      }
      out += real_text_form(d);
      return;
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::boolean:
    case Json::value_t::null:
      strings_.dump(node, false, false, 0);
      return;
    case Json::value_t::binary:
    case Json::value_t::discarded:
      throw Json::type_error::create(320, "value cannot be written to a JSON file", &node);
  }
}

}  // namespace

// The text is built whole in memory; if a value is refused, the exception leaves and the partial
// text is dropped.
std::string json_file_text(const Json& document, FinalNewline final_newline) {
  std::string out;
  Writer(out).write(document, 0);
  if (final_newline == FinalNewline::kYes) out += '\n';
  return out;
}

std::optional<Json> parse_json_text(std::string_view text) {
  return parse_json_bounded(text, JSON_MAX_DEPTH).value;
}

JsonParse parse_json_bounded(std::string_view text, int max_depth) {
  // A private type, unrelated to the library's exceptions, so the handlers below can tell the
  // depth limit from a syntax error.
  struct TooDeep {};
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // The depth is the count of containers already open around the one that starts.
  const Json::parser_callback_t limit = [max_depth](int depth, Json::parse_event_t event, Json&) {
    const bool opens =
        event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    // The outermost container starts at depth 0, so with a limit of 64 the 64th nested container
    // passes and the 65th throws. Returning false would merely discard the value and let parsing
    // go on.
    if (opens && depth >= max_depth) throw TooDeep{};
    return true;
  };
  JsonParse result;
  try {
    result.value = Json::parse(text.begin(), text.end(), limit);
  } catch (const TooDeep&) {
    result.too_deep = true;
  } catch (const Json::parse_error& e) {
    // Must stand before the handler for Json::exception, its base class. The position counts from
    // behind a skipped byte-order mark.
    result.error_byte = e.byte;
  } catch (const Json::exception&) {
  }
  return result;
}

}  // namespace config
