/*
 * Follows arc labels from their description to the items on a canvas: a label is built, the
 * overlay draws it, and position, turn, text and font are read back through Tk. Glyph batching and
 * angle rounding, which decide how characters are stacked and turned, are also tested on their
 * own. Fixed font metrics keep the expected coordinates computable by hand.
 */
#include <gtest/gtest.h>

#include "overlay/glyph_batch.h"
#include "overlay/overlay_fixture.h"

namespace {

using overlaytest::DrawnItem;
using overlaytest::turn;
using ArcText = overlaytest::OverlayTest;

// Centring the circle on the origin makes expected coordinates plain offsets from its centre, with
// y growing downward. The 90 degree span at radius 100 leaves about 113 px for text, so short
// labels keep size 10. An unset canvas selects the overlay's own.
overlay::ArcLabel at_angle(double center_angle, std::string text) {
  // Fixed metrics at size 10: characters 10 px wide, spacing 1.
  return {.cx = 0,
          .cy = 0,
          .radius = 100,
          .center_angle = center_angle,
          .span_angle = 90,
          .text = std::move(text),
          .fill = "#f4f4f5",
          .base_size = 10,
          .max_height = 100,
          .bold = false,
          .canvas = std::nullopt};
}

TEST_F(ArcText, CharactersAreTurnedAlongTheCircleAndUprightBelowIt) {
  struct Glyph {
    double x, y, rotation;
  };
  struct Row {
    const char* name;
    double center_angle;
    std::string text;
    std::vector<Glyph> glyphs;
  };
  // Centre angles run clockwise from the top. Neighbouring characters are 11 px apart along the
  // arc, so "ab" sits 5.5 px either side of the middle: 5.5 / 100 radians gives x = 100 *
  // sin(0.055) = 5.497. For eight characters the first lies 38.5 px before 30 degrees, at about
  // 7.9 degrees, and its turn rounds to -10.
  const std::vector<Row> rows = {
      {"top", 0, "a", {{0, -100, 0}}},
      {"bottom_upright", 180, "a", {{0, 100, 0}}},
      {"right_reads_down", 90, "a", {{100, 0, -90}}},
      {"left_reads_up", 270, "a", {{-100, 0, 90}}},
      // Turns are rounded to 10 degrees (halves away from zero); positions stay exact.
      {"upper_right", 45, "a", {{70.711, -70.711, -50}}},
      {"lower_right", 135, "a", {{70.711, 70.711, 50}}},
      {"minus_90_is_270", -90, "a", {{-100, 0, 90}}},
      {"just_past_90_takes_lower_rule", 90.5, "a", {{99.996, 0.873, 90}}},
      {"two_at_top", 0, "ab", {{-5.497, -99.849, 0}, {5.497, -99.849, 0}}},
      {"two_at_bottom_left_to_right", 180, "ab", {{-5.497, 99.849, 0}, {5.497, 99.849, 0}}},
      {"eight_characters_share_five_turns",
       30,
       "abcdefgh",
       {{13.816, -99.041, -10},
        {24.605, -96.926, -10},
        {35.096, -93.639, -20},
        {45.164, -89.220, -30},
        {54.685, -83.723, -30},
        {63.546, -77.214, -40},
        {71.638, -69.771, -50},
        {78.864, -61.485, -50}}},
  };
  for (const Row& r : rows) {
    // The canvas is emptied for each row; otherwise glyphs of earlier rows would be counted too.
    interp().call({".c", "delete", "all"});
    overlay->draw_arc_text(at_angle(r.center_angle, r.text));
    std::vector<DrawnItem> glyphs = drawn("text");
    ASSERT_EQ(glyphs.size(), r.glyphs.size()) << r.name;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_NEAR(glyphs[i].coords[0], r.glyphs[i].x, 1e-3) << r.name << " " << i;
      EXPECT_NEAR(glyphs[i].coords[1], r.glyphs[i].y, 1e-3) << r.name << " " << i;
      // Tk keeps a text item's angle within one positive turn, so -90 reads back as 270; both
      // sides pass through turn before they are compared.
      EXPECT_NEAR(turn(cget_number(glyphs[i].id, "-angle")), turn(r.glyphs[i].rotation), 1e-3)
          << r.name << " " << i;
      EXPECT_EQ(cget(glyphs[i].id, "-text"), r.text.substr(i, 1)) << r.name;
      EXPECT_EQ(cget(glyphs[i].id, "-anchor"), "center") << r.name;
    }
  }
}

TEST_F(ArcText, BatchedCharacters_StackGroupedByFontThenAngle_IdsInAddingOrder) {
  overlay::GlyphBatch batch;
  const std::string small = overlay->font(9, false);
  const std::string large = overlay->font(12, true);
  const std::vector<overlay::Glyph> added = {{0, 0, "a", "#ffffff", large, 20},
                                             {1, 0, "b", "#ffffff", small, 20},
                                             {2, 0, "c", "#ffffff", large, -10},
                                             {3, 0, "d", "#ffffff", small, -10},
                                             {4, 0, "e", "#ffffff", large, 20}};
  for (const overlay::Glyph& g : added) batch.add(g);
  // The ids come back in adding order even though the items are created in grouped order, so a
  // caller can match an id to its glyph by index.
  const std::vector<long long> ids = batch.flush(interp(), ".c");
  ASSERT_EQ(ids.size(), added.size());
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(cget(ids[i], "-text"), added[i].text) << i;
  std::vector<std::pair<std::string, double>> stacked;
  for (const DrawnItem& item : drawn("text"))
    stacked.push_back({cget(item.id, "-font"), cget_number(item.id, "-angle")});
  // Each (font, angle) pair once, in one run: Tk opens each turned font once while painting.
  std::vector<std::pair<std::string, double>> runs;
  // Counts changes of (font, angle) from one item to the next. Stacked in adding order the five
  // glyphs would give five runs, because "a" and "e" share a pair but are not adjacent; grouping
  // brings this to four.
  for (const auto& s : stacked)
    if (runs.empty() || runs.back() != s) runs.push_back(s);
  EXPECT_EQ(runs.size(), 4u);
  EXPECT_TRUE(batch.empty());
}

TEST(GlyphAngle, RoundsToTheStepInsideHalfATurnEitherWay) {
  struct Row {
    const char* name;
    double angle;
    double expected;
  };
  // Results lie above -180 and up to 180: -178 rounds to -180 and is given as 180, and 372 loses a
  // full turn before rounding to 10.
  for (const Row& r : std::vector<Row>{{"exact", 30, 30},
                                       {"down", 34.9, 30},
                                       {"half away from zero", 35, 40},
                                       {"negative", -44, -40},
                                       {"small negative is zero", -3, 0},
                                       {"past half a turn", 176, 180},
                                       {"minus half a turn is half a turn", -178, 180},
                                       {"beyond a turn", 372, 10}}) {
    EXPECT_DOUBLE_EQ(overlay::quantized_glyph_angle(r.angle), r.expected) << r.name;
    // Rounding -3 can yield negative zero, which compares equal to 0 above, so the sign bit needs
    // its own check.
    EXPECT_FALSE(std::signbit(overlay::quantized_glyph_angle(r.angle)) && r.expected == 0) << r.name;
  }
}

TEST_F(ArcText, BlankTextOrNoCanvasDrawsNothing) {
  overlay->draw_arc_text(at_angle(0, " \u3000 "));
  EXPECT_TRUE(drawn().empty());
  // Only the overlay's record of its canvas is cleared. The widget .c still exists, so it can be
  // put back and searched for stray items.
  overlay->canvas.reset();
  overlay->draw_arc_text(at_angle(0, "abc"));
  overlay->canvas = ".c";
  EXPECT_TRUE(drawn().empty());
}

TEST_F(ArcText, DrawsOnTheCanvasItIsGivenAndTrimsFirst) {
  interp().call({"canvas", ".preview"});
  overlay::ArcLabel label = at_angle(0, "  ab  ");
  // The label's canvas takes precedence over the overlay's own, which must stay empty. Two items,
  // not six, show that outer spaces were removed before layout.
  label.canvas = ".preview";
  overlay->draw_arc_text(label);
  EXPECT_TRUE(drawn().empty());
  EXPECT_EQ(interp().call({".preview", "find", "all"}).elements().size(), 2u);
}

TEST_F(ArcText, LabelCutInTheFallbackEndsInDotsAndOneTooLongIsNotDrawn) {
  // Twenty characters at size 10 need 219 px, far over the 113 available. At size 7, eleven
  // characters and three dots take 14 * 7 + 13 = 111 px; one more character would make 119.
  overlay::ArcLabel label = at_angle(0, "abcdefghijklmnopqrst");
  overlay->draw_arc_text(label);
  std::string drawn_text;
  for (const DrawnItem& item : drawn("text")) drawn_text += cget(item.id, "-text");
  EXPECT_EQ(drawn_text, "abcdefghijk...");
  EXPECT_EQ(font_of(drawn("text")[0].id).first, 7);
  interp().call({".c", "delete", "all"});
  // Radius 0 leaves only the 8 px minimum arc, too short for even one character with dots.
  label.radius = 0;
  overlay->draw_arc_text(label);
  EXPECT_TRUE(drawn().empty());
}

TEST_F(ArcText, ToolkitRejectingRotationGetsTheSameCharactersUnturned) {
  std::vector<std::vector<std::string>> created;
  // Stands in for a canvas that does not know -angle. The throw comes before the call is recorded,
  // so created holds only the accepted calls, and its size serves as the new item's id.
  tk::Command fake = interp().create_command(tk::CommandFn([&](const tk::Args& args) -> tk::Obj {
    if (std::find(args.begin(), args.end(), "-angle") != args.end())
      throw std::runtime_error("unknown option");
    created.push_back(args);
    return tk::Obj(static_cast<int>(created.size()));
  }));
  overlay::ArcLabel label = at_angle(0, "ab");
  label.canvas = fake.name();
  overlay->draw_arc_text(label);
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0][5], "a");
  EXPECT_EQ(created[1][5], "b");
  // Argument 2 is x and argument 5 the character. The position equals that of the turned "ab" at
  // the top, so only the rotation is lost.
  EXPECT_NEAR(std::stod(created[0][2]), -5.497, 1e-3);
}

}  // namespace
