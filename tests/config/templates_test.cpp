/*
 * Checks the way a configuration becomes a template document and a template document becomes
 * rings, center segments and appearance again. Export copies rings and segments as they are and
 * normalises only the appearance; the strict checks sit on the import side, which reports the
 * problems tested here as a `ValidationError`. The helpers `ring` and `document` build a valid
 * template, so a row that swaps in one bad part can expect one exact message. Import also counts
 * hotkey, open and url actions, and the totals are tested along with the items.
 */
#include "config/templates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/errors.h"
#include "config/items.h"
#include "overlay/appearance.h"

namespace {

using config::normalize_library_appearance_template;

// The fixed name turns up in the expected messages of the tests below, so changing it here means
// changing them too.
Json ring(const Json& items) {
  return Json{{"name", "景别"}, {"shortcut", "1"}, {"items", items}};
}

// Rings as a vector: a braced single Json would be taken as a copy, not as a one-ring array.
Json document(const std::vector<Json>& rings) {
  return Json{{"format", "revivov-template"}, {"rings", Json(rings)}};
}

// The marker text makes an import that wrongly succeeds show up as a plain mismatch. Exceptions of
// other types aren't caught and fail the calling test.
std::string import_error(const Json& payload) {
  try {
    normalize_library_appearance_template(payload);
  } catch (const ValidationError& e) {
    return e.what();
  }
  return "<no error>";
}

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, _] : object.items()) keys.push_back(key);
  return keys;
}

// The ring item {"name": "n"} comes out unchanged, which shows that export doesn't rewrite items
// into label, type and value. Settings such as "hotkey" stay out of the document.
TEST(TemplateExport, CopiesRingsAndSegmentsAndNormalisesAppearance) {
  Json rings = Json::array({Json{{"name", "A"}, {"shortcut", "1"}, {"items", {"x", Json{{"name", "n"}}}}}});
  Json config{{"rings", rings},
              {"center_segments", {"c => url:www.a.b"}},
              {"appearance", {{"ring_gap", 3}, {"unknown", 1}}},
              {"hotkey", "ctrl+alt+space"}};
  Json doc = config::build_library_appearance_template(config);
  EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"format", "format_version", "created_with", "rings",
                                                    "center_segments", "appearance"}));
  EXPECT_EQ(doc["format"], "revivov-template");
  EXPECT_EQ(doc["format_version"], 1);
  EXPECT_EQ(doc["created_with"], "1.0.1");
  EXPECT_EQ(doc["rings"], rings);
  EXPECT_EQ(doc["center_segments"], Json::array({"c => url:www.a.b"}));
  EXPECT_EQ(doc["appearance"], overlay::normalize_appearance(config["appearance"]));
  EXPECT_FALSE(doc["appearance"].contains("unknown"));
}

// Export doesn't throw on an empty configuration, so a successful export is no proof that the
// result can be imported.
TEST(TemplateExport, WithoutRingsGivesEmptyRingsWhichImportRefuses) {
  Json doc = config::build_library_appearance_template(Json::object());
  EXPECT_EQ(doc["rings"], Json::array());
  EXPECT_EQ(doc["center_segments"], Json::array());
  EXPECT_EQ(doc["appearance"], overlay::normalize_appearance(Json::object()));
  EXPECT_EQ(import_error(doc), "模板里没有可用的环层");
}

// Most payloads break one rule, and "marker_before_rings" breaks two to fix the order: {"format":
// "x"} also lacks rings, yet the marker is reported. A null marker is refused, unlike an absent
// one. Ring positions count from 1. A ring without a name is called 环1 in messages, while a blank
// name is trimmed and shows as empty quotes.
TEST(TemplateImport, DocumentRulesInOrder) {
  Json one_ring = Json::array({ring({"a"})});
  struct Row {
    const char* name;
    Json payload;
    std::string message;
  };
  for (const Row& r : std::vector<Row>{
           {"array", Json::array({1}), "模板内容必须是 JSON 对象"},
           {"string", "revivov-template", "模板内容必须是 JSON 对象"},
           {"null", nullptr, "模板内容必须是 JSON 对象"},
           {"marker_other_case",
            {{"format", "Revivov-Template"}, {"rings", one_ring}},
            "这不是 Revivov 词库模板"},
           {"marker_null", {{"format", nullptr}, {"rings", one_ring}}, "这不是 Revivov 词库模板"},
           {"marker_number", {{"format", 1}, {"rings", one_ring}}, "这不是 Revivov 词库模板"},
           {"marker_array", {{"format", Json::array()}, {"rings", one_ring}}, "这不是 Revivov 词库模板"},
           {"marker_before_rings", {{"format", "x"}}, "这不是 Revivov 词库模板"},
           {"rings_absent", Json::object(), "模板里没有可用的环层"},
           {"rings_null", {{"rings", nullptr}}, "模板里没有可用的环层"},
           {"rings_object", {{"rings", {{"a", 1}}}}, "模板里没有可用的环层"},
           {"rings_string", {{"rings", "x"}}, "模板里没有可用的环层"},
           {"rings_empty", {{"rings", Json::array()}}, "模板里没有可用的环层"},
           {"second_ring_string", document({ring({"a"}), "环"}), "第 2 个环层格式不正确"},
           {"blank_shortcut", document({Json{{"shortcut", "  "}, {"items", {"a"}}}}),
            "环层“环1”的切换键 触发键不能为空，当前内容：（空）"},
           {"bad_shortcut", document({Json{{"shortcut", "ctrl+alt"}, {"items", {"a"}}}}),
            "环层“环1”的切换键 快捷键需要一个主按键，例如 ctrl+alt+space，当前内容：“ctrl+alt”"},
           {"ring_without_items", document({Json{{"name", "景别"}}}), "环层“景别”的词条格式不正确"},
           {"ring_items_empty", document({ring(Json::array())}), "环层“景别”至少需要一个词条"},
           {"blank_name_context", document({Json{{"name", "  "}, {"items", Json::array()}}}),
            "环层“”至少需要一个词条"},
           {"segments_string", {{"rings", one_ring}, {"center_segments", "a"}}, "中心分区格式不正确"},
           {"segments_object", {{"rings", one_ring}, {"center_segments", {{"a", 1}}}}, "中心分区格式不正确"},
           {"segment_empty_string",
            {{"rings", one_ring}, {"center_segments", {""}}},
            "中心分区第 1 个词条缺少显示标题"},
       }) {
    EXPECT_EQ(import_error(r.payload), r.message) << r.name;
  }
}

// A missing title or path is reported with the ring's name and the item's position, so {"a", ""}
// names item 2. The hotkey and url messages carry neither, and the expected texts must match that
// exactly.
TEST(TemplateImport, ItemRulesWithContextAndPosition) {
  struct Row {
    const char* name;
    Json items;
    std::string message;
  };
  for (const Row& r : std::vector<Row>{
           {"empty_string", {"a", ""}, "环层“景别”第 2 个词条缺少显示标题"},
           {"null", {nullptr}, "环层“景别”第 1 个词条缺少显示标题"},
           {"blank_open_path",
            {Json{{"label", "记事本"}, {"type", "open"}, {"value", "  "}}},
            "环层“景别”第 1 个快捷启动缺少路径"},
           {"blank_hotkey", {Json{{"label", "k"}, {"type", "hotkey"}, {"value", ""}}}, "触发键不能为空"},
           {"bad_hotkey", {"k => hotkey:ctrl+nosuch"}, "不认识的按键：nosuch"},
           {"bad_url", {"站 => url:abc"}, "网址需要类似 https://example.com 或 www.example.com"},
           {"url_with_space",
            {Json{{"label", "站"}, {"type", "url"}, {"value", "a .b"}}},
            "网址中不能包含空格"},
       }) {
    EXPECT_EQ(import_error(document({ring(r.items)})), r.message) << r.name;
  }
}

// Version 2 and unknown keys don't stop the import; the extra keys are dropped. Name and shortcut
// follow the falsy rule: 0 counts as missing, so the third ring becomes 环3 with key "3", while 7
// becomes "7" and a blank name stays empty. The fourth ring's own 3 then repeats the third ring's
// key, and import lets both stand.
TEST(TemplateImport, RingsComeBackWithExactlyNameShortcutItems) {
  Json payload{{"format", "  revivov-template "},
               {"format_version", 2},
               {"created_with", "9"},
               {"extra", true},
               {"rings",
                {Json{{"name", "A"}, {"shortcut", "Ctrl+Alt+K"}, {"items", {"a"}}, {"color", "red"}},
                 Json{{"items", {"b"}}}, Json{{"name", 0}, {"shortcut", 0}, {"items", {"c"}}},
                 Json{{"name", 7}, {"shortcut", 3}, {"items", {"d"}}},
                 Json{{"name", "  "}, {"shortcut", "右键"}, {"items", {"e"}}}}}};
  config::TemplateImport result = normalize_library_appearance_template(payload);
  EXPECT_EQ(keys_of(result.imported), (std::vector<std::string>{"rings", "center_segments", "appearance"}));
  const Json& rings = result.imported["rings"];
  // This has to stop the test, because indexing a const Json array past its end is undefined
  // behaviour, not an exception.
  ASSERT_EQ(rings.size(), 5u);
  for (const Json& r : rings) EXPECT_EQ(keys_of(r), (std::vector<std::string>{"name", "shortcut", "items"}));
  EXPECT_EQ(rings[0]["shortcut"], "Ctrl+Alt+K");
  EXPECT_EQ(rings[1]["name"], "环2");
  EXPECT_EQ(rings[1]["shortcut"], "2");
  EXPECT_EQ(rings[2]["name"], "环3");
  EXPECT_EQ(rings[2]["shortcut"], "3");
  EXPECT_EQ(rings[3]["name"], "7");
  EXPECT_EQ(rings[3]["shortcut"], "3");
  EXPECT_EQ(rings[4]["name"], "");
  EXPECT_EQ(rings[4]["shortcut"], "右键");
  EXPECT_EQ(result.imported["center_segments"], Json::array());
  EXPECT_EQ(result.imported["appearance"], overlay::normalize_appearance(Json::object()));
}

TEST(TemplateImport, MarkerAbsentOrBlankPasses) {
  Json rings = Json::array({ring({"a"})});
  for (const Json& payload : {Json{{"rings", rings}}, Json{{"format", ""}, {"rings", rings}},
                              Json{{"format", "   "}, {"rings", rings}}}) {
    EXPECT_NO_THROW(normalize_library_appearance_template(payload)) << payload.dump();
  }
}

TEST(TemplateImport, ItemsStoredAsPlainStringsOrObjects) {
  Json items{Json{{"label", "A"}, {"type", "text"}, {"value", "A"}},
             Json{{"label", "A"}, {"value", ""}},
             Json{{"label", "A"}, {"value", "B"}, {"note", 1}},
             Json{{"label", " A "}, {"value", "  B  "}},
             "复制 => hotkey:Ctrl+C",
             Json{{"label", "站"}, {"type", "URL"}, {"value", "www.a.b"}},
             Json{{"label", "记事本"}, {"type", "open"}, {"value", " C:\\x "}},
             Json{{"name", "N"}, {"type", "none"}, {"text", "T"}},
             42};
  Json expected{"A",
                "A",
                Json{{"label", "A"}, {"type", "text"}, {"value", "B"}},
                Json{{"label", "A"}, {"type", "text"}, {"value", "B"}},
                Json{{"label", "复制"}, {"type", "hotkey"}, {"value", "Ctrl+C"}},
                Json{{"label", "站"}, {"type", "url"}, {"value", "https://www.a.b"}},
                Json{{"label", "记事本"}, {"type", "open"}, {"value", "C:\\x"}},
                Json{{"label", "N"}, {"type", "text"}, {"value", "T"}},
                "42"};
  config::TemplateItems result = config::normalize_template_items(items, "中心分区");
  EXPECT_EQ(result.items, expected);
  // The inner parentheses are needed: the macro would otherwise split its arguments at the commas
  // inside the braces.
  EXPECT_EQ(result.action_counts, (Json{{"hotkey", 1}, {"open", 1}, {"url", 1}}));
}

// A text item whose label reads as an action keeps its object form, so that it comes back as
// the text item that was counted, not as an action.
TEST(TemplateImport, TextItemWhoseLabelReadsAsActionKeepsObjectForm) {
  // Each of these, stored as a bare string, would be read differently: "a | b" would split, and
  // "文本：x" would stay text but lose its prefix from the value.
  for (std::string label : {"x => url:https://a.b", "hotkey:alt+f4", "https://a.b", "a | b", "文本：x"}) {
    Json items = Json::array({Json{{"label", label}, {"type", "text"}, {"value", label}}});
    config::TemplateItems result = config::normalize_template_items(items, "中心分区");
    EXPECT_EQ(result.items[0], (Json{{"label", label}, {"type", "text"}, {"value", label}})) << label;
    EXPECT_EQ(result.action_counts, (Json{{"hotkey", 0}, {"open", 0}, {"url", 0}})) << label;
    EXPECT_EQ(config::parse_item_action(result.items[0])["type"], "text") << label;
  }
}

// One hotkey from each ring makes 2, and the url comes from the segments. Plain text isn't
// counted, and a kind that doesn't occur is still listed with 0.
TEST(TemplateImport, TotalsCountActionsOfAllRingsAndSegments) {
  Json payload{{"rings", {ring({"k => hotkey:ctrl+c", "a"}), ring({"hotkey:f5"})}},
               {"center_segments", {"站 => 网址：https://a.b", "b"}}};
  config::TemplateImport result = normalize_library_appearance_template(payload);
  EXPECT_EQ(result.totals, (Json{{"hotkey", 2}, {"open", 0}, {"url", 1}}));
  EXPECT_EQ(keys_of(result.totals), (std::vector<std::string>{"hotkey", "open", "url"}));

  Json text_only = normalize_library_appearance_template(document({ring({"a", "b"})})).totals;
  EXPECT_EQ(text_only, (Json{{"hotkey", 0}, {"open", 0}, {"url", 0}}));
}

TEST(TemplateImport, MissingSegmentsAndOddAppearanceGiveDefaults) {
  Json defaults = overlay::normalize_appearance(Json::object());
  // An empty object passes as no segments, whereas {"a": 1} is refused in `DocumentRulesInOrder`.
  for (const Json& segments : {Json(nullptr), Json::object(), Json::array()}) {
    Json payload{{"rings", {ring({"a"})}}, {"center_segments", segments}, {"appearance", "dark"}};
    config::TemplateImport result = normalize_library_appearance_template(payload);
    EXPECT_EQ(result.imported["center_segments"], Json::array()) << segments.dump();
    EXPECT_EQ(result.imported["appearance"], defaults);
  }
  Json payload{{"rings", {ring({"a"})}}, {"appearance", {{"ring_gap", 5}, {"theme", "x"}}}};
  Json appearance = normalize_library_appearance_template(payload).imported["appearance"];
  EXPECT_EQ(appearance["ring_gap"], 5);
  EXPECT_FALSE(appearance.contains("theme"));
}

TEST(TemplateImport, LeavesThePayloadUnchanged) {
  Json payload{{"rings", {ring({"  a  ", "站 => url:www.a.b"})}}, {"center_segments", {"x"}}};
  Json before = payload;
  normalize_library_appearance_template(payload);
  EXPECT_EQ(payload, before);
}

// Going through the file text and `Json::parse` covers the written form too, not just the document
// in memory. The items return as objects instead of lines, and the url has gained its scheme, so
// it is the action that is kept, not the spelling.
TEST(TemplateRoundTrip, ExportedConfigurationImportsToTheSameActions) {
  Json config{
      {"rings", {Json{{"name", "常用"}, {"shortcut", "1"}, {"items", {"你好", "复制 => hotkey:ctrl+c"}}}}},
      {"center_segments", {"官网 => url:www.a.b"}},
      {"appearance", {{"ring_gap", 4}}}};
  Json text = Json::parse(config::template_file_text(config::build_library_appearance_template(config)));
  config::TemplateImport result = normalize_library_appearance_template(text);
  EXPECT_EQ(result.imported["rings"][0]["items"],
            (Json{"你好", Json{{"label", "复制"}, {"type", "hotkey"}, {"value", "ctrl+c"}}}));
  EXPECT_EQ(result.imported["center_segments"][0]["value"], "https://www.a.b");
  EXPECT_EQ(result.imported["appearance"]["ring_gap"], 4);
}

// Default keys are the ring numbers up to 9 and empty after that. The tenth ring may carry "10",
// its own number, and gets an empty key for it. The same "10" on the third ring is refused as an
// unknown key, as is "12" on the eleventh. An index of 99 matches no ring, so no key is set.
TEST(TemplateImport, RingsPastTheNinthHaveNoNumberKey_UnlessTheTemplateGivesThemAKey) {
  // Eleven rings named a, b, c …; `shortcut` set on one of them when given.
  const auto rings = [](size_t with_key, const Json& key) {
    std::vector<Json> list;
    for (size_t i = 0; i < 11; ++i) {
      Json r{{"name", std::string(1, static_cast<char>('a' + i))}, {"items", {"x"}}};
      if (i == with_key) r["shortcut"] = key;
      list.push_back(r);
    }
    return document(list);
  };
  const auto keys = [](const Json& payload) {
    std::vector<std::string> out;
    // The named copy keeps the rings alive during the loop; looping straight over a member of the
    // returned temporary could leave a dangling reference.
    const Json imported = normalize_library_appearance_template(payload).imported;
    for (const Json& r : imported["rings"]) out.push_back(r["shortcut"].get<std::string>());
    return out;
  };
  struct Row {
    const char* name;
    Json payload;
    std::vector<std::string> keys;
  };
  const std::vector<Row> rows = {
      {"no keys given", rings(99, nullptr), {"1", "2", "3", "4", "5", "6", "7", "8", "9", "", ""}},
      {"the tenth as an earlier export numbered it",
       rings(9, "10"),
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "", ""}},
      {"a key of its own kept", rings(10, "F2"), {"1", "2", "3", "4", "5", "6", "7", "8", "9", "", "F2"}},
  };
  for (const Row& r : rows) EXPECT_EQ(keys(r.payload), r.keys) << r.name;
  // Index 2 is the ring named c and index 10 the one named k, which is how they appear in the
  // messages.
  EXPECT_EQ(import_error(rings(2, "10")), "环层“c”的切换键 不认识的按键：10，当前内容：“10”");
  EXPECT_EQ(import_error(rings(10, "12")), "环层“k”的切换键 不认识的按键：12，当前内容：“12”");
}

}  // namespace
