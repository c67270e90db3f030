/*
 * Turns the texts typed into form fields into checked values, or refuses them with a message that
 * names the field and quotes the text. Every refusal ends in refuse_field, which throws
 * ValidationError. Triggers and key combinations run the trigger grammar inside check_field, which
 * rewords the grammar's error for the field. Numbers pass through number_of before their bounds
 * are applied, and centre segments are split into entries unless the text is a single item line.
 */
#include "settings/form_values.h"

#include <algorithm>
#include <cmath>

#include "config/errors.h"
#include "config/items.h"
#include "config/text.h"
#include "config/value.h"
#include "triggers/trigger_grammar.h"

namespace settings {
namespace {

// Must match the start of the grammar's message exactly, as check_field finds the key name by
// cutting this prefix off.
constexpr std::string_view kUnknownKey = "不认识的按键：";

[[noreturn]] void refuse_as_no_number(std::string_view field, std::string_view text) {
  refuse_field(field, "需要填写数字", text);
}

[[noreturn]] void refuse_as_out_of_range(std::string_view field, std::string_view text) {
  refuse_field(field, "超出范围", text);
}

// A finite number or an infinity; never NaN.
double number_of(std::string_view text, std::string_view field) {
  const std::optional<double> number = config::read_number_text(text);
  // NaN compares false with every bound, so it would slip through the range checks and clamps of
  // both callers.
  if (!number || std::isnan(*number)) refuse_as_no_number(field, text);
  return *number;
}

// The line is one item with an action, a label of its own or a web address, which a split at its
// commas would cut apart.
bool is_item_line(const std::string& line) {
  for (std::string_view separator : {"=>", "->", "|"})
    if (line.find(separator) != std::string::npos) return true;
  const Json action = config::parse_item_action(Json(line));
  // A line is plain only when it reads back as text whose label and value both equal the line
  // itself.
  return action["type"] != "text" || action["label"] != line || action["value"] != line;
}

}  // namespace

std::string quoted(std::string_view text) {
  return text.empty() ? std::string("（空）") : "“" + std::string(text) + "”";
}

void refuse_field(std::string_view field, std::string_view reason, std::string_view typed) {
  throw ValidationError(std::string(field) + " " + std::string(reason) + "，当前内容：" + quoted(typed));
}

void check_field(std::string_view field, std::string_view typed, const std::function<void()>& check) {
  try {
    check();
  } catch (const ValidationError& error) {
    std::string reason = error.what();
    if (reason.starts_with(kUnknownKey)) {
      const std::string name = reason.substr(kUnknownKey.size());
      // Both sides are lowered, so a reason naming foo keeps the name when the user typed
      // Ctrl+Foo.
      if (text::to_lower(typed).find(text::to_lower(name)) == std::string::npos) reason = "不认识的按键";
    }
    refuse_field(field, reason, typed);
  }
}

void check_trigger_field(std::string_view field, std::string_view typed, bool allow_empty) {
  check_field(field, typed, [&] { triggers::validate_trigger(typed, allow_empty); });
}

void check_key_combination_field(std::string_view field, std::string_view typed, bool normalise) {
  check_field(field, typed, [&] {
    try {
      triggers::parse_hotkey(normalise ? triggers::normalize_trigger(typed) : std::string(typed));
    } catch (const ValidationError&) {
      // Thrown inside check_field's callback, so this reason also gets the field name and the
      // quoted text added.
      if (triggers::is_mouse_trigger(typed)) throw ValidationError("只能填写键盘快捷键，不能使用鼠标按键");
      throw;
    }
  });
}

std::int64_t whole_number_from_field(std::string_view text, const WholeNumberRule& rule) {
  if (text.empty()) {
    // Returned as it is, without a check against the rule's bounds.
    if (rule.empty_value) return *rule.empty_value;
    refuse_as_no_number(rule.field, text);
  }
  // The fraction goes before the bounds are checked: with a maximum of 10, 10.9 becomes 10 and
  // passes, while with a minimum of 1, 0.9 becomes 0 and falls below it.
  const double number = std::trunc(number_of(text, rule.field));
  // Compared as doubles: the bounds are exact there, and no out-of-range double is converted.
  if (number < static_cast<double>(rule.minimum)) {
    if (!rule.clamp_minimum) refuse_as_out_of_range(rule.field, text);
    return rule.minimum;
  }
  if (number > static_cast<double>(rule.maximum)) {
    if (!rule.clamp_maximum) refuse_as_out_of_range(rule.field, text);
    return rule.maximum;
  }
  const std::optional<std::int64_t> whole = config::truncate_to_integer(number);
  if (!whole) refuse_as_out_of_range(rule.field, text);
  return std::clamp(*whole, rule.minimum, rule.maximum);
}

double real_number_from_field(std::string_view text, std::string_view field, double minimum, double maximum) {
  if (text.empty()) refuse_as_no_number(field, text);
  const double number = number_of(text, field);
  // Infinity needs no case of its own, since it ends at the nearer bound.
  return std::min(std::max(number, minimum), maximum);
}

std::vector<std::string> parse_center_segments(std::string_view text) {
  std::vector<std::string> lines;
  for (const std::string& line : config::split_lines(text)) {
    std::string trimmed = text::trim(line);
    if (!trimmed.empty()) lines.push_back(std::move(trimmed));
  }
  // Only a lone line gets this test; with two or more lines, or none, the whole text goes to
  // parse_items.
  if (lines.size() == 1 && is_item_line(lines.front())) return lines;
  return config::parse_items(text);
}

}  // namespace settings
