/*
 * Turns item text and stored item values into actions with a label, a type and a value, and turns
 * those back into editor text. parse_item_action is the centre: it takes an object or a one-line
 * string and yields three string members, which the two editor formatters read again.
 * prefixed_kind picks the kind and action_value_after_colon the rest, so the two work as a pair.
 * Line handling converts to code points first, because some boundaries and dividers take several
 * UTF-8 bytes. No state is kept beyond the constant tables.
 */
#include "config/items.h"

#include <algorithm>
#include <utility>

#include "config/text.h"

namespace config {
namespace {

struct KindPrefixes {
  std::string_view kind;
  std::array<std::string_view, 7> prefixes;  // unused slots stay empty
};

// Tested in this order of kinds. English words take only the ASCII colon.
constexpr std::array<KindPrefixes, 4> kKindPrefixes{{
    {"hotkey", {"hotkey:", "key:", "快捷键:", "快捷键："}},
    {"open", {"open:", "打开:", "打开："}},
    {"url", {"url:", "网址:", "链接:", "网页:", "网址：", "链接：", "网页："}},
    {"text", {"text:", "文本:", "文本："}},
}};

// Tried in this order, not by position in the text: "a -> b => c" is cut at "=>", giving the label
// "a -> b".
constexpr std::array<std::string_view, 3> kSeparators{"=>", "->", "|"};

constexpr std::u32string_view kItemDividers = U",，;；、";

// The first code points of the text, lower-cased: enough to compare with the prefixes (the
// longest has 7 code points) without lower-casing a text of megabytes for it.
std::string lowered_head(std::string_view text) {
  constexpr size_t kHeadCodePoints = 16;
  size_t code_points = 0;
  size_t end = 0;
  for (; end < text.size(); ++end) {
    const bool starts_code_point = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
    // Continuation bytes (10xxxxxx) are not counted, so the loop stops on the first byte of the
    // seventeenth code point and the cut cannot split a UTF-8 character.
    if (starts_code_point && ++code_points > kHeadCodePoints) break;
  }
  return text::to_lower(text.substr(0, end));
}

// The kind whose prefix the text begins with, compared lower-cased.
std::optional<std::string_view> prefixed_kind(std::string_view text) {
  std::string lowered = lowered_head(text);
  for (const KindPrefixes& entry : kKindPrefixes) {
    for (std::string_view prefix : entry.prefixes) {
      // Every text starts with an empty string, so without the empty check the first unused slot
      // would make any text a hotkey.
      if (!prefix.empty() && std::string_view(lowered).starts_with(prefix)) return entry.kind;
    }
  }
  return std::nullopt;
}

bool is_known_kind(std::string_view kind) {
  for (const KindLabel& entry : ACTION_LABELS) {
    if (entry.kind == kind) return true;
  }
  return false;
}

// The text form of object[key], or of object[fallback] when that is missing, or "".
std::string text_of_member(const Json& object, std::string_view key, std::string_view fallback) {
  const Json* value = find_member(object, key);
  if (is_missing(value)) value = find_member(object, fallback);
  return is_missing(value) ? std::string() : text_form(*value);
}

Json make_action(std::string label, std::string_view kind, std::string value) {
  Json action = Json::object();
  action["label"] = std::move(label);
  action["type"] = std::string(kind);
  action["value"] = std::move(value);
  return action;
}

std::string str(const Json& action, const char* key) {
  return action[key].get<std::string>();
}

bool is_line_boundary(char32_t cp) {
  switch (cp) {
    case U'\n':
    case U'\r':
    case U'\v':
    case U'\f':
    case U'\x1c':
    case U'\x1d':
    case U'\x1e':
    case U'\x85':
    case U'\u2028':
    case U'\u2029':
      return true;
    default:
      return false;
  }
}

// Line contents as code-point ranges [begin, end) of `chars`, and where each line's boundary
// ends (the start of the next line).
struct LineSpan {
  size_t begin, end, next;
};

// Closes a span at each boundary: "a\r\nb" gives {0, 1, 3} and {3, 4, 4}. Adjoining boundaries
// give empty spans, which keeps blank lines.
std::vector<LineSpan> line_spans(const std::u32string& chars) {
  std::vector<LineSpan> spans;
  size_t begin = 0;
  for (size_t i = 0; i < chars.size();) {
    if (!is_line_boundary(chars[i])) {
      ++i;
      continue;
    }
    size_t next = i + 1;
    // CR LF counts as one boundary, otherwise each such line end would add an empty line.
    if (chars[i] == U'\r' && next < chars.size() && chars[next] == U'\n') ++next;
    spans.push_back({begin, i, next});
    begin = i = next;
  }
  if (begin < chars.size()) spans.push_back({begin, chars.size(), chars.size()});
  return spans;
}

bool is_separator_line(std::u32string_view line) {
  return text::trim(line) == U"---";
}

std::string trimmed(std::u32string_view chars) {
  return text::to_utf8(text::trim(chars));
}

std::string replace_line_breaks(std::string value) {
  for (char& c : value) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return value;
}

}  // namespace

std::optional<std::string_view> action_label(std::string_view kind) {
  for (const KindLabel& entry : ACTION_LABELS) {
    if (entry.kind == kind) return entry.label;
  }
  return std::nullopt;
}

std::optional<std::string_view> action_type_by_label(std::string_view label) {
  for (const LabelKind& entry : ACTION_TYPES_BY_LABEL) {
    if (entry.label == label) return entry.kind;
  }
  return std::nullopt;
}

Json parse_item_action(const Json& raw_item) {
  if (raw_item.is_object()) {
    std::string label = text::trim(text_of_member(raw_item, "label", "name"));
    const Json* type = find_member(raw_item, "type");
    std::string kind = is_missing(type) ? "text" : text::to_lower(text::trim(text_form(*type)));
    std::string value = text::trim(text_of_member(raw_item, "value", "text"));
    // "none" is in ACTION_LABELS but is no item type, so it falls back to text like an unknown
    // kind.
    if (!is_known_kind(kind) || kind == "none") kind = "text";
    // The order matters: the label borrows from the value first, then a text value from the label.
    // A text item with the label "a" alone gets the value "a", while a hotkey without a value
    // keeps it empty.
    if (label.empty()) label = value;
    if (value.empty() && kind == "text") value = label;
    return make_action(std::move(label), kind, std::move(value));
  }

  std::string raw = is_missing(raw_item) ? std::string() : text::trim(text_form(raw_item));
  if (raw.empty()) return make_action("", "text", "");

  std::string label = raw;
  std::string spec;
  for (std::string_view separator : kSeparators) {
    size_t pos = raw.find(separator);
    if (pos == std::string::npos) continue;
    std::string left = text::trim(std::string_view(raw).substr(0, pos));
    // With nothing before the separator the whole text serves as label: "=> open:x" keeps "=>
    // open:x" as label and "x" as value.
    label = left.empty() ? raw : left;
    spec = text::trim(std::string_view(raw).substr(pos + separator.size()));
    break;
  }

  if (spec.empty()) {
    // No action after a separator: the whole text is read, the label above is not used.
    if (auto kind = prefixed_kind(raw)) {
      std::string value = action_value_after_colon(raw);
      if (*kind == "text") return make_action(value, *kind, value);
      // A bare "url:" has an empty value, so the raw text is shown instead of an empty label.
      std::string shown = value.empty() ? raw : value;
      return make_action(std::move(shown), *kind, std::move(value));
    }
    std::string_view kind = is_probable_url(raw) ? "url" : "text";
    return make_action(raw, kind, raw);
  }
  if (auto kind = prefixed_kind(spec))
    return make_action(std::move(label), *kind, action_value_after_colon(spec));
  // An action spec without a prefix is text, even when it looks like a web address.
  return make_action(std::move(label), "text", std::move(spec));
}

std::string action_value_after_colon(std::string_view text) {
  size_t ascii = text.find(':');
  size_t wide = text.find("：");
  size_t pos = std::min(ascii, wide);
  if (pos == std::string_view::npos) return {};
  // The full-width colon takes three bytes in UTF-8; skipping one would leave broken bytes at the
  // start of the value.
  size_t width = pos == ascii ? 1 : std::string_view("：").size();
  return text::trim(text.substr(pos + width));
}

bool is_scheme_address(std::string_view text) {
  auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto is_scheme_char = [&](char c) {
    return is_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
  };
  if (text.empty() || !is_letter(text[0])) return false;
  size_t i = 1;
  while (i < text.size() && is_scheme_char(text[i])) ++i;
  if (text.substr(i, 3) != "://") return false;
  std::string_view rest = text.substr(i + 3);
  // The rest is "at least one more character" of any kind but a line feed.
  return !rest.empty() && rest.find('\n') == std::string_view::npos;
}

bool is_probable_url(std::string_view value) {
  std::string s = text::trim(value);
  // The beginning first: a long text that starts like no address is not scanned for spaces.
  if (s.empty() || !(std::string_view(lowered_head(s)).starts_with("www.") || is_scheme_address(s)))
    return false;
  return !text::contains_space(s);
}

std::vector<std::string> split_lines(std::string_view text) {
  std::u32string chars = text::to_u32(text);
  std::vector<std::string> lines;
  for (const LineSpan& span : line_spans(chars)) {
    lines.push_back(text::to_utf8(std::u32string_view(chars).substr(span.begin, span.end - span.begin)));
  }
  return lines;
}

std::vector<std::string> parse_items(std::string_view raw) {
  std::vector<std::string> lines;
  for (const std::string& line : split_lines(raw)) {
    std::string item = text::trim(line);
    if (!item.empty()) lines.push_back(std::move(item));
  }
  // Dividers count only in a lone line: "a,b" gives two items, but with a second line "c" below
  // it, "a,b" stays one item.
  if (lines.size() != 1) return lines;
  std::u32string line = text::to_u32(lines[0]);
  if (line.find_first_of(kItemDividers) == std::u32string::npos) return lines;
  std::vector<std::string> pieces;
  size_t start = 0;
  // When end reaches line.size(), start becomes one more and the loop ends. Empty pieces are
  // dropped, so a line of dividers alone returns an empty list.
  while (start <= line.size()) {
    size_t end = line.find_first_of(kItemDividers, start);
    if (end == std::u32string::npos) end = line.size();
    std::string piece = trimmed(std::u32string_view(line).substr(start, end - start));
    if (!piece.empty()) pieces.push_back(std::move(piece));
    start = end + 1;
  }
  return pieces;
}

std::vector<std::string> parse_item_subtexts(std::string_view raw, std::optional<int> item_count) {
  std::u32string chars = text::trim(text::to_u32(raw));
  if (chars.empty()) return {};
  // A single item owns the whole text, with its line breaks and any "---" lines in it.
  if (item_count == 1) return {text::to_utf8(chars)};
  std::vector<LineSpan> spans = line_spans(chars);
  std::u32string_view all(chars);
  bool has_separator = false;
  for (const LineSpan& span : spans) {
    if (is_separator_line(all.substr(span.begin, span.end - span.begin))) has_separator = true;
  }
  std::vector<std::string> parts;
  if (!has_separator) {
    // Blank lines stay as empty strings, so later sub-texts keep their position: a blank second
    // line gives "a", "", "b".
    for (const LineSpan& span : spans)
      parts.push_back(trimmed(all.substr(span.begin, span.end - span.begin)));
    return parts;
  }
  // Cut the text itself, so line breaks inside a block stay as they were written.
  size_t part_begin = 0;
  for (const LineSpan& span : spans) {
    if (!is_separator_line(all.substr(span.begin, span.end - span.begin))) continue;
    // A block runs from the end of the previous separator line to the start of this one.
    // "a\nb\n---\nc" gives "a\nb" and "c"; trimming removes the line breaks next to the separator.
    parts.push_back(trimmed(all.substr(part_begin, span.begin - part_begin)));
    part_begin = span.end;
  }
  // The rest after the last separator counts even when empty: "a\n---" gives "a" and "".
  parts.push_back(trimmed(all.substr(part_begin)));
  return parts;
}

Json make_item_from_editor(std::string_view label, std::string_view subtext) {
  std::string name = text::trim(label);
  std::string sub = text::trim(subtext);
  if (sub.empty()) return Json(name);
  if (auto kind = prefixed_kind(sub))
    return make_action(std::move(name), *kind, action_value_after_colon(sub));
  return make_action(std::move(name), "text", std::move(sub));
}

std::string item_subtext_for_editor(const Json& item) {
  Json action = parse_item_action(item);
  std::string kind = str(action, "type");
  std::string label = text::trim(str(action, "label"));
  std::string value = text::trim(str(action, "value"));
  if (kind != "text") return kind + ":" + value;
  return value.empty() || value == label ? std::string() : value;
}

std::string item_to_line_editor_text(const Json& item) {
  Json action = parse_item_action(item);
  std::string kind = str(action, "type");
  // A CR or LF left in the value would make split_lines cut the item in two.
  std::string value = replace_line_breaks(text::trim(str(action, "value")));
  std::string label = str(action, "label");
  if (label.empty()) label = str(action, "value");
  label = text::trim(label);
  if (label.empty()) return value;
  if (kind != "text") return label + " => " + kind + ":" + value;
  // The explicit "text:" protects a value that begins like another kind: "a => text:url:x" reads
  // back as the text "url:x", where "a => url:x" would be a url action.
  if (!value.empty() && value != label) return label + " => text:" + value;
  return label;
}

}  // namespace config
