// JSON value helpers every subsystem shares: Missing and set, the text form of a value,
// reading a value as a number, and the text of a JSON file (configuration or template).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// The one JSON type of the program: objects keep their members in insertion order.
using Json = nlohmann::ordered_json;

namespace config {

// A shared null that stands for an absent member.
const Json& null_json();

// The member `key` of `object`, or nullptr when `object` is no object or lacks the member.
const Json* find_member(const Json& object, std::string_view key);
// The member `key` of `object`, or null_json() when absent (absent and null then read alike).
const Json& member(const Json& object, std::string_view key);
bool has_member(const Json& object, std::string_view key);

// Missing: absent (nullptr), null, false, the number 0, "", [] or {}. Every other value is set.
// Truthiness is the same rule: is_truthy(v) == is_set(v).
bool is_missing(const Json& value);
bool is_missing(const Json* value);
inline bool is_set(const Json& value) {
  return !is_missing(value);
}
inline bool is_set(const Json* value) {
  return !is_missing(value);
}
inline bool is_truthy(const Json& value) {
  return !is_missing(value);
}

// The text form: a string is itself; an integer its decimal digits; a real number its shortest
// round-trip digits (1.0, 0.1, 1e-05, 1e+16, inf, nan); true, false, null as
// "True", "False", "None"; an array "[...]" and an object "{...}". An absent value (nullptr)
// gives the empty text, as the Parts' "(empty text when absent)" asks.
std::string text_form(const Json& value);
std::string text_form(const Json* value);
// The text form of a double alone.
std::string real_text_form(double value);

// Reading a value as a number: a JSON number is itself; true and false are 1 and 0; a text
// counts when, trimmed, it is a decimal number with optional sign, fraction and exponent
// ("12", " 7.9 ", "-3", "1e2", ".5", "5.") or nan, inf, infinity in any case with optional
// sign. A decimal text too large for a double reads as infinity. Digits of any script count as
// the digits they are ("０９" typed by an input method in full-width mode is 9), and so do the
// full-width plus, minus and full stop. Null, arrays, objects and other texts give nothing.
std::optional<double> read_number(const Json& value);
std::optional<double> read_number_text(std::string_view text);

// A double truncated toward zero, or nothing when it is not finite or the truncated value does
// not fit a 64-bit signed integer. No non-finite or out-of-range double ever reaches a C++
// integer conversion.
std::optional<std::int64_t> truncate_to_integer(double value);
// read_number followed by truncate_to_integer; JSON integers are taken exactly (an unsigned
// integer above the signed range gives nothing).
std::optional<std::int64_t> read_integer(const Json& value);

// The value read as a number, or `fallback` when it does not read as one.
double number_or(const Json& value, double fallback);
// The value read as an integer, or `fallback` when it does not convert.
std::int64_t integer_or(const Json& value, std::int64_t fallback);

// The text of a JSON file: UTF-8, two-space indentation, one member or element per line,
// ": " after member names, [] and {} for empty containers, members in document order,
// non-ASCII characters kept, numbers in their text form, LF line ends. Throws Json::type_error
// for a string that is not valid UTF-8 or a NaN or infinite number (which no JSON reader here
// would read back), before anything is written anywhere.
enum class FinalNewline { kYes, kNo };
std::string json_file_text(const Json& document, FinalNewline final_newline);
// The configuration and backup files: with one LF after the closing brace.
inline std::string config_file_text(const Json& document) {
  return json_file_text(document, FinalNewline::kYes);
}
// Template files ("*.revivov.json"): no final newline.
inline std::string template_file_text(const Json& document) {
  return json_file_text(document, FinalNewline::kNo);
}

// The deepest nesting of arrays and objects a configuration file may hold: far beyond any real
// document, and low enough that copying, writing and destroying a tree never exhausts the stack.
inline constexpr int JSON_MAX_DEPTH = 64;

// Parses JSON text (a leading UTF-8 byte-order mark is skipped); nothing on a syntax or
// encoding error or nesting deeper than JSON_MAX_DEPTH.
std::optional<Json> parse_json_text(std::string_view text);

// The same with the reason of a failure. Nesting deeper than `max_depth` stops the parser at
// once, before any tree of that depth is built.
struct JsonParse {
  std::optional<Json> value;
  bool too_deep = false;
  std::size_t error_byte = 0;  // where a syntax or encoding error was found
};
JsonParse parse_json_bounded(std::string_view text, int max_depth);

}  // namespace config
