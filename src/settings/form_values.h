// What the settings form's fields become when the form is collected: whole numbers and real
// numbers read from their texts, and the centre segments read from their text field. Pure and
// Tk-free; every refusal is a ValidationError with the user's message.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The appearance page's keys in the order in which its fields are read.
inline constexpr std::array<std::string_view, 16> APPEARANCE_FIELD_ORDER = {
    "first_ring_radius", "ring_thickness",  "inner_radius",  "ring_gap",      "line_width", "line_opacity",
    "ring_opacity",      "line_color",      "active_fill",   "inactive_fill", "hover_fill", "text_color",
    "dim_text_color",    "ring_name_color", "divider_color", "center_color"};

// How a whole-number field reads its text. A side with a bound that holds (clamp) takes the
// bound for anything beyond it, infinity included; a side without one refuses what the stored
// integer cannot hold.
struct WholeNumberRule {
  std::string_view field;                   // the name the message gives
  std::optional<std::int64_t> empty_value;  // none: an empty field is refused
  std::int64_t minimum = std::numeric_limits<std::int32_t>::min();
  bool clamp_minimum = false;
  std::int64_t maximum = std::numeric_limits<std::int32_t>::max();
  bool clamp_maximum = false;
};

// The text read as a decimal number (blanks around it, sign, fraction and exponent allowed) and
// truncated toward zero; the rule's empty value for an empty text. A text of blanks, a text that
// is no number and "nan" are refused.
std::int64_t whole_number_from_field(std::string_view text, const WholeNumberRule& rule);

// The text read as a decimal number and held within [minimum, maximum]; "inf" takes a bound. An
// empty text, a text that is no number and "nan" are refused.
double real_number_from_field(std::string_view text, std::string_view field, double minimum, double maximum);

// The centre segments of the text field: one per non-empty line, trimmed. A single line may list
// several plain entries divided by , ， ; ； 、 — but a single item line (with "=>", "->" or "|",
// a kind prefix such as "url:", or a web address) is one segment, commas and all.
std::vector<std::string> parse_center_segments(std::string_view text);

}  // namespace settings
