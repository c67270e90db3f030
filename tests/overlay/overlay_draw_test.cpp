/*
 * Checks the radial presentation by drawing on a real Tk canvas and reading the geometry back.
 * Tests set rings, hover or appearance, call draw(), and turn the item coordinates into radii and
 * compass angles around the launch point. By default three rings of six segments span radii 68 to
 * 126, 134 to 192 and 200 to 258, and they are drawn outermost first. Segment indexes below follow
 * from that order: 0 to 5 are ring 2, 6 to 11 ring 1 and 12 to 17 ring 0. Ring labels are found by
 * the middle radius of their band: 97, 163 and 229.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "overlay/appearance.h"
#include "overlay/overlay_fixture.h"

namespace {

using overlaytest::DrawnItem;
using overlaytest::turn;
class RadialDraw : public overlaytest::OverlayTest {
 protected:
  // The segments' shapes: the polygons less the hover mark (hidden unless a hover needs it).
  std::vector<DrawnItem> segment_shapes() {
    std::vector<DrawnItem> shapes;
    // The hover mark is a polygon as well and exists even without a hover. Left in, it would upset
    // the counts and the index arithmetic of the tests.
    for (DrawnItem& item : drawn("polygon"))
      if (item.id != overlay->radial_picture.hover_mark) shapes.push_back(std::move(item));
    return shapes;
  }
};

constexpr double kCx = 960;
constexpr double kCy = 540;

// Uses the item's first point, which for a text is its anchor. For items with several points it
// says nothing about the rest of the shape.
double distance_from_centre(const DrawnItem& item) {
  return std::hypot(item.coords[0] - kCx, item.coords[1] - kCy);
}

// A ring-sector polygon read back: its radii, the compass angles it spans and the largest
// distance by which one of its edges strays inside the outer circle.
struct Sector {
  double inner = 0;
  double outer = 0;
  double start = 0;
  double end = 0;
  double worst_sagitta = 0;
};

// Expects the points in drawing order: along the outer arc from start to end, then back along the
// inner arc, with equally many on both. The first point therefore gives the outer radius and start
// angle, the last one the inner radius, and point half - 1 the end angle.
Sector sector_of(const DrawnItem& polygon) {
  Sector s;
  const size_t points = polygon.coords.size() / 2;
  const size_t half = points / 2;  // the outer arc, then the inner one back
  auto radius = [&](size_t i) {
    return std::hypot(polygon.coords[2 * i] - kCx, polygon.coords[2 * i + 1] - kCy);
  };
  // Clockwise degrees from straight up: a point directly to the right gives atan2(1, 0) = 90.
  auto angle = [&](size_t i) {
    return turn(std::atan2(polygon.coords[2 * i] - kCx, kCy - polygon.coords[2 * i + 1]) * 180 /
                std::numbers::pi);
  };
  s.outer = radius(0);
  s.inner = radius(points - 1);
  s.start = angle(0);
  s.end = angle(half - 1);
  for (size_t i = 0; i + 1 < half; ++i) {
    // Two neighbouring points on either side of straight up, say 358 and 3 degrees, differ by 355
    // here. Taking the smaller of the step and its complement to a full turn gives the real 5
    // degrees.
    const double step = std::abs(angle(i + 1) - angle(i)) * std::numbers::pi / 180;
    // The middle of a chord lies r * (1 - cos(step / 2)) inside its circle. At radius 258 a step
    // of 5 degrees gives about 0.246 px, just within the 0.25 px that the tests allow.
    s.worst_sagitta =
        std::max(s.worst_sagitta, s.outer * (1 - std::cos(std::min(step, 2 * std::numbers::pi - step) / 2)));
  }
  // Each point must lie on one of the two circles. A failure here is charged to the test that
  // called the helper, and the sector is still returned.
  for (size_t i = 0; i < points; ++i) {
    const double r = radius(i);
    EXPECT_TRUE(std::abs(r - s.outer) < 1e-6 || std::abs(r - s.inner) < 1e-6) << "point " << i << " at " << r;
  }
  return s;
}

TEST_F(RadialDraw, DefaultRingsAreRingSectorsDrawnOutermostFirst) {
  overlay->draw();
  std::vector<DrawnItem> sectors = segment_shapes();
  // Fatal on a mismatch, because the code below indexes up to 12 without looking.
  ASSERT_EQ(sectors.size(), 18u);
  for (size_t k = 0; k < 6; ++k) {
    const Sector s = sector_of(sectors[k]);
    EXPECT_NEAR(s.outer, 258, 1e-6) << k;
    EXPECT_NEAR(s.inner, 200, 1e-6) << k;
    EXPECT_NEAR(s.start, 60.0 * static_cast<double>(k), 1e-6) << k;
    // Both sides are normalised since the sixth segment ends at 360, which reads back as 0.
    EXPECT_NEAR(turn(s.end), turn(60.0 * static_cast<double>(k + 1)), 1e-6) << k;
    EXPECT_LE(s.worst_sagitta, 0.25) << "the polygon follows the circle closely at 1:1";
    EXPECT_EQ(cget(sectors[k].id, "-fill"), "#303136");  // inactive ring at full opacity
    EXPECT_EQ(cget(sectors[k].id, "-outline"), "");
  }
  EXPECT_NEAR(sector_of(sectors[12]).outer, 126, 1e-6);
  EXPECT_NEAR(sector_of(sectors[12]).inner, 68, 1e-6);
  EXPECT_EQ(cget(sectors[12].id, "-fill"), "#f7f7f8");  // ring 0 is active
  // Each ring's outer edge in the divider colour; the active ring also in the line colour.
  std::vector<std::pair<double, std::string>> edges;
  // Unfilled ovals are the ring edges; the hub and the centre disc have a fill. An oval's first
  // coordinate is its left side, so the distance from there to the centre is the radius.
  for (const DrawnItem& oval : drawn("oval")) {
    if (cget(oval.id, "-fill").empty())
      edges.push_back({kCx - oval.coords[0], cget(oval.id, "-outline") + "/" + cget(oval.id, "-width")});
  }
  EXPECT_EQ(edges,
            (std::vector<std::pair<double, std::string>>{
                {258, "#777a82/1.0"}, {192, "#777a82/1.0"}, {126, "#777a82/1.0"}, {126, "#f5f5f5/2.0"}}));
  // No item may carry a tag, so code that needs an item has to use its id.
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
    // Leaves out the texts inside ring 0. The pill's text is skipped next: it stands 20 px below
    // the active ring's edge, at 126 + 20 = 146.
    if (r < 90) continue;  // the name pill lies below ring 0 at 146 px
    if (std::abs(r - 146) < 1e-6) continue;
    // Sets make the check cover every character: one label in another size or weight would add a
    // second entry. Two lines at size 17 take 34 of the 35.96 px, while size 18 would take 36.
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
  // Gives an item's place in the stacking order, which is the order drawn() returns.
  auto position = [&](long long id) {
    return std::find_if(items.begin(), items.end(), [&](const DrawnItem& i) { return i.id == id; }) -
           items.begin();
  };
  long long line = *overlay->pointer_line_id;
  EXPECT_EQ(drawn()[static_cast<size_t>(position(line))].coords, (std::vector<double>{kCx, kCy, 1000, 500}));
  EXPECT_EQ(cget(line, "-capstyle"), "round");
  EXPECT_EQ(cget_number(line, "-width"), 2);
  // Above the line its parts over fills it would not stand out from, one per ring; then the hub.
  for (size_t part = 1; part <= 3; ++part)
    EXPECT_EQ(items[static_cast<size_t>(position(line)) + part].type, "line");
  // The line is followed by three parts, one per ring, and the hub comes fourth. It covers the
  // inner end of the line and of its parts.
  const DrawnItem& hub = items[static_cast<size_t>(position(line) + 4)];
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
  // The pill is sized from the text's measured box, with 12 px added at the sides and 6 px above
  // and below, so it fits whatever font is installed.
  std::vector<double> box;
  for (const tk::Obj& v : interp().call({".c", "bbox", pill_text.id}).elements())
    box.push_back(v.to_double());
  EXPECT_EQ(pill_box.coords, (std::vector<double>{box[0] - 12, box[1] - 6, box[2] + 12, box[3] + 6}));
}

TEST_F(RadialDraw, EmptyRingListDrawsNothingInEitherPresentation) {
  for (const char* mode : {"radial", "square"}) {
    config["presentation_mode"] = mode;
    config["rings"] = Json::array();
    // A stale id and a leftover line stand for an earlier picture. With no rings to show, the draw
    // must still clear both.
    overlay->pointer_line_id = 7;
    interp().call({".c", "create", "line", 0, 0, 1, 1});
    overlay->draw();
    EXPECT_TRUE(drawn().empty()) << mode;
    EXPECT_FALSE(overlay->pointer_line_id.has_value()) << mode;
    // A missing key has to behave like an empty list.
    config.erase("rings");
    overlay->draw();
    EXPECT_TRUE(drawn().empty()) << mode;
  }
}

TEST_F(RadialDraw, WithoutACanvasNothingChanges) {
  overlay->canvas.reset();
  overlay->pointer_line_id = 42;
  overlay->draw();
  // The stored id survives because the draw stops before it resets anything. The canvas widget
  // itself still exists, so drawn() can confirm that it stayed empty.
  EXPECT_EQ(overlay->pointer_line_id, 42);
  EXPECT_TRUE(drawn().empty());
}

TEST_F(RadialDraw, RingWithoutItemsKeepsItsBand) {
  config["rings"][1]["items"] = Json::array();
  overlay->active_ring = 1;
  overlay->draw();
  std::vector<DrawnItem> sectors = segment_shapes();
  // Rings 2 and 0 give six polygons each and the empty ring none, so index 6 is already ring 0.
  // The bands do not close up: ring 1 keeps 134 to 192, and its pill goes 20 px below that, at
  // 212.
  ASSERT_EQ(sectors.size(), 12u);
  EXPECT_NEAR(sector_of(sectors[0]).inner, 200, 1e-6);  // ring 2 still spans 200..258
  EXPECT_NEAR(sector_of(sectors[0]).outer, 258, 1e-6);
  EXPECT_NEAR(sector_of(sectors[6]).outer, 126, 1e-6);
  // The active ring has no band, but its pill stands below where the band would end.
  EXPECT_EQ(drawn().back().coords, (std::vector<double>{kCx, kCy + 68 + 66 + 58 + 20}));
}

TEST_F(RadialDraw, OneItemRingIsAFullTurnWithItsLabelStraightDown) {
  config["rings"] = Json::array({Json{{"name", "独"}, {"items", Json::array({"甲"})}}});
  overlay->draw();
  std::vector<DrawnItem> sectors = segment_shapes();
  ASSERT_EQ(sectors.size(), 1u);
  const Sector whole = sector_of(sectors[0]);
  EXPECT_NEAR(whole.start, 0, 1e-6);
  // The end may read back as a hair under 360. The tiny nudge carries it past the full turn, so it
  // compares as 0 and not as nearly 360.
  EXPECT_NEAR(turn(whole.end + 1e-9), 0, 1e-6) << "a full turn back to straight up";
  EXPECT_LE(whole.worst_sagitta, 0.25);
  std::vector<DrawnItem> lines = drawn("line");
  // Even a single segment gets one divider, at its start, straight up across the band.
  EXPECT_EQ(lines[0].coords, (std::vector<double>{kCx, kCy - 68, kCx, kCy - 126}));
  std::vector<DrawnItem> chars = drawn("text");
  ASSERT_GE(chars.size(), 1u);
  EXPECT_EQ(cget(chars[0].id, "-text"), "甲");
  // The label sits at the middle of its segment: half of a full turn is 180 degrees, straight
  // below the centre at 68 + 29 = 97 px.
  EXPECT_NEAR(chars[0].coords[0], kCx, 1e-9);
  EXPECT_NEAR(chars[0].coords[1], kCy + 97, 1e-9);
}

TEST_F(RadialDraw, HoveredSegmentIsOpaqueWithReadableLabelBoldOnlyOnTheActiveRing) {
  config["appearance"]["ring_opacity"] = 0.5;
  overlay->hover_ring = 1;
  overlay->hover_segment = 0;
  overlay->draw();
  std::vector<DrawnItem> sectors = segment_shapes();
  // The hovered fill appears unmixed, while its neighbour and the active ring are blended half and
  // half with the background. That keeps the hover distinct when the rings are see-through.
  EXPECT_EQ(cget(sectors[6].id, "-fill"), "#ffffff");  // ring 1, segment 0
  EXPECT_EQ(cget(sectors[7].id, "-fill"), overlay::blend_hex_color("#303136", "#101114", 0.5));
  EXPECT_EQ(cget(sectors[12].id, "-fill"), overlay::blend_hex_color("#f7f7f8", "#101114", 0.5));
  // The ring edges use their own blend of 0.58 and not the ring's 0.5.
  EXPECT_EQ(cget(drawn("oval")[0].id, "-outline"), overlay::blend_hex_color("#777a82", "#101114", 0.58));
  // Ring 1's first label "广角" sits around compass 30 at radius 163.
  bool found = false;
  for (const DrawnItem& item : drawn("text")) {
    if (cget(item.id, "-text") != "广") continue;
    // The loop would pass silently if the character were never drawn, so the match is recorded and
    // checked afterwards.
    found = true;
    EXPECT_NEAR(distance_from_centre(item), 163, 1e-6);
    EXPECT_EQ(cget(item.id, "-fill"), "#111111");
    EXPECT_EQ(font_of(item.id).second, "normal");
  }
  EXPECT_TRUE(found);
}

TEST_F(RadialDraw, ItemTextsReachTheCanvasAsDataNeverAsScript) {
  // A probe: if any text were evaluated as Tcl, [mark] would set ::ran to 1, and [exit 3] would
  // end the test process. Unbalanced braces in the shortcut and the centre segment would break a
  // command built by pasting strings together.
  interp().eval_constant("set ::ran 0; proc ::mark {} { set ::ran 1 }");
  config["rings"] =
      Json::array({Json{{"name", "[mark]"}, {"shortcut", "{"}, {"items", Json::array({"[exit 3]"})}}});
  config["center_segments"] = Json::array({"[mark] $x {", "b"});
  overlay->draw();
  std::vector<std::string> all = texts();
  EXPECT_NE(std::find(all.begin(), all.end(), "{  [mark]"), all.end());
  std::string arc_label;
  for (const DrawnItem& item : drawn("text")) {
    // An arc label is drawn one character per item. Taking those at the middle radius of ring 0 in
    // drawing order puts the text together again.
    if (std::abs(distance_from_centre(item) - 97) < 1e-6) arc_label += cget(item.id, "-text");
  }
  EXPECT_EQ(arc_label, "[exit 3]");
  std::string centre_label;
  for (const std::string& t : all) {
    std::string joined = t;
    // A centre label may be wrapped over several lines, so line breaks are removed before
    // comparing.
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
  // Replaces the fixture's text measuring with Tk's own, using the same fonts that the overlay
  // draws with. Measured and drawn text then agree.
  overlay->text_metrics = overlay::tk_text_metrics(
      overlay->fonts, [this](const overlay::OverlayFont& f) { return overlay->font(f.size, f.bold); });
  EXPECT_GT(overlay->text_metrics.width({12, true}, "词条"), overlay->text_metrics.width({12, true}, "词"));
  overlay->draw();
  // The second draw repaints over the first, so the fonts checked below are those still in use
  // after a repaint.
  overlay->draw();
  std::vector<DrawnItem> text = drawn("text");
  ASSERT_GT(text.size(), 40u);
  for (const DrawnItem& t : text) {
    // Asks Tk which family it really uses. The name stored on the item would look right even when
    // Tk had quietly substituted another font.
    EXPECT_EQ(interp().call({"font", "actual", cget(t.id, "-font"), "-family"}).str(), overlay->font_family);
  }
}

TEST_F(RadialDraw, DividersFollowTheSegmentBordersAndSkipNonPositiveCounts) {
  overlay->draw_dividers(200, 200, 68, 126, 4, "#777a82");
  std::vector<DrawnItem> lines = drawn("line");
  ASSERT_EQ(lines.size(), 4u);
  const std::vector<std::vector<double>> expected = {
      {200, 132, 200, 74}, {268, 200, 326, 200}, {200, 268, 200, 326}, {132, 200, 74, 200}};
  // Four segments put borders at 0, 90, 180 and 270 degrees, listed clockwise from the top. Each
  // runs from radius 68 to 126, so the first goes from y = 200 - 68 = 132 to 200 - 126 = 74.
  for (size_t i = 0; i < 4; ++i) {
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(lines[i].coords[k], expected[i][k], 1e-9) << i;
    EXPECT_TRUE(interp().call({".c", "gettags", lines[i].id}).elements().empty());
  }
  // Zero and negative counts must draw nothing, so the total stays at the four lines from before.
  overlay->draw_dividers(200, 200, 0, 50, 0, "#777a82");
  overlay->draw_dividers(200, 200, 0, 50, -1, "#777a82");
  EXPECT_EQ(drawn("line").size(), 4u);
  // With an inner radius of 0 the single divider starts at the centre itself and runs straight up
  // to y = 150.
  overlay->draw_dividers(200, 200, 0, 50, 1, "#777a82");
  EXPECT_EQ(drawn("line").back().coords, (std::vector<double>{200, 200, 200, 150}));
}

}  // namespace
