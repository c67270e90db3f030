// Items and their actions. An item is stored as a plain string (possibly an Item line such as
// "复制 => hotkey:ctrl+c") or as an object; every reader turns it into an Action with
// parse_item_action and works only with that. All functions are pure and never fail.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/value.h"

namespace config {

struct KindLabel {
  std::string_view kind;
  std::string_view label;
};

// Display label of each action kind, in order. "none" only occurs in the centre action.
inline constexpr std::array<KindLabel, 5> ACTION_LABELS{{
    {"none", "无"},
    {"text", "输入文字"},
    {"hotkey", "发送快捷键"},
    {"open", "打开应用/文件夹"},
    {"url", "打开网址"},
}};

struct LabelKind {
  std::string_view label;
  std::string_view kind;
};

// The inverse map, label to kind, built from ACTION_LABELS in the same order.
inline constexpr std::array<LabelKind, 5> ACTION_TYPES_BY_LABEL = [] {
  std::array<LabelKind, 5> inverse{};
  for (size_t i = 0; i < ACTION_LABELS.size(); ++i)
    inverse[i] = {ACTION_LABELS[i].label, ACTION_LABELS[i].kind};
  return inverse;
}();

std::optional<std::string_view> action_label(std::string_view kind);
std::optional<std::string_view> action_type_by_label(std::string_view label);

// A new object with exactly "label", "type" and "value", all strings; type is one of "text",
// "hotkey", "open", "url". Accepts any value.
Json parse_item_action(const Json& raw_item);

// The trimmed rest behind the first ":" or "：", or "" without either.
std::string action_value_after_colon(std::string_view text);

// A letter, letters/digits/"+.-", "://" and at least one more character, as the whole text.
bool is_scheme_address(std::string_view text);
// No white space, and a scheme address or a "www." start in any letter case.
bool is_probable_url(std::string_view value);

// The lines of a text: cut at LF, CR, CR LF, VT, FF, U+001C-U+001E, NEL, LS and PS; a final
// boundary makes no empty last line.
std::vector<std::string> split_lines(std::string_view text);

// One item per non-empty line; a single line may list several items divided by , ， ; ； 、
std::vector<std::string> parse_items(std::string_view raw);
// Sub-text blocks divided by lines holding only "---"; otherwise one sub-text per line.
std::vector<std::string> parse_item_subtexts(std::string_view raw,
                                             std::optional<int> item_count = std::nullopt);

// The stored item for an editor row: the plain label when the sub-text is empty, else an
// object with "label", "type" and "value".
Json make_item_from_editor(std::string_view label, std::string_view subtext);
// "hotkey:", "open:" or "url:" with the value; a text item's text when it differs from its
// label; otherwise "".
std::string item_subtext_for_editor(const Json& item);
// The one-line form, always with " => " before an action.
std::string item_to_line_editor_text(const Json& item);

}  // namespace config
