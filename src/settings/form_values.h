// What the settings form's fields become when the form is collected: whole numbers and real
// numbers read from their texts, and the centre segments read from their text field. Pure and
// Tk-free; every refusal is a ValidationError with the user's message.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// An appearance key and the label its field has on the page.
struct AppearanceField {
  std::string_view key;
  std::string_view label;
};
// The appearance page's fields in the order in which they are read.
inline constexpr std::array<AppearanceField, 16> APPEARANCE_FIELDS = {{{"first_ring_radius", "最外环半径"},
                                                                       {"ring_thickness", "环宽度"},
                                                                       {"inner_radius", "中心半径"},
                                                                       {"ring_gap", "环间距"},
                                                                       {"line_width", "连线宽度"},
                                                                       {"line_opacity", "连线透明度"},
                                                                       {"ring_opacity", "线环透明度"},
                                                                       {"line_color", "连线颜色"},
                                                                       {"active_fill", "当前环颜色"},
                                                                       {"inactive_fill", "非当前环颜色"},
                                                                       {"hover_fill", "高亮颜色"},
                                                                       {"text_color", "当前文字颜色"},
                                                                       {"dim_text_color", "弱文字颜色"},
                                                                       {"ring_name_color", "环名文字颜色"},
                                                                       {"divider_color", "分割线颜色"},
                                                                       {"center_color", "圆心颜色"}}};

// The user's text as a message quotes it: “text”, or （空） for none.
std::string quoted(std::string_view text);

// A refusal that names the field as its label reads, says why, and quotes what the user typed:
// "唤起快捷键 不认识的按键：foo，当前内容：“ctrl+foo”".
[[noreturn]] void refuse_field(std::string_view field, std::string_view reason, std::string_view typed);

// Runs `check`; a ValidationError it throws comes back as refuse_field's. A key name that the
// user never typed (the grammar names the normal form, such as mouse_left for "left") is left out
// of the reason.
void check_field(std::string_view field, std::string_view typed, const std::function<void()>& check);

// A trigger field (mouse triggers pass): validate_trigger, refused as check_field says.
void check_trigger_field(std::string_view field, std::string_view typed, bool allow_empty = false);

// A key combination that is sent as keys: `parse_hotkey` of the text (normalised first when
// `normalise` is set); a refused mouse trigger is told so.
void check_key_combination_field(std::string_view field, std::string_view typed, bool normalise = false);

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
