// Recolouring the hovered segment in place, the pointer line's parts over fills it would not stand
// out from, labels kept readable on their fills, and the pointer at rest repainting nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "overlay/appearance.h"
#include "overlay/overlay_fixture.h"

namespace {

using overlaytest::DrawnItem;
using HoverDraw = overlaytest::OverlayTest;

// Launch point of the fixture's default work area. The angle and radius helpers below measure from
// it, so they suit only tests that leave the centre there.
constexpr double kCx = 960;
constexpr double kCy = 540;

// Every item as the screen shows it: kind, place and the options that colour it.
using Look = std::tuple<std::string, std::vector<double>, std::string, std::string, std::string>;

class PictureTest : public HoverDraw {
 protected:
  // Reads each drawn item back in the order drawn() lists it. Ids are left out on purpose: a full
  // repaint makes new items, and two pictures must still compare equal. Tk's line and text items
  // have no -outline option and asking for it is an error, so they get an empty string instead.
  std::vector<Look> look() {
    std::vector<Look> out;
    for (const DrawnItem& item : drawn()) {
      const bool has_outline = item.type != "line" && item.type != "text";
      out.emplace_back(item.type, item.coords, cget(item.id, "-fill"),
                       has_outline ? cget(item.id, "-outline") : "", cget(item.id, "-state"));
    }
    return out;
  }
  // The characters of the label around a compass angle at a radius, and their colours.
  std::vector<std::string> label_colors(double radius, double angle) {
    std::vector<std::string> colors;
    for (const DrawnItem& item : drawn("text")) {
      const double dx = item.coords[0] - kCx;
      const double dy = item.coords[1] - kCy;
      if (std::abs(std::hypot(dx, dy) - radius) > 1e-6) continue;
      // Swapping the arguments and negating dy gives clockwise degrees from straight up, with
      // canvas y growing downwards: dx = 1, dy = 0 gives 90. The left half comes out negative and
      // is shifted by 360.
      double a = std::atan2(dx, -dy) * 180 / std::numbers::pi;
      if (a < 0) a += 360;
      // The difference is not wrapped at 360, so ask for an angle at least 25 degrees away from
      // straight up; 30 is the middle of the first of six segments.
      if (std::abs(a - angle) < 25) colors.push_back(cget(item.id, "-fill"));
    }
    return colors;
  }
  // Follows the picture's ring records rather than picking lines off the canvas, because dividers
  // and the pointer line itself are line items too. A part that is not needed stays on the canvas
  // in the hidden state, so existence alone does not mean it shows.
  std::vector<DrawnItem> visible_pointer_parts() {
    std::vector<DrawnItem> parts;
    for (const overlay::RingPicture& ring : overlay->radial_picture.rings_drawn) {
      if (cget(ring.pointer_part, "-state") == "hidden") continue;
      for (DrawnItem& item : drawn("line"))
        if (item.id == ring.pointer_part) parts.push_back(item);
    }
    return parts;
  }
};

TEST_F(PictureTest, DefaultLook_LabelsOnTheLightActiveRing_AreDrawnDark_OthersKeepTheirColours) {
  overlay->draw();
  // text_color #f4f4f5 on active_fill #f7f7f8 is 1.03:1; the stored colours stay as they are.
  for (const std::string& c : label_colors(97, 30)) EXPECT_EQ(c, "#111111");
  for (const std::string& c : label_colors(163, 30)) EXPECT_EQ(c, "#a8a8ad");
  // The loops above pass without checking anything when no label is found; this makes sure there
  // was something to compare.
  EXPECT_FALSE(label_colors(97, 30).empty());
  EXPECT_EQ(config["appearance"]["text_color"], "#f4f4f5");
}

TEST_F(PictureTest, PointerLine_TakesTheReadableColourOfTheFillsItWouldVanishOn_ByBand) {
  struct Row {
    const char* name;
    overlay::ScreenPoint mouse;
    std::vector<std::vector<double>> parts;  // from and to of each visible part
  };
  // Ring 0 spans radii 68 to 126, so along the horizontal its fill runs from x = 1028 to 1086. The
  // first pointer is hypot(40, 40) = 56.6 px out, short of that band; the second stops inside it
  // at 1060; the third passes through, so its part is cut at 1086.
  const std::vector<Row> rows = {
      {"inside the centre disc: no part", {1000, 500}, {}},
      {"in ring 0: over the active fill up to the pointer", {960 + 100, 540}, {{1028, 540, 1060, 540}}},
      {"beyond ring 2: across the active ring only", {960 + 300, 540}, {{1028, 540, 1086, 540}}},
  };
  for (const Row& r : rows) {
    overlay->mouse = r.mouse;
    overlay->draw();
    std::vector<std::vector<double>> parts;
    for (const DrawnItem& part : visible_pointer_parts()) {
      parts.push_back(part.coords);
      EXPECT_EQ(cget(part.id, "-fill"), "#111111") << r.name;
      EXPECT_EQ(cget_number(part.id, "-width"), 2) << r.name;
    }
    EXPECT_EQ(parts, r.parts) << r.name;
  }
}

TEST_F(PictureTest, HoverRecolouredInPlace_LooksExactlyLikeAFullRepaint) {
  struct Row {
    const char* name;
    std::optional<int> ring;
    std::optional<int> segment;
  };
  const std::vector<Row> rows = {{"onto the active ring", 0, 2},
                                 {"to an outer ring", 2, 5},
                                 {"off every segment", {}, {}},
                                 {"back", 1, 0}};
  // The hover fields are set by hand and need not agree with the mouse. At 240 px out the pointer
  // line crosses the whole active ring, so its part is in the compared picture as well.
  overlay->mouse = {960 + 240, 540};
  overlay->hover_ring = 0;
  overlay->hover_segment = 0;
  overlay->draw();
  for (const Row& r : rows) {
    // Tk returns the ids in stacking order, so equal lists also show that nothing was raised or
    // lowered.
    const std::vector<std::string> ids = interp().call({".c", "find", "all"}).strings();
    overlay->hover_ring = r.ring;
    overlay->hover_segment = r.segment;
    ASSERT_TRUE(overlay->recolor_hover()) << r.name;
    EXPECT_EQ(interp().call({".c", "find", "all"}).strings(), ids) << r.name << ": no item made or deleted";
    const std::vector<Look> recoloured = look();
    // The full repaint is the reference for this row and also the starting picture that the next
    // row recolours.
    overlay->draw();
    EXPECT_EQ(recoloured, look()) << r.name;
  }
}

TEST_F(PictureTest, AnythingButTheHoverChanged_NeedsAFullRepaint) {
  struct Row {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<Row> rows = {
      {"active ring", [&] { overlay->active_ring = 1; }},
      {"centre mode", [&] { overlay->center_mode_active = true; }},
      {"centre segment", [&] { overlay->hover_center_segment = 0; }},
      {"ring items", [&] { config["rings"][0]["items"].push_back("新"); }},
      {"appearance", [&] { config["appearance"]["hover_fill"] = "#00ff00"; }},
      {"square presentation", [&] { config["presentation_mode"] = "square"; }},
  };
  // Each row starts from a fresh picture of the default state, then changes one thing behind its
  // back. The hover moves as well, so a refusal has to come from that one change and not from
  // there being nothing to recolour.
  for (const Row& r : rows) {
    config = config::builtin_default_config();
    overlay->active_ring = 0;
    overlay->center_mode_active = false;
    overlay->hover_center_segment.reset();
    overlay->draw();
    r.change();
    overlay->hover_ring = 0;
    overlay->hover_segment = 1;
    EXPECT_FALSE(overlay->recolor_hover()) << r.name;
  }
  overlay->canvas.reset();
  EXPECT_FALSE(overlay->recolor_hover()) << "no canvas";
}

TEST_F(PictureTest, PointerAtRest_TouchesNoItem_AndAMoveMovesTheLine) {
  overlay->draw();
  // The trace logs the subcommand of every call to the canvas, reads included, so an empty list
  // means it was not even queried. It is installed after draw(), whose own calls would otherwise
  // fill the list.
  interp().eval_constant(
      "set ::canvas_calls {}; trace add execution .c enter {apply {{command op} "
      "{lappend ::canvas_calls [lindex $command 1]}}}");
  overlay->update_pointer_line();
  overlay->update_pointer_line();
  EXPECT_EQ(interp().eval_constant("set ::canvas_calls").str(), "") << "nothing to repaint";
  // 100 px out lies within ring 0's band of 68 to 126, which is why one part becomes visible along
  // with the moved line.
  overlay->mouse = {960 + 100, 540};
  overlay->update_pointer_line();
  std::vector<double> line;
  for (const tk::Obj& v : interp().call({".c", "coords", *overlay->pointer_line_id}).elements())
    line.push_back(v.to_double());
  EXPECT_EQ(line, (std::vector<double>{960, 540, 1060, 540}));
  EXPECT_EQ(visible_pointer_parts().size(), 1u) << "its part over the active ring follows";
}

}  // namespace
