#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "overlay/appearance.h"
#include "overlay/overlay_fixture.h"

namespace {

using overlaytest::DrawnItem;
using overlaytest::turn;
using RadialDraw = overlaytest::OverlayTest;

constexpr double kCx = 960;
constexpr double kCy = 540;

double distance_from_centre(const DrawnItem& item) {
  return std::hypot(item.coords[0] - kCx, item.coords[1] - kCy);
}

TEST_F(RadialDraw, DefaultRingsArePieSlicesDrawnOutermostFirst) {
  overlay->draw();
  std::vector<DrawnItem> arcs = drawn("arc");
  ASSERT_EQ(arcs.size(), 18u);
  const std::vector<double> starts = {90, 30, -30, -90, -150, -210};
  for (size_t k = 0; k < 6; ++k) {
    const DrawnItem& arc = arcs[k];
    EXPECT_EQ(arc.coords, (std::vector<double>{kCx - 258, kCy - 258, kCx + 258, kCy + 258})) << k;
    EXPECT_NEAR(turn(cget_number(arc.id, "-start")), turn(starts[k]), 1e-9) << k;
    EXPECT_NEAR(cget_number(arc.id, "-extent"), -60, 1e-9) << k;
    EXPECT_EQ(cget(arc.id, "-style"), "pieslice");
    EXPECT_EQ(cget(arc.id, "-fill"), "#303136");  // inactive ring at full opacity
    EXPECT_EQ(cget(arc.id, "-outline"), "#777a82");
  }
  EXPECT_EQ(arcs[12].coords, (std::vector<double>{kCx - 126, kCy - 126, kCx + 126, kCy + 126}));
  EXPECT_EQ(cget(arcs[12].id, "-fill"), "#f7f7f8");  // ring 0 is active
  for (const DrawnItem& item : drawn()) {
    EXPECT_TRUE(interp().call({".c", "gettags", item.id}).elements().empty()) << item.id;
  }
}

TEST_F(RadialDraw, LabelsStandOnTheMiddleOfEachBandAtTheFittedSize) {
  overlay->draw();
  // Character items of the ring labels are the ones with a rotation; everything else is upright.
  std::map<long, std::set<std::pair<int, std::string>>> fonts_by_radius;
  for (const DrawnItem& item : drawn("text")) {
    double r = distance_from_centre(item);
    if (r < 90) continue;  // the name pill lies below ring 0 at 146 px
    if (std::abs(r - 146) < 1e-6) continue;
    fonts_by_radius[std::lround(r)].insert(font_of(item.id));
  }
  // Base size 18, maximum height 35.96: with lines 2 s high the largest size that fits is 17.
  EXPECT_EQ(fonts_by_radius, (std::map<long, std::set<std::pair<int, std::string>>>{
                                 {97, {{17, "bold"}}}, {163, {{17, "normal"}}}, {229, {{17, "normal"}}}}));
}

TEST_F(RadialDraw, StackingRunsFromRingsToCentreLineHubAndPill) {
  overlay->draw();
  std::vector<DrawnItem> items = drawn();
  ASSERT_TRUE(overlay->pointer_line_id.has_value());
  auto position = [&](long long id) {
    return std::find_if(items.begin(), items.end(), [&](const DrawnItem& i) { return i.id == id; }) -
           items.begin();
  };
  long long line = *overlay->pointer_line_id;
  EXPECT_EQ(drawn()[static_cast<size_t>(position(line))].coords, (std::vector<double>{kCx, kCy, 1000, 500}));
  EXPECT_EQ(cget(line, "-capstyle"), "round");
  EXPECT_EQ(cget_number(line, "-width"), 2);
  const DrawnItem& hub = items[static_cast<size_t>(position(line) + 1)];
  EXPECT_EQ(hub.type, "oval");
  EXPECT_EQ(hub.coords, (std::vector<double>{kCx - 9, kCy - 9, kCx + 9, kCy + 9}));
  // The pill is last: its rectangle just beneath its text.
  const DrawnItem& pill_text = items.back();
  const DrawnItem& pill_box = items[items.size() - 2];
  EXPECT_EQ(cget(pill_text.id, "-text"), "1  景别");
  EXPECT_EQ(pill_text.coords, (std::vector<double>{kCx, kCy + 146}));
  EXPECT_EQ(pill_box.type, "rectangle");
  EXPECT_EQ(cget(pill_box.id, "-fill"), "#101013");
  EXPECT_EQ(cget(pill_box.id, "-outline"), "#bcbcbd");
  std::vector<double> box;
  for (const tk::Obj& v : interp().call({".c", "bbox", pill_text.id}).elements())
    box.push_back(v.to_double());
  EXPECT_EQ(pill_box.coords, (std::vector<double>{box[0] - 12, box[1] - 6, box[2] + 12, box[3] + 6}));
}

TEST_F(RadialDraw, EmptyRingListDrawsNothingInEitherPresentation) {
  for (const char* mode : {"radial", "square"}) {
    config["presentation_mode"] = mode;
    config["rings"] = Json::array();
    overlay->pointer_line_id = 7;
    interp().call({".c", "create", "line", 0, 0, 1, 1});
    overlay->draw();
    EXPECT_TRUE(drawn().empty()) << mode;
    EXPECT_FALSE(overlay->pointer_line_id.has_value()) << mode;
    config.erase("rings");
    overlay->draw();
    EXPECT_TRUE(drawn().empty()) << mode;
  }
}

TEST_F(RadialDraw, WithoutACanvasNothingChanges) {
  overlay->canvas.reset();
  overlay->pointer_line_id = 42;
  overlay->draw();
  EXPECT_EQ(overlay->pointer_line_id, 42);
  EXPECT_TRUE(drawn().empty());
}

TEST_F(RadialDraw, RingWithoutItemsKeepsItsBand) {
  config["rings"][1]["items"] = Json::array();
  overlay->active_ring = 1;
  overlay->draw();
  std::vector<DrawnItem> arcs = drawn("arc");
  ASSERT_EQ(arcs.size(), 12u);
  EXPECT_EQ(arcs[0].coords[0], kCx - 258);  // ring 2 still spans 200..258
  EXPECT_EQ(arcs[6].coords[0], kCx - 126);
  // The active ring has no band, but its pill stands below where the band would end.
  EXPECT_EQ(drawn().back().coords, (std::vector<double>{kCx, kCy + 68 + 66 + 58 + 20}));
}

TEST_F(RadialDraw, OneItemRingIsAFullTurnWithItsLabelStraightDown) {
  config["rings"] = Json::array({Json{{"name", "独"}, {"items", Json::array({"甲"})}}});
  overlay->draw();
  std::vector<DrawnItem> arcs = drawn("arc");
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_NEAR(turn(cget_number(arcs[0].id, "-start")), 90, 1e-9);
  std::vector<DrawnItem> lines = drawn("line");
  EXPECT_EQ(lines[0].coords, (std::vector<double>{kCx, kCy - 68, kCx, kCy - 126}));
  std::vector<DrawnItem> chars = drawn("text");
  ASSERT_GE(chars.size(), 1u);
  EXPECT_EQ(cget(chars[0].id, "-text"), "甲");
  EXPECT_NEAR(chars[0].coords[0], kCx, 1e-9);
  EXPECT_NEAR(chars[0].coords[1], kCy + 97, 1e-9);
}

TEST_F(RadialDraw, HoveredSegmentIsOpaqueWithReadableLabelBoldOnlyOnTheActiveRing) {
  config["appearance"]["ring_opacity"] = 0.5;
  overlay->hover_ring = 1;
  overlay->hover_segment = 0;
  overlay->draw();
  std::vector<DrawnItem> arcs = drawn("arc");
  EXPECT_EQ(cget(arcs[6].id, "-fill"), "#ffffff");  // ring 1, segment 0
  EXPECT_EQ(cget(arcs[7].id, "-fill"), overlay::blend_hex_color("#303136", "#101114", 0.5));
  EXPECT_EQ(cget(arcs[12].id, "-fill"), overlay::blend_hex_color("#f7f7f8", "#101114", 0.5));
  EXPECT_EQ(cget(arcs[7].id, "-outline"), overlay::blend_hex_color("#777a82", "#101114", 0.58));
  // Ring 1's first label "广角" sits around compass 30 at radius 163.
  bool found = false;
  for (const DrawnItem& item : drawn("text")) {
    if (cget(item.id, "-text") != "广") continue;
    found = true;
    EXPECT_NEAR(distance_from_centre(item), 163, 1e-6);
    EXPECT_EQ(cget(item.id, "-fill"), "#111111");
    EXPECT_EQ(font_of(item.id).second, "normal");
  }
  EXPECT_TRUE(found);
}

TEST_F(RadialDraw, ItemTextsReachTheCanvasAsDataNeverAsScript) {
  interp().eval_constant("set ::ran 0; proc ::mark {} { set ::ran 1 }");
  config["rings"] =
      Json::array({Json{{"name", "[mark]"}, {"shortcut", "{"}, {"items", Json::array({"[exit 3]"})}}});
  config["center_segments"] = Json::array({"[mark] $x {", "b"});
  overlay->draw();
  std::vector<std::string> all = texts();
  EXPECT_NE(std::find(all.begin(), all.end(), "{  [mark]"), all.end());
  std::string arc_label;
  for (const DrawnItem& item : drawn("text")) {
    if (std::abs(distance_from_centre(item) - 97) < 1e-6) arc_label += cget(item.id, "-text");
  }
  EXPECT_EQ(arc_label, "[exit 3]");
  std::string centre_label;
  for (const std::string& t : all) {
    std::string joined = t;
    std::erase(joined, '\n');
    if (joined == "[mark] $x {") centre_label = joined;
  }
  EXPECT_EQ(centre_label, "[mark] $x {");
  EXPECT_EQ(interp().eval_constant("set ::ran").str(), "0");
}

TEST_F(RadialDraw, TkMetricsDrawEveryTextInTheChineseUiFamily) {
  const std::vector<std::string> families = {"Microsoft YaHei UI", "Noto Sans CJK SC", "Noto Sans SC",
                                             "Source Han Sans SC"};
  EXPECT_NE(std::find(families.begin(), families.end(), overlay->font_family), families.end())
      << overlay->font_family;
  overlay->text_metrics = overlay::tk_text_metrics(
      overlay->fonts, [this](const overlay::OverlayFont& f) { return overlay->font(f.size, f.bold); });
  EXPECT_GT(overlay->text_metrics.width({12, true}, "词条"), overlay->text_metrics.width({12, true}, "词"));
  overlay->draw();
  overlay->draw();
  std::vector<DrawnItem> text = drawn("text");
  ASSERT_GT(text.size(), 40u);
  for (const DrawnItem& t : text) {
    EXPECT_EQ(interp().call({"font", "actual", cget(t.id, "-font"), "-family"}).str(), overlay->font_family);
  }
}

TEST_F(RadialDraw, DividersFollowTheSegmentBordersAndSkipNonPositiveCounts) {
  overlay->draw_dividers(200, 200, 68, 126, 4, "#777a82");
  std::vector<DrawnItem> lines = drawn("line");
  ASSERT_EQ(lines.size(), 4u);
  const std::vector<std::vector<double>> expected = {
      {200, 132, 200, 74}, {268, 200, 326, 200}, {200, 268, 200, 326}, {132, 200, 74, 200}};
  for (size_t i = 0; i < 4; ++i) {
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(lines[i].coords[k], expected[i][k], 1e-9) << i;
    EXPECT_TRUE(interp().call({".c", "gettags", lines[i].id}).elements().empty());
  }
  overlay->draw_dividers(200, 200, 0, 50, 0, "#777a82");
  overlay->draw_dividers(200, 200, 0, 50, -1, "#777a82");
  EXPECT_EQ(drawn("line").size(), 4u);
  overlay->draw_dividers(200, 200, 0, 50, 1, "#777a82");
  EXPECT_EQ(drawn("line").back().coords, (std::vector<double>{200, 200, 200, 150}));
}

}  // namespace
