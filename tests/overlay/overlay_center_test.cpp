/*
 * Checks what the overlay draws at its centre: the slices of the disc, the trigger hint and the
 * pill naming the active ring. Each test changes the configuration or hover state, calls draw and
 * reads the items back from the real canvas by type, text, colour and position. Items come back in
 * drawing order, which is how the tests tell what lies on top. Expected positions are built from
 * the centre point and the disc radius of 68.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "overlay/appearance.h"
#include "overlay/overlay_fixture.h"

namespace {

using overlaytest::DrawnItem;
using overlaytest::turn;
using CentreDraw = overlaytest::OverlayTest;

// The point the overlay is drawn around; each expected coordinate is an offset from it.
constexpr double kCx = 960;
constexpr double kCy = 540;

// The centre slices are the arcs on the disc's box; the ring arcs are larger.
std::vector<DrawnItem> centre_slices(const std::vector<DrawnItem>& arcs) {
  std::vector<DrawnItem> out;
  for (const DrawnItem& arc : arcs) {
    // An arc's first coordinate is the left edge of its bounding box, 960 - 68 = 892 for the disc.
    // Exact comparison works because these are whole numbers.
    if (arc.coords[0] == kCx - 68) out.push_back(arc);
  }
  return out;
}

TEST_F(CentreDraw, FourSegmentsSplitTheDiscWithFittedLabelsAndShadows) {
  config["center_segments"] = Json::array({"复制", "粘贴", "撤销", "重做"});
  overlay->draw();
  std::vector<DrawnItem> slices = centre_slices(drawn("arc"));
  ASSERT_EQ(slices.size(), 4u);
  // Tk measures arc angles counter-clockwise from three o'clock, so the top is 90 and clockwise
  // slices have a negative extent. Slice i of four starts at 90 - 90 * i.
  const std::vector<double> starts = {90, 0, -90, -180};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(turn(cget_number(slices[i].id, "-start")), turn(starts[i]), 1e-9) << i;
    EXPECT_NEAR(cget_number(slices[i].id, "-extent"), -90, 1e-9) << i;
  }
  std::vector<DrawnItem> shadow, label;
  for (const DrawnItem& t : drawn("text")) {
    // Each label is drawn twice, as a dark shadow and as the label itself, so the fill separates
    // two items that share one text.
    if (cget(t.id, "-text") != "复制") continue;
    (cget(t.id, "-fill") == "#09090b" ? shadow : label).push_back(t);
  }
  ASSERT_EQ(label.size(), 1u);
  ASSERT_EQ(shadow.size(), 1u);
  // Label radius 42.16; wedge 52.47; base size 12, which fits two characters on one line.
  EXPECT_NEAR(label[0].coords[0], kCx + 29.81, 0.01);
  // The first slice is centred on 45 degrees, which puts its label 42.16 * 0.7071 = 29.81 px to
  // the right of and above the centre.
  EXPECT_NEAR(label[0].coords[1], kCy - 29.81, 0.01);
  EXPECT_NEAR(shadow[0].coords[0], label[0].coords[0] + 1, 1e-9);
  EXPECT_NEAR(shadow[0].coords[1], label[0].coords[1] + 1, 1e-9);
  EXPECT_NEAR(cget_number(label[0].id, "-width"), 52.47, 0.5);
  EXPECT_EQ(cget(label[0].id, "-justify"), "center");
  EXPECT_EQ(font_of(label[0].id), (std::pair<int, std::string>{12, "bold"}));
  // Centre segments replace the hint even when a centre action is set.
  config["center_action"]["type"] = "text";
  interp().call({".c", "delete", "all"});
  overlay->draw();
  for (const std::string& t : texts()) EXPECT_EQ(t.find("输入文字"), std::string::npos);
}

// Outside centre mode the slices use 0.45 of the ring opacity, but no less than 0.16: 0.3 * 0.45 =
// 0.135 is raised to 0.16. In centre mode they use the ring opacity itself. The hovered slice
// ignores all of this and is drawn in the unblended hover colour.
TEST_F(CentreDraw, SlicesDimOutsideCentreModeAndTheHoveredOneIsPlainHoverFill) {
  config["center_segments"] = Json::array({"甲", "乙", "丙", "丁"});
  config["appearance"]["center_color"] = "#ffffff";
  struct Row {
    const char* name;
    bool centre_mode;
    double ring_opacity;
    double expected_opacity;
  };
  const std::vector<Row> rows = {{"dimmed_at_full_opacity", false, 1.0, 0.45},
                                 {"dim_floor", false, 0.3, 0.16},
                                 {"centre_mode_at_ring_opacity", true, 0.3, 0.3}};
  for (const Row& r : rows) {
    config["appearance"]["ring_opacity"] = r.ring_opacity;
    overlay->center_mode_active = r.centre_mode;
    overlay->hover_center_segment = 2;
    overlay->draw();
    std::vector<DrawnItem> slices = centre_slices(drawn("arc"));
    ASSERT_EQ(slices.size(), 4u) << r.name;
    EXPECT_EQ(cget(slices[0].id, "-fill"), overlay::render_overlay_color("#ffffff", r.expected_opacity))
        << r.name;
    EXPECT_EQ(cget(slices[2].id, "-fill"), "#ffffff") << r.name;
  }
  for (const DrawnItem& t : drawn("text")) {
    if (cget(t.id, "-text") == "丙" && cget(t.id, "-fill") != "#09090b") {
      // The label on the hovered slice turns dark because its fill is white.
      EXPECT_EQ(cget(t.id, "-fill"), "#111111");
    }
  }
  // The last row leaves the ring opacity at 0.3, so an unhovered slice is visibly darker than
  // white; any white slice would mean the bad index had been accepted.
  overlay->hover_center_segment = 9;  // out of range: nothing hovered
  overlay->draw();
  for (const DrawnItem& s : centre_slices(drawn("arc"))) EXPECT_NE(cget(s.id, "-fill"), "#ffffff");
}

// A single segment covers the whole circle, so its middle lies at 180 degrees and the label goes
// straight down, 68 * 0.62 = 42.16 px below the centre.
TEST_F(CentreDraw, OneSegmentIsAFullSliceWithItsLabelStraightBelow) {
  config["center_segments"] = Json::array({"甲"});
  overlay->draw();
  std::vector<DrawnItem> slices = centre_slices(drawn("arc"));
  ASSERT_EQ(slices.size(), 1u);
  EXPECT_NEAR(turn(cget_number(slices[0].id, "-start")), 90, 1e-9);
  bool found = false;
  for (const DrawnItem& t : drawn("text")) {
    if (cget(t.id, "-text") != "甲" || cget(t.id, "-fill") == "#09090b") continue;
    found = true;
    EXPECT_NEAR(t.coords[0], kCx, 1e-9);
    EXPECT_NEAR(t.coords[1], kCy + 68 * 0.62, 1e-9);
    EXPECT_NEAR(cget_number(t.id, "-width"), 20, 0.5);
  }
  EXPECT_TRUE(found);
}

// The hint has the trigger text unchanged on its first line and the action's label on the second.
// A missing trigger reads as "left", but an empty one stays empty and leaves the first line blank.
// Type names are case-sensitive, so "Text" is not recognised and appears as written.
TEST_F(CentreDraw, HintShowsTheRawTriggerOverTheActionLabel) {
  struct Row {
    const char* name;
    Json action;
    std::optional<std::string> hint;
  };
  const std::vector<Row> rows = {
      {"none_draws_nothing", Json{{"trigger", "left"}, {"type", "none"}}, std::nullopt},
      {"text_action", Json{{"trigger", "left"}, {"type", "text"}}, "left\n输入文字"},
      {"empty_trigger", Json{{"trigger", ""}, {"type", "url"}}, "\n打开网址"},
      {"unknown_type_shown_as_is", Json{{"trigger", "double+left"}, {"type", "Text"}}, "double+left\nText"},
      {"missing_trigger_reads_left", Json{{"type", "hotkey"}}, "left\n发送快捷键"},
      {"missing_type_reads_none", Json::object(), std::nullopt},
  };
  for (const Row& r : rows) {
    config["center_action"] = r.action;
    overlay->draw();
    std::vector<DrawnItem> hints;
    for (const DrawnItem& t : drawn("text")) {
      // Picks texts on the vertical axis within 40 px below the centre, a range that leaves out
      // the pill's text much further down.
      if (t.coords[0] == kCx && t.coords[1] > kCy && t.coords[1] < kCy + 40) hints.push_back(t);
    }
    if (!r.hint) {
      EXPECT_TRUE(hints.empty()) << r.name;
      continue;
    }
    ASSERT_EQ(hints.size(), 1u) << r.name;
    EXPECT_EQ(cget(hints[0].id, "-text"), *r.hint) << r.name;
    // Position and wrapping width scale with the disc: 68 * 0.34 = 23.12 and 68 * 1.2 = 81.6.
    EXPECT_NEAR(hints[0].coords[1], kCy + 23.12, 1e-9) << r.name;
    EXPECT_NEAR(cget_number(hints[0].id, "-width"), 81.6, 0.5) << r.name;
    EXPECT_EQ(font_of(hints[0].id), (std::pair<int, std::string>{8, "normal"})) << r.name;
    EXPECT_EQ(hints[0].id, drawn().end()[-3].id) << r.name;  // over the hub, under the pill
  }
}

// The ring at index 1 falls back to its position counted from one, giving "2" for the shortcut and
// a numbered name. Only a missing key triggers this; an empty name is kept, so the text ends with
// the two separating spaces.
TEST_F(CentreDraw, PillNamesOnlyTheActiveRingWithNumberAndNameFallbacks) {
  struct Row {
    const char* name;
    Json ring1;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"shortcut_and_name", Json{{"name", "焦段"}, {"shortcut", "2"}, {"items", {"a"}}}, "2  焦段"},
      {"no_shortcut_key", Json{{"name", "焦段"}, {"items", {"a"}}}, "2  焦段"},
      {"no_name_key", Json{{"shortcut", "x"}, {"items", {"a"}}}, "x  环2"},
      {"empty_name", Json{{"name", ""}, {"shortcut", "x"}, {"items", {"a"}}}, "x  "},
  };
  overlay->active_ring = 1;
  for (const Row& r : rows) {
    config["rings"][1] = r.ring1;
    overlay->draw();
    std::vector<DrawnItem> all = drawn();
    EXPECT_EQ(cget(all.back().id, "-text"), r.text) << r.name;
    // Ring 1 begins 66 px (58 + 8) beyond the inner radius of 68 and is 58 thick, so its outer
    // edge is at 192. The pill sits 20 px below that, at 540 + 212 = 752.
    EXPECT_EQ(all.back().coords, (std::vector<double>{kCx, kCy + 68 + 66 + 58 + 20})) << r.name;
    EXPECT_EQ(font_of(all.back().id), (std::pair<int, std::string>{10, "bold"})) << r.name;
  }
  overlay->active_ring = 7;  // no ring: no pill
  overlay->draw();
  EXPECT_NE(drawn().back().type, "rectangle");
}

}  // namespace
