#include <gtest/gtest.h>

#include "overlay/overlay_fixture.h"

namespace {

using overlaytest::DrawnItem;
using overlaytest::turn;
using ArcText = overlaytest::OverlayTest;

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
  const std::vector<Row> rows = {
      {"top", 0, "a", {{0, -100, 0}}},
      {"bottom_upright", 180, "a", {{0, 100, 0}}},
      {"right_reads_down", 90, "a", {{100, 0, -90}}},
      {"left_reads_up", 270, "a", {{-100, 0, 90}}},
      {"upper_right", 45, "a", {{70.711, -70.711, -45}}},
      {"lower_right", 135, "a", {{70.711, 70.711, 45}}},
      {"minus_90_is_270", -90, "a", {{-100, 0, 90}}},
      {"just_past_90_takes_lower_rule", 90.5, "a", {{99.996, 0.873, 89.5}}},
      {"two_at_top", 0, "ab", {{-5.497, -99.849, 3.151}, {5.497, -99.849, -3.151}}},
      {"two_at_bottom_left_to_right", 180, "ab", {{-5.497, 99.849, -3.151}, {5.497, 99.849, 3.151}}},
  };
  for (const Row& r : rows) {
    interp().call({".c", "delete", "all"});
    overlay->draw_arc_text(at_angle(r.center_angle, r.text));
    std::vector<DrawnItem> glyphs = drawn("text");
    ASSERT_EQ(glyphs.size(), r.glyphs.size()) << r.name;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_NEAR(glyphs[i].coords[0], r.glyphs[i].x, 1e-3) << r.name << " " << i;
      EXPECT_NEAR(glyphs[i].coords[1], r.glyphs[i].y, 1e-3) << r.name << " " << i;
      EXPECT_NEAR(turn(cget_number(glyphs[i].id, "-angle")), turn(r.glyphs[i].rotation), 1e-3)
          << r.name << " " << i;
      EXPECT_EQ(cget(glyphs[i].id, "-text"), r.text.substr(i, 1)) << r.name;
      EXPECT_EQ(cget(glyphs[i].id, "-anchor"), "center") << r.name;
    }
  }
}

TEST_F(ArcText, BlankTextOrNoCanvasDrawsNothing) {
  overlay->draw_arc_text(at_angle(0, " \u3000 "));
  EXPECT_TRUE(drawn().empty());
  overlay->canvas.reset();
  overlay->draw_arc_text(at_angle(0, "abc"));
  overlay->canvas = ".c";
  EXPECT_TRUE(drawn().empty());
}

TEST_F(ArcText, DrawsOnTheCanvasItIsGivenAndTrimsFirst) {
  interp().call({"canvas", ".preview"});
  overlay::ArcLabel label = at_angle(0, "  ab  ");
  label.canvas = ".preview";
  overlay->draw_arc_text(label);
  EXPECT_TRUE(drawn().empty());
  EXPECT_EQ(interp().call({".preview", "find", "all"}).elements().size(), 2u);
}

TEST_F(ArcText, LabelCutInTheFallbackEndsInDotsAndOneTooLongIsNotDrawn) {
  overlay::ArcLabel label = at_angle(0, "abcdefghijklmnopqrst");
  overlay->draw_arc_text(label);
  std::string drawn_text;
  for (const DrawnItem& item : drawn("text")) drawn_text += cget(item.id, "-text");
  EXPECT_EQ(drawn_text, "abcdefghijk...");
  EXPECT_EQ(font_of(drawn("text")[0].id).first, 7);
  interp().call({".c", "delete", "all"});
  label.radius = 0;
  overlay->draw_arc_text(label);
  EXPECT_TRUE(drawn().empty());
}

TEST_F(ArcText, ToolkitRejectingRotationGetsTheSameCharactersUnturned) {
  std::vector<std::vector<std::string>> created;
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
  EXPECT_NEAR(std::stod(created[0][2]), -5.497, 1e-3);
}

}  // namespace
