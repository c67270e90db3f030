/*
 * Pins down how item texts and JSON objects become actions made of a label, a type and a value,
 * and how actions are written back as editor text. Tables of rows state the reading rules, with
 * expected objects built by `action`. The two round-trip tests at the end send random items from
 * `ItemGenerator` through a writer and back through `parse_item_action`. They skip items whose
 * written form is ambiguous, so a change to a writer or to the parser may also move those skip
 * conditions.
 */
#include "config/items.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using config::parse_item_action;

Json action(const std::string& label, const std::string& type, const std::string& value) {
  return Json{{"label", label}, {"type", type}, {"value", value}};
}

struct ActionRow {
  const char* name;
  Json raw;
  Json expected;
};

// EXPECT rather than ASSERT lets the remaining rows run after one fails; the row name in the
// message tells them apart.
void expect_actions(const std::vector<ActionRow>& rows) {
  for (const ActionRow& r : rows) {
    Json got = parse_item_action(r.raw);
    EXPECT_EQ(got, r.expected) << r.name << ": " << got.dump();
    // Exactly label, type, value in this order.
    std::vector<std::string> keys;
    for (const auto& [key, _] : got.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"label", "type", "value"})) << r.name;
  }
}

// The loop reads both tables with one index, so they must list the kinds in the same order. The
// size check is an ASSERT because the lines after it index into the table.
TEST(ActionLabels, KindsAndLabelsBothWays) {
  ASSERT_EQ(config::ACTION_LABELS.size(), 5u);
  EXPECT_EQ(config::ACTION_LABELS[0].kind, "none");
  EXPECT_EQ(config::action_label("none"), "无");
  EXPECT_EQ(config::action_label("text"), "输入文字");
  EXPECT_EQ(config::action_label("hotkey"), "发送快捷键");
  EXPECT_EQ(config::action_label("open"), "打开应用/文件夹");
  EXPECT_EQ(config::action_label("url"), "打开网址");
  EXPECT_EQ(config::action_label("other"), std::nullopt);
  for (size_t i = 0; i < config::ACTION_LABELS.size(); ++i) {
    EXPECT_EQ(config::ACTION_TYPES_BY_LABEL[i].label, config::ACTION_LABELS[i].label);
    EXPECT_EQ(config::action_type_by_label(config::ACTION_LABELS[i].label), config::ACTION_LABELS[i].kind);
  }
}

// The rows fix an order of choices. "=>" wins over "->" wherever it stands, so "x->y=>z" is cut
// into "x->y" and "z". The prefix ends at the first colon, which keeps the one in "C:\Windows".
// With nothing on one side of the separator the whole text stays the label. A bare address becomes
// a url, but behind a separator it is text unless a prefix says otherwise.
TEST(ParseItemAction, ItemLinesWithSeparatorsAndPrefixes) {
  expect_actions({
      {"hotkey_line", "复制 => hotkey:ctrl+c", action("复制", "hotkey", "ctrl+c")},
      {"arrow_fullwidth_colon", "复制 -> 快捷键：ctrl+c", action("复制", "hotkey", "ctrl+c")},
      {"open_keeps_drive_colon", "记事本 | 打开：C:\\Windows\\notepad.exe",
       action("记事本", "open", "C:\\Windows\\notepad.exe")},
      {"url_keeps_scheme", "官网 => 网址：https://example.com/a",
       action("官网", "url", "https://example.com/a")},
      {"prefix_any_case", "x => HotKey:alt+f4", action("x", "hotkey", "alt+f4")},
      {"key_prefix", "x => key:f5", action("x", "hotkey", "f5")},
      {"text_prefix", "问候 => 文本：你好", action("问候", "text", "你好")},
      {"no_label_hotkey", "hotkey:ctrl+c", action("ctrl+c", "hotkey", "ctrl+c")},
      {"no_label_empty_url", "url:", action("url:", "url", "")},
      {"no_label_empty_text", "text:", action("", "text", "")},
      {"fullwidth_colon_after_english_is_no_prefix", "hotkey：ctrl+c",
       action("hotkey：ctrl+c", "text", "hotkey：ctrl+c")},
      {"arrow_precedence_over_position", "x->y=>z", action("x->y", "text", "z")},
      {"arrow_before_bar", "A -> B | C", action("A", "text", "B | C")},
      {"nothing_before_separator", "=> hotkey:ctrl+c", action("=> hotkey:ctrl+c", "hotkey", "ctrl+c")},
      {"nothing_after_separator", "abc =>", action("abc =>", "text", "abc =>")},
      {"address_after_separator_is_text", "站点 => https://example.com",
       action("站点", "text", "https://example.com")},
      {"address_alone_is_url", "https://example.com",
       action("https://example.com", "url", "https://example.com")},
      {"web_prefix_any_case", "WwW.example.com", action("WwW.example.com", "url", "WwW.example.com")},
      {"web_prefix_with_space_is_text", "www.example .com",
       action("www.example .com", "text", "www.example .com")},
      {"trimmed", "  hello\u3000", action("hello", "text", "hello")},
  });
}

// Null, 0 and false count as empty, so 0 doesn't become the text "0", while 123 gives "123" and
// true gives "True" with a capital.
TEST(ParseItemAction, OtherValuesReadThroughTheirTextForm) {
  expect_actions({
      {"number", 123, action("123", "text", "123")},
      {"true", true, action("True", "text", "True")},
      {"null", nullptr, action("", "text", "")},
      {"zero", 0, action("", "text", "")},
      {"empty_string", "", action("", "text", "")},
      {"false", false, action("", "text", "")},
  });
}

// Whether a label is missing is decided before trimming: 0 counts as missing and gives way to
// `name`, but "   " counts as given. It is then trimmed to nothing and takes the value "v", not
// the name "N". A text item also fills an empty value from its label. Prefixes inside an object's
// value are left alone.
TEST(ParseItemAction, ObjectFormWithFallbacks) {
  expect_actions({
      {"name_and_text", Json{{"name", "N"}, {"text", "T"}}, action("N", "text", "T")},
      {"type_none_is_text", Json{{"label", "a"}, {"type", "NONE"}, {"value", "b"}}, action("a", "text", "b")},
      {"unknown_type_is_text", Json{{"label", "a"}, {"type", "macro"}}, action("a", "text", "a")},
      {"type_case_and_space", Json{{"type", "Hotkey "}, {"value", " ctrl+x "}},
       action("ctrl+x", "hotkey", "ctrl+x")},
      {"only_url_type", Json{{"type", "url"}}, action("", "url", "")},
      {"blank_label_is_not_missing", Json{{"label", "   "}, {"name", "N"}, {"value", "v"}},
       action("v", "text", "v")},
      {"zero_label_is_missing", Json{{"label", 0}, {"name", "N"}}, action("N", "text", "N")},
      {"value_fills_label", Json{{"type", "open"}, {"value", "C:\\a"}}, action("C:\\a", "open", "C:\\a")},
      {"label_fills_text_value", Json{{"label", "A"}, {"value", ""}}, action("A", "text", "A")},
      {"numbers_as_text", Json{{"label", 5}, {"value", 1.5}}, action("5", "text", "1.5")},
      {"object_value_not_read_as_line", Json{{"label", "x"}, {"value", "hotkey:ctrl+c"}},
       action("x", "text", "hotkey:ctrl+c")},
      {"empty_object", Json::object(), action("", "text", "")},
  });
}

// Later colons of either kind belong to the value. A text without a colon and one with only spaces
// after it give the same empty result.
TEST(ActionValueAfterColon, FirstColonOfEitherKind) {
  EXPECT_EQ(config::action_value_after_colon("打开：C:\\x"), "C:\\x");
  EXPECT_EQ(config::action_value_after_colon("url: https://a：b"), "https://a：b");
  EXPECT_EQ(config::action_value_after_colon("no colon"), "");
  EXPECT_EQ(config::action_value_after_colon("a:  "), "");
}

TEST(IsProbableUrl, SchemeAddressOrWebPrefix) {
  struct Row {
    const char* name;
    std::string in;
    bool out;
  };
  for (const Row& r : std::vector<Row>{{"https", "https://example.com", true},
                                       {"scheme_chars", "git+ssh.v-2://host", true},
                                       {"custom_scheme", "mailto-x://a", true},
                                       {"nothing_after_slashes", "https://", false},
                                       {"scheme_starts_with_digit", "1http://a", false},
                                       {"no_scheme", "://a", false},
                                       {"single_slash", "http:/a", false},
                                       {"web_prefix_upper", "WWW.a", true},
                                       {"web_prefix_alone", "www.", true},
                                       {"spaces_around", "  www.a.b  ", true},
                                       {"inner_space", "https://a b", false},
                                       {"inner_ideographic_space", "www.a\u3000b", false},
                                       {"plain_word", "example.com", false},
                                       {"empty", "", false}}) {
    EXPECT_EQ(config::is_probable_url(r.in), r.out) << r.name;
  }
}

// A hex escape swallows all hex digits after it, so the character after \x1c must not be 0-9 or
// a-f; g ends it. "\r\n" is one boundary, and a break at the very end adds no line.
TEST(SplitLines, EveryLineBoundaryAndNoEmptyLastLine) {
  EXPECT_EQ(config::split_lines("a\r\nb\rc\nd\ve\ff\x1cg\u0085h\u2028i\u2029j\n"),
            (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}));
  EXPECT_EQ(config::split_lines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(config::split_lines(""), std::vector<std::string>{});
  EXPECT_EQ(config::split_lines("\x1f"), std::vector<std::string>{"\x1f"});
}

// Only lines with text in them count. "\n\n x,y \n" is therefore one line and is cut into x and y,
// while "a;b\nc" has two and keeps "a;b" whole.
TEST(ParseItems, OneLineIsCutAtDividersManyLinesAreNot) {
  struct Row {
    const char* name;
    std::string in;
    std::vector<std::string> out;
  };
  for (const Row& r : std::vector<Row>{{"mixed_commas", "a,b，c", {"a", "b", "c"}},
                                       {"all_dividers", "a;b；c、d", {"a", "b", "c", "d"}},
                                       {"several_lines_keep_commas", "a;b\nc", {"a;b", "c"}},
                                       {"empty_pieces_dropped", "a , , b", {"a", "b"}},
                                       {"blank_lines_dropped", "\n  a \n\n\u3000\nb\n", {"a", "b"}},
                                       {"one_line_after_blank_lines", "\n\n x,y \n", {"x", "y"}},
                                       {"empty", "", {}}}) {
    EXPECT_EQ(config::parse_items(r.in), r.out) << r.name;
  }
}

// A line that is exactly three hyphens once trimmed switches from one subtext per line to blocks
// between separators, which keep their inner line breaks. A count of 1 turns cutting off
// altogether. A count of 2 doesn't cap the result: "a\n---\nb\n---" still gives three subtexts,
// the last one empty.
TEST(ParseItemSubtexts, SeparatorLinesOrOnePerLine) {
  struct Row {
    const char* name;
    std::string in;
    std::optional<int> count;
    std::vector<std::string> out;
  };
  for (const Row& r : std::vector<Row>{
           {"separator", "a\n---\nb", std::nullopt, {"a", "b"}},
           {"one_item_takes_all", "a\n---\nb", 1, {"a\n---\nb"}},
           {"four_hyphens_no_separator", "a\n----\nb", std::nullopt, {"a", "----", "b"}},
           {"empty_line_is_empty_subtext", "a\n\nb", std::nullopt, {"a", "", "b"}},
           {"ending_separator", "a\n---\nb\n---", 2, {"a", "b", ""}},
           {"leading_separator", "---\na", std::nullopt, {"", "a"}},
           {"two_separators", "a\n---\n  ---  \nb", std::nullopt, {"a", "", "b"}},
           {"block_keeps_inner_lines", "l1\r\nl2\r\n---\r\nb", std::nullopt, {"l1\r\nl2", "b"}},
           {"separator_with_blank_neighbours", "a\n\n --- \n\nb", std::nullopt, {"a", "b"}},
           {"dash_inside_line", "a --- b\nc", std::nullopt, {"a --- b", "c"}},
           {"empty", "  \n ", std::nullopt, {}},
       }) {
    EXPECT_EQ(config::parse_item_subtexts(r.in, r.count), r.out) << r.name;
  }
}

// An empty subtext gives a bare string, the others an object. Only one prefix is taken off, so
// "text:hotkey:x" stores the text "hotkey:x".
TEST(MakeItemFromEditor, PlainLabelOrObject) {
  EXPECT_EQ(config::make_item_from_editor(" 复制 ", ""), Json("复制"));
  EXPECT_EQ(config::make_item_from_editor("复制", "快捷键：ctrl+c"), action("复制", "hotkey", "ctrl+c"));
  EXPECT_EQ(config::make_item_from_editor("问候", "  你好  "), action("问候", "text", "你好"));
  EXPECT_EQ(config::make_item_from_editor("", "open: C:\\a"), action("", "open", "C:\\a"));
  EXPECT_EQ(config::make_item_from_editor("站", "URL:www.a.b"), action("站", "url", "www.a.b"));
  EXPECT_EQ(config::make_item_from_editor("说", "text:hotkey:x"), action("说", "text", "hotkey:x"));
  // An empty label takes the value when read back.
  EXPECT_EQ(parse_item_action(config::make_item_from_editor("", "open:C:\\a")),
            action("C:\\a", "open", "C:\\a"));
}

// Text goes out without a prefix, and only if it differs from the label. An empty url still gives
// "url:", since an empty subtext would lose the kind.
TEST(ItemSubtextForEditor, KindPrefixOrDifferingText) {
  EXPECT_EQ(config::item_subtext_for_editor(action("A", "text", "A")), "");
  EXPECT_EQ(config::item_subtext_for_editor("plain"), "");
  EXPECT_EQ(config::item_subtext_for_editor(action("A", "text", "B")), "B");
  EXPECT_EQ(config::item_subtext_for_editor(Json{{"type", "url"}}), "url:");
  EXPECT_EQ(config::item_subtext_for_editor("复制 => 快捷键：ctrl+c"), "hotkey:ctrl+c");
  EXPECT_EQ(config::item_subtext_for_editor(action("n", "open", "C:\\x")), "open:C:\\x");
}

// The item is read as an action first, so a missing label is already filled from the value. Each
// break character becomes one space, hence two for "\r\n".
TEST(ItemToLineEditorText, LineForms) {
  EXPECT_EQ(config::item_to_line_editor_text(action("A", "text", "a\r\nb")), "A => text:a  b");
  EXPECT_EQ(config::item_to_line_editor_text(action("", "hotkey", "")), "");
  EXPECT_EQ(config::item_to_line_editor_text(action("复制", "hotkey", "ctrl+c")), "复制 => hotkey:ctrl+c");
  EXPECT_EQ(config::item_to_line_editor_text(action("n", "open", "C:\\x")), "n => open:C:\\x");
  EXPECT_EQ(config::item_to_line_editor_text("https://a.b"), "https://a.b => url:https://a.b");
  EXPECT_EQ(config::item_to_line_editor_text(action("A", "text", "A")), "A");
  EXPECT_EQ(config::item_to_line_editor_text(Json{{"type", "open"}, {"value", "C:\\y"}}),
            "C:\\y => open:C:\\y");
  EXPECT_EQ(config::item_to_line_editor_text("text:"), "");
}

// Random items over an alphabet full of separators, prefixes, colons and spaces.
class ItemGenerator {
 public:
  // A seed fixes the engine's numbers, but how a distribution uses them is up to the standard
  // library, so the same seed can give other items on another platform.
  explicit ItemGenerator(unsigned seed) : rng_(seed) {}

  // Zero to five parts are joined with nothing between them, so empty texts occur too, and
  // "hotkey:" next to "Ctrl+C" forms a real hotkey line.
  std::string piece() {
    static const std::vector<std::string> parts{
        "a",        "复制",  " ",    "=>",     "->",    "|",     ":",    "：",       "hotkey:",
        "快捷键：", "open:", "url:", "网址：", "text:", "文本:", "www.", "https://", "x.y",
        "\u3000",   "\n",    "\r\n", "Ctrl+C", ",",     "---",   "KEY:", "b"};
    std::string s;
    int n = std::uniform_int_distribution<int>(0, 5)(rng_);
    for (int i = 0; i < n; ++i) s += parts[std::uniform_int_distribution<size_t>(0, parts.size() - 1)(rng_)];
    return s;
  }

  Json item() {
    // The draw below uses the fixed range 0 to 6 for these seven entries; a kind added here isn't
    // drawn until that bound grows.
    static const std::vector<std::string> kinds{"text", "hotkey", "open", "url", "none", "HOTKEY", "other"};
    switch (std::uniform_int_distribution<int>(0, 2)(rng_)) {
      case 0:
        return piece();
      case 1:
        return Json{{"label", piece()},
                    {"type", kinds[std::uniform_int_distribution<size_t>(0, 6)(rng_)]},
                    {"value", piece()}};
      default:
        return config::make_item_from_editor(piece(), piece());
    }
  }

 private:
  std::mt19937 rng_;
};

// Whether a trimmed text without "=>" begins with a kind prefix: behind a separator it then
// reads as something other than itself as text.
bool begins_with_kind_prefix(const std::string& text) {
  // Asking the parser avoids a second list of prefixes. "open:a" behind "x => " gives the type
  // open, and "text:a" gives the value "a", so both differ from the plain reading and return true.
  return config::parse_item_action("x => " + text) != action("x", "text", text);
}

TEST(ItemLineRoundTrip, LineReadsBackAsTheSameActionWithinTheStatedConditions) {
  ItemGenerator gen(20240611);
  int checked = 0;
  for (int i = 0; i < 4000; ++i) {
    Json item = gen.item();
    Json action = parse_item_action(item);
    std::string label = action["label"], value = action["value"], kind = action["type"];
    // The Part's conditions: no line break in the value, no "=>" in the label; an empty action
    // is written as the empty line, which reads as an empty text item.
    if (value.find_first_of("\r\n") != std::string::npos || label.find("=>") != std::string::npos ||
        label.empty())
      continue;
    std::string line = config::item_to_line_editor_text(item);
    bool label_alone = kind == "text" && (value.empty() || value == label);
    // The label isn't empty at this point, so an empty value is skipped: label A with value ""
    // would be written as "A" and read back with the value A.
    if (label_alone) {
      // Written as the label alone, it comes back as the plain string of its label.
      if (value != label) continue;
      bool plain = label.find("=>") == std::string::npos && label.find("->") == std::string::npos &&
                   label.find('|') == std::string::npos && !begins_with_kind_prefix(label) &&
                   !config::is_probable_url(label);
      if (!plain) continue;
    }
    ++checked;
    EXPECT_EQ(parse_item_action(line), action) << "item " << item.dump() << " line " << line;
  }
  // Without this floor the test could pass even if the conditions above skipped nearly every item.
  EXPECT_GT(checked, 1000);
}

TEST(SubtextRoundTrip, SubtextAndLabelGiveTheSameActionExceptTheStatedCases) {
  ItemGenerator gen(7);
  for (int i = 0; i < 4000; ++i) {
    Json item = gen.item();
    Json action = parse_item_action(item);
    std::string label = action["label"], value = action["value"], kind = action["type"];
    // If value and label are equal, the subtext is empty and the item becomes a bare string, which
    // is read as a line again, so "a | b" would split. A value like "hotkey:x" is written without
    // "text:" and would come back as a hotkey.
    if (kind == "text" && (value == label || begins_with_kind_prefix(value))) continue;
    Json back = config::make_item_from_editor(label, config::item_subtext_for_editor(item));
    EXPECT_EQ(parse_item_action(back), action) << "item " << item.dump();
  }
}

}  // namespace
