/*
 * Checks how the default configuration is chosen and what is derived from its rings. A usable file
 * in the install folder replaces the built-in document as a whole, while a flawed or absent one
 * leaves the built-in untouched. The later tests feed small JSON documents to the functions that
 * work out the centre shortcut and the list of square layers, including odd types for rings.
 */
#include "config/defaults.h"

#include <gtest/gtest.h>

#include <vector>

#include "config/errors.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;
using testsupport::write_file;

// Gathers member names in iteration order, so a test can pin the order as well as the content.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(Defaults, BuiltinDocumentHasTheNineteenMembersInOrder) {
  Json doc = config::builtin_default_config();
  EXPECT_EQ(keys_of(doc),
            (std::vector<std::string>{
                "config_version", "hotkey", "hide_after_select", "hide_after_select_default_version",
                "hover_auto_input", "hover_delay_ms", "insert_suffix", "run_as_admin", "presentation_mode",
                "square_items_per_row", "placement", "selection_mode", "selection_mode_default_version",
                "center_action", "center_segments", "center_square_shortcut", "center_square_shortcut_auto",
                "appearance", "rings"}));
  EXPECT_EQ(doc["appearance"].size(), 16u);
  EXPECT_EQ(doc["appearance"]["inner_radius"], 58);
  EXPECT_EQ(doc["rings"][2]["items"][5], "俯拍");
  EXPECT_EQ(doc["placement"], Json::parse(R"({"mode": "cursor", "fixed_x": 960, "fixed_y": 540})"));
}

TEST(Defaults, ShippedDefaultsFileIsTheBuiltinDocumentWithActionCollections) {
  Json expected = config::builtin_default_config();
  // The built-in document lacks this member and a fallback returns it unchanged, so equality below
  // also proves that the shipped file was read and accepted.
  expected["action_collections"] = Json::array();
  Json shipped = config::build_default_config(std::filesystem::path(REVIVOV_SOURCE_DIR) / "resources" /
                                              "default_config.json");
  EXPECT_EQ(shipped, expected);
  EXPECT_EQ(keys_of(shipped), keys_of(expected));
}

// Nothing is merged from the built-in document, hence no hotkey. The loader overwrites
// config_version "0.9" with "1.0.1" in its place and appends an empty action_collections after
// "extra" because the file has none.
TEST(Defaults, InstallationFileReplacesBuiltinWhole_WhenItsRingsAreSet) {
  TempDir dir;
  write_file(dir / "d.json", R"({"config_version": "0.9", "rings": [{"name": "a", "items": []}],
    "appearance": {"first_ring_radius": 90, "ring_thickness": 30}, "extra": 1})");
  Json doc = config::build_default_config(dir / "d.json");
  EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"config_version", "rings", "appearance", "extra",
                                                    "action_collections"}));
  EXPECT_EQ(doc["config_version"], "1.0.1");
  EXPECT_EQ(doc["action_collections"], Json::array());
  EXPECT_FALSE(doc.contains("hotkey"));

  // An action_collections already in the file is kept. The ring is a bare 1, so a non-empty array
  // is enough and its elements need not be objects.
  write_file(dir / "d.json", R"({"rings": [1], "appearance": {"first_ring_radius": 90},
    "action_collections": [{"name": "x"}]})");
  EXPECT_EQ(config::build_default_config(dir / "d.json")["action_collections"][0]["name"], "x");
}

TEST(Defaults, BuiltinStays_WhenTheFileIsAbsentUnreadableOrFlawed) {
  struct Row {
    const char* name;
    const char* text;  // nullptr: no file
  };
  const Json builtin = config::builtin_default_config();
  for (const Row& r : std::vector<Row>{
           {"no_file", nullptr},
           {"empty_rings", R"({"rings": [], "appearance": {"first_ring_radius": 90}})"},
           {"no_rings", R"({"appearance": {"first_ring_radius": 90}})"},
           {"syntax_error", R"({"rings": [1],)"},
           {"top_level_array", R"([{"rings": [1]}])"},
           {"invalid_utf8", "{\"rings\": [\"\xff\"]}"},
           {"rings_not_array", R"({"rings": 5, "appearance": {"first_ring_radius": 90}})"},
           {"rings_object", R"({"rings": {"a": 1}, "appearance": {"first_ring_radius": 90}})"},
           {"no_appearance", R"({"rings": [1]})"},
           {"appearance_not_object", R"({"rings": [1], "appearance": "dark"})"},
           {"no_first_ring_radius", R"({"rings": [1], "appearance": {"ring_thickness": 30}})"},
           {"fallback_does_not_convert", R"({"rings": [1], "appearance": {"first_ring_radius": 90,
              "ring_gap": "wide"}})"},
       }) {
    // A new folder for each row keeps one row's file from being read by another.
    TempDir dir;
    if (r.text != nullptr) write_file(dir / "d.json", r.text);
    EXPECT_EQ(config::build_default_config(dir / "d.json"), builtin) << r.name;
  }
}

// Null, false, missing and empty rings count as zero and give "1". Objects count by members, and
// strings by characters, not bytes: the two characters in the last row take six bytes in UTF-8 but
// give "3".
TEST(Defaults, CentreSquareShortcutIsRingCountPlusOne) {
  struct Row {
    const char* name;
    const char* doc;
    const char* expected;
  };
  for (const Row& r : std::vector<Row>{{"three_rings", R"({"rings": [1, 2, 3]})", "4"},
                                       {"no_rings", R"({})", "1"},
                                       {"null", R"({"rings": null})", "1"},
                                       {"empty", R"({"rings": []})", "1"},
                                       {"false", R"({"rings": false})", "1"},
                                       {"object_members", R"({"rings": {"a": 1, "b": 2}})", "3"},
                                       {"string_characters", R"({"rings": "环一"})", "3"}}) {
    EXPECT_EQ(config::default_center_square_shortcut(Json::parse(r.doc)), r.expected) << r.name;
  }
  // A number or true has no length to count, so it throws, although false is accepted as empty.
  EXPECT_THROW(config::default_center_square_shortcut(Json::parse(R"({"rings": 5})")), ValidationError);
  EXPECT_THROW(config::default_center_square_shortcut(Json::parse(R"({"rings": true})")), ValidationError);
}

TEST(Defaults, SquareLayersAreTheRingsThenTheCentreLayer) {
  Json doc = Json::parse(R"({"rings": [{"name": "a"}, {"name": "b"}], "center_segments": []})");
  // Empty center_segments add no layer, so the result is just the rings.
  EXPECT_EQ(config::square_layers_from_config(doc), doc["rings"]);

  doc["center_segments"] = Json::array({"x", "y"});
  // An empty shortcut is filled in even with the auto flag false: two rings plus one gives "3" in
  // the layer below.
  doc["center_square_shortcut"] = "";
  doc["center_square_shortcut_auto"] = false;
  // This copy shows that building the layers leaves the caller's document unchanged, including the
  // blank shortcut.
  const Json before = doc;
  Json layers = config::square_layers_from_config(doc);
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[2], Json::parse(R"({"name": "中心圆分区", "shortcut": "3", "items": ["x", "y"],
                                      "_square_center_segments": true})"));
  EXPECT_EQ(doc, before);

  // Trimming must also remove the ideographic space U+3000, not just ASCII blanks; the remaining
  // "f2" wins over the computed "3".
  doc["center_square_shortcut"] = " \u3000f2 ";
  EXPECT_EQ(config::square_layers_from_config(doc)[2]["shortcut"], "f2");
  EXPECT_THROW(config::square_layers_from_config(Json::parse(R"({"rings": 2})")), ValidationError);
  EXPECT_EQ(config::square_layers_from_config(Json::parse(R"({"rings": null})")), Json::array());
}

TEST(Defaults, CentreLayerIsRecognisedByItsMarker) {
  EXPECT_TRUE(config::is_square_center_layer(Json::parse(R"({"_square_center_segments": true})")));
  EXPECT_FALSE(config::is_square_center_layer(Json::parse(R"({"name": "a", "items": []})")));
  // A string equal to the marker's name is not an object holding it, and in the next check a
  // marker set to false does not count either.
  EXPECT_FALSE(config::is_square_center_layer(Json("_square_center_segments")));
  EXPECT_FALSE(config::is_square_center_layer(Json::parse(R"({"_square_center_segments": false})")));
}

}  // namespace
