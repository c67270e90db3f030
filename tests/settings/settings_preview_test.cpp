// The live preview: the radial and the square picture read back from the preview canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "overlay/appearance.h"
#include "settings/preview_size.h"
#include "settings/settings_theme.h"
#include "settings_fixture.h"

namespace {

using settings::PREVIEW_LEAST_HEIGHT;
using settings::PREVIEW_LEAST_WIDTH;

// One canvas item as Tk reports it. For rectangles, ovals and arcs coords holds the bounding box
// as x1, y1, x2, y2; for a text it is the anchor point, and for lines and polygons a run of x, y
// pairs. It is a snapshot: after another drawing the id may no longer exist, so items are read
// again after each draw_preview.
struct Item {
  long long id = 0;
  std::string type;
  std::vector<double> coords;
};

// Builds one entry of the config's rings. Starting from Json::array() keeps an empty label list an
// array instead of null.
Json ring(const std::string& name, const std::string& shortcut, const std::vector<std::string>& labels) {
  Json items = Json::array();
  for (const std::string& label : labels) items.push_back(label);
  return Json{{"name", name}, {"shortcut", shortcut}, {"items", items}};
}

// Gives short distinct labels: numbered(3) is w1, w2, w3, and a count of 0 gives an empty list.
std::vector<std::string> numbered(int count) {
  std::vector<std::string> labels;
  for (int i = 1; i <= count; ++i) labels.push_back("w" + std::to_string(i));
  return labels;
}

// Base for the preview tests. A test changes the config, the form variables or the selected ring,
// calls draw_preview, and then reads the picture back from the Tk canvas through the helpers
// below. Nothing is cached between reads, so the helpers describe the latest drawing. Many checks
// index into the item lists and therefore depend on the drawing order.
class SettingsPreview : public settingstest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    start();
    settle();
    size_canvas(390, 650);
  }

  // A fixed canvas size, so that the geometry is the one worked out by hand.
  void size_canvas(int width, int height) {
    // The canvas leaves the packer and gets an explicit size from place, so the window's layout no
    // longer decides it. Tk applies geometry while handling events, hence the settle before the
    // size is read back. Tests may call this again to change the size.
    const std::string c = *app->settings().preview_canvas;
    tcl({"pack", "forget", c});
    tcl({"place", c, "-in", tcl({"winfo", "parent", c}), "-x", 0, "-y", 0, "-width", width, "-height",
         height});
    settle();
    ASSERT_EQ(std::stoi(tcl({"winfo", "width", c})), width);
    ASSERT_EQ(std::stoi(tcl({"winfo", "height", c})), height);
  }

  // Writes the mode texts that the form's variable holds. The drawing reads the mode from this
  // variable.
  void set_square(bool square) { app->settings().presentation_mode_var->set(square ? "方形输入法" : "圆环"); }

  // A form field of the appearance page laid over the stored appearance.
  void type_appearance(const std::string& key, const std::string& text) {
    // The Tcl variable's name is built from the key, so different keys do not share a value.
    // Typing a key again replaces its entry in the map.
    app->settings().appearance_vars[key] =
        std::make_unique<tk::Var>(app->interp(), "preview_test_" + key, tk::Obj(text));
  }

  std::vector<Item> items() {
    std::vector<Item> found;
    // Tk lists items from the lowest to the topmost, which is drawing order unless something is
    // restacked. Index 0 is therefore the background and index 1 the panel.
    for (const std::string& id :
         app->interp().call({*app->settings().preview_canvas, "find", "all"}).strings()) {
      Item item;
      item.id = std::stoll(id);
      item.type = tcl({*app->settings().preview_canvas, "type", id});
      for (const tk::Obj& value :
           app->interp().call({*app->settings().preview_canvas, "coords", id}).elements())
        item.coords.push_back(value.to_double());
      found.push_back(std::move(item));
    }
    return found;
  }
  std::string cget(const Item& item, const std::string& name) {
    return tcl({*app->settings().preview_canvas, "itemcget", item.id, name});
  }
  std::vector<Item> of_type(const std::string& type) {
    std::vector<Item> found;
    for (Item& item : items())
      if (item.type == type) found.push_back(item);
    return found;
  }
  // Texts by their -text, in drawing order.
  std::vector<std::string> texts() {
    std::vector<std::string> found;
    for (const Item& item : of_type("text")) found.push_back(cget(item, "-text"));
    return found;
  }
  std::optional<Item> text_item(const std::string& text) {
    // Returns the lowest match. For a label drawn with a shadow that is the shadow, since it is
    // drawn first.
    for (const Item& item : of_type("text"))
      if (cget(item, "-text") == text) return item;
    return std::nullopt;
  }
  // Arcs whose bounding box has this radius around the preview's centre.
  std::vector<Item> arcs_of_radius(double radius) {
    std::vector<Item> found;
    // Half the box width is the radius. Slices of one ring share the box of the full circle, so
    // this finds a whole ring at once, and the tolerance absorbs rounding of the scaled
    // coordinates.
    for (const Item& item : of_type("arc"))
      if (std::abs((item.coords[2] - item.coords[0]) / 2 - radius) < 0.01) found.push_back(item);
    return found;
  }
  // Width in pixels in the item's own font. Fonts differ between machines, so expected positions
  // that follow a text are computed from this instead of being written as constants.
  double measure(const Item& text) {
    return std::stod(tcl({"font", "measure", cget(text, "-font"), cget(text, "-text")}));
  }
  // Texts whose box reaches past the drawing's background.
  std::vector<std::string> outside_the_drawing() {
    // The background rectangle gives the drawing's size, which may be larger than the canvas
    // widget itself.
    const std::vector<double> drawing = items().at(0).coords;
    std::vector<std::string> found;
    for (const Item& item : of_type("text")) {
      const std::vector<tk::Obj> box =
          app->interp().call({*app->settings().preview_canvas, "bbox", item.id}).elements();
      // Tk returns an empty box for an item that has nothing to display; such an item cannot stick
      // out.
      if (box.size() == 4 && (box[0].to_double() < 0 || box[1].to_double() < 0 ||
                              box[2].to_double() > drawing[2] || box[3].to_double() > drawing[3]))
        found.push_back(cget(item, "-text"));
    }
    return found;
  }
  std::vector<std::string> fills(const std::vector<Item>& list) {
    std::vector<std::string> found;
    for (const Item& item : list) found.push_back(cget(item, "-fill"));
    return found;
  }
};

// Worked example: 390 x 650, the built-in appearance, three rings.
constexpr double kScale = 155.0 / 284.0;
constexpr double kCx = 195;
constexpr double kCy = 266.5;

TEST_F(SettingsPreview, Radial_WorkedExample_PlacesPanelRingsPointerTitleAndLegend) {
  app->settings().draw_preview();
  EXPECT_EQ(app->settings().preview_title_var->get(), "圆环预览");
  const std::vector<Item> all = items();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0].type, "rectangle");
  EXPECT_EQ(all[0].coords, (std::vector<double>{0, 0, 390, 650}));
  EXPECT_EQ(cget(all[0], "-fill"), UI_PREVIEW_PANEL);
  EXPECT_EQ(all[1].coords, (std::vector<double>{22, 18, 368, 515}));
  EXPECT_EQ(cget(all[1], "-fill"), UI_PREVIEW_BG);
  EXPECT_EQ(cget(all[1], "-outline"), "#24252a");

  // Ring i's slices reach out to 68 + 66 i + 58, scaled.
  for (int i = 0; i < 3; ++i) {
    // The ring step of 66 is the thickness 58 plus a gap of 8. For ring 0 the outer radius is 126,
    // or about 68.8 px after scaling.
    const std::vector<Item> slices = arcs_of_radius((68 + 66 * i + 58) * kScale);
    ASSERT_EQ(slices.size(), 6u) << "ring " << i;
    EXPECT_NEAR(slices[0].coords[0], kCx - (126 + 66 * i) * kScale, 0.01);
    EXPECT_NEAR(slices[0].coords[1], kCy - (126 + 66 * i) * kScale, 0.01);
    // Items run clockwise from the top, while Tk counts angles counter-clockwise from three
    // o'clock. Slice 1 of six covers compass 60 to 120, so it starts at 90 - 60 = 30 and extends
    // by -60.
    EXPECT_EQ(cget(slices[1], "-start"), "30.0");
    EXPECT_EQ(cget(slices[1], "-extent"), "-60.0");
    EXPECT_EQ(cget(slices[1], "-style"), "pieslice");
    EXPECT_EQ(cget(slices[1], "-outline"), "#777a82");
  }

  const std::vector<Item> ovals = of_type("oval");
  // The pointer's tip is the last oval drawn. It lies 155 px from the centre at compass 38: 195 +
  // 155 * sin 38 = 290.43 and 266.5 - 155 * cos 38 = 144.36.
  const Item tip = ovals.back();
  EXPECT_NEAR((tip.coords[0] + tip.coords[2]) / 2, 290.43, 0.01);
  EXPECT_NEAR((tip.coords[1] + tip.coords[3]) / 2, 144.36, 0.01);
  EXPECT_EQ(cget(tip, "-fill"), "#f5f5f5");
  const Item line = of_type("line").at(0);
  EXPECT_EQ(line.coords[0], kCx);
  EXPECT_EQ(line.coords[1], kCy);
  EXPECT_EQ(cget(line, "-width"), "2.0");

  const std::optional<Item> title = text_item("当前环：景别 (1)");
  ASSERT_TRUE(title.has_value());
  // The title starts 12 px inside the panel's left edge and 24 px below its bottom, at 515 + 24 =
  // 539.
  EXPECT_EQ(title->coords, (std::vector<double>{34, 539}));
  EXPECT_EQ(cget(*title, "-anchor"), "w");
  EXPECT_EQ(cget(*title, "-fill"), UI_TEXT);

  // The legend: one row at this width, each label 26 px right of its swatch and the next swatch
  // 22 px beyond the label's end.
  struct Legend {
    const char* text;
    const char* swatch;
  };
  const std::vector<Legend> legend = {
      {"当前项", "#ffffff"}, {"当前环", "#f7f7f8"}, {"非当前环", "#303136"}, {"连线", "#f5f5f5"}};
  const std::vector<Item> rectangles = of_type("rectangle");
  // Background, panel and four legend swatches. The swatches therefore begin at index 2.
  ASSERT_EQ(rectangles.size(), 6u);
  double x = 34;
  for (size_t i = 0; i < legend.size(); ++i) {
    EXPECT_EQ(rectangles[2 + i].coords, (std::vector<double>{x, 573, x + 16, 589})) << legend[i].text;
    EXPECT_EQ(cget(rectangles[2 + i], "-fill"), legend[i].swatch) << legend[i].text;
    // The default hover fill cannot be told from the active ring's: its swatch is outlined as
    // the hovered segment is.
    EXPECT_EQ(cget(rectangles[2 + i], "-outline"), i == 0 ? "#111111" : UI_BORDER) << legend[i].text;
    const std::optional<Item> label = text_item(legend[i].text);
    ASSERT_TRUE(label.has_value()) << legend[i].text;
    EXPECT_EQ(label->coords, (std::vector<double>{x + 26, 581}));
    EXPECT_EQ(cget(*label, "-fill"), UI_MUTED);
    x += 26 + measure(*label) + 22;
  }
  // The loop has already added the 22 px gap for a next entry, so it is taken off to get the end
  // of the last label.
  EXPECT_LE(x - 22, 368) << "the last entry ends inside the panel's right edge";
}

TEST_F(SettingsPreview, Radial_CurrentRing_FirstItemHovered_OthersActive_OtherRingsInactive) {
  struct Row {
    const char* name;
    int selected;
    int current;
  };
  // An index outside the three rings is clamped to the nearest one: 99 selects ring 2 and -3
  // selects ring 0.
  const std::vector<Row> rows = {{"second", 1, 1}, {"beyond the last", 99, 2}, {"negative", -3, 0}};
  for (const Row& row : rows) {
    app->settings().selected_ring_index = row.selected;
    app->settings().draw_preview();
    for (int i = 0; i < 3; ++i) {
      const std::vector<std::string> got = fills(arcs_of_radius((68 + 66 * i + 58) * kScale));
      // Each built-in ring has six items. In the current ring the first slice is drawn as hovered,
      // and the other rings have no hovered slice.
      std::vector<std::string> want(6, i == row.current ? "#f7f7f8" : "#303136");
      if (i == row.current) want[0] = "#ffffff";
      EXPECT_EQ(got, want) << row.name << ", ring " << i;
    }
  }
}

TEST_F(SettingsPreview, Radial_TypedOpacity_BlendsFillsOverTheDarkPanel_AndLegendKeepsFullColours) {
  // The spaces are part of the test: typed numbers are read with blanks around them.
  type_appearance("ring_opacity", " 0.5 ");
  type_appearance("inactive_fill", "#ff0000");
  app->settings().draw_preview();
  const std::vector<std::string> outer = fills(arcs_of_radius((68 + 66 * 2 + 58) * kScale));
  EXPECT_EQ(outer.at(0), overlay::blend_hex_color("#ff0000", UI_PREVIEW_BG, 0.5));
  const std::vector<std::string> inner = fills(arcs_of_radius((68 + 58) * kScale));
  // The typed opacity is not used for everything. At 0.5 the plain fills blend with 0.5, while the
  // hovered slice uses 0.62 and the outlines 0.58, so both stay a little stronger than the fills
  // around them.
  EXPECT_EQ(inner.at(0), overlay::blend_hex_color("#ffffff", UI_PREVIEW_BG, 0.62));
  EXPECT_EQ(inner.at(1), overlay::blend_hex_color("#f7f7f8", UI_PREVIEW_BG, 0.5));
  EXPECT_EQ(cget(arcs_of_radius((68 + 58) * kScale).at(0), "-outline"),
            overlay::blend_hex_color("#777a82", UI_PREVIEW_BG, 0.58));
  // Index 4 is the swatch for rings that are not current: background, panel, current item, current
  // ring, then this one.
  EXPECT_EQ(cget(of_type("rectangle").at(4), "-fill"), "#ff0000") << "the legend shows the colour itself";
}

TEST_F(SettingsPreview,
       Radial_HoverFillCloseToTheActiveFill_IsOutlined_AndTheLegendShowsTheTypedHoverColour) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> typed;
    std::string swatch;
    std::string mark;  // "" when the hovered slice is not outlined
  };
  // An outline appears only where hover and active fill are close. Its colour follows the hover
  // fill: dark on white, light on a dark fill.
  const std::vector<Row> rows = {
      {"the default look: white on near-white", {}, "#ffffff", "#111111"},
      {"a hover colour that stands out", {{"hover_fill", "#3b82f6"}}, "#3b82f6", ""},
      {"dark on dark", {{"hover_fill", "#303136"}, {"active_fill", "#26272b"}}, "#303136", "#f4f4f5"},
  };
  for (const Row& r : rows) {
    // Form values override the stored appearance, so those of the row before must go. The first
    // row then shows the stored colours alone.
    app->settings().appearance_vars.clear();
    for (const auto& [key, text] : r.typed) type_appearance(key, text);
    app->settings().draw_preview();
    const std::vector<Item> marks = of_type("polygon");
    const Item swatch = of_type("rectangle").at(2);
    EXPECT_EQ(cget(swatch, "-fill"), r.swatch) << r.name;
    if (r.mark.empty()) {
      EXPECT_TRUE(marks.empty()) << r.name;
      EXPECT_EQ(cget(swatch, "-outline"), UI_BORDER) << r.name;
      continue;
    }
    ASSERT_EQ(marks.size(), 1u) << r.name;
    EXPECT_EQ(cget(marks[0], "-outline"), r.mark) << r.name;
    // An empty fill leaves the polygon hollow, so the hover colour beneath it stays visible.
    EXPECT_EQ(cget(marks[0], "-fill"), "") << r.name;
    EXPECT_EQ(cget(swatch, "-outline"), r.mark) << r.name;
    // Inside the first item of the current ring (ring 0, compass 0 to 60), clear of its edges.
    for (size_t i = 0; i + 1 < marks[0].coords.size(); i += 2) {
      const double dx = marks[0].coords[i] - kCx;
      const double dy = marks[0].coords[i + 1] - kCy;
      const double radius = std::hypot(dx, dy);
      EXPECT_GT(radius, 68 * kScale) << r.name;
      EXPECT_LT(radius, 126 * kScale) << r.name;
      // Compass angle with 0 at the top, growing clockwise. Canvas y grows downwards, so dy is
      // negated: a point straight right of the centre has dx > 0 and dy = 0 and gives 90.
      const double angle = std::atan2(dx, -dy) * 180 / std::numbers::pi;
      EXPECT_GT(angle, 0) << r.name;
      EXPECT_LT(angle, 60) << r.name;
    }
  }
}

// Ring 2 must stay at its outer radius of 258 instead of moving inwards into the gap. Ring 1 is
// still the current one and is named in the title, but with no item to hover no slice is white.
TEST_F(SettingsPreview, Radial_RingWithoutItems_KeepsItsPlaceAndDrawsNothing) {
  app->config()["rings"][1]["items"] = Json::array();
  app->settings().selected_ring_index = 1;
  app->settings().draw_preview();
  EXPECT_TRUE(arcs_of_radius((68 + 66 + 58) * kScale).empty());
  EXPECT_EQ(arcs_of_radius((68 + 66 * 2 + 58) * kScale).size(), 6u);
  for (const std::string& fill : fills(of_type("arc"))) EXPECT_NE(fill, "#ffffff") << "no hovered slice";
  EXPECT_TRUE(text_item("当前环：焦段 (2)").has_value());
}

TEST_F(SettingsPreview, Radial_Title_FallsBackToTheRingNumber_AndShowsEmptyTextsAsEmpty) {
  // A missing name and an empty one are different cases: without the key the title says 环2, while
  // an empty string is kept and shown as nothing. The number in brackets falls back to the ring's
  // position, counted from 1.
  app->config()["rings"][1] = Json{{"items", Json::array({"a"})}};
  app->config()["rings"][2]["name"] = "";
  app->settings().selected_ring_index = 1;
  app->settings().draw_preview();
  EXPECT_TRUE(text_item("当前环：环2 (2)").has_value());
  app->settings().selected_ring_index = 2;
  app->settings().draw_preview();
  EXPECT_TRUE(text_item("当前环： (3)").has_value());
}

// An empty ring list falls back to the built-in three rings in this presentation. The square one
// shows no layers in the same case.
TEST_F(SettingsPreview, Radial_EmptyRings_DrawTheDefaultRings) {
  app->config()["rings"] = Json::array();
  app->settings().draw_preview();
  EXPECT_EQ(arcs_of_radius((68 + 66 * 2 + 58) * kScale).size(), 6u);
  EXPECT_TRUE(text_item("当前环：景别 (1)").has_value());
}

TEST_F(SettingsPreview, Radial_Centre_DiscWithHintsOrSegmentSlicesWithShadowedLabels) {
  app->settings().draw_preview();
  ASSERT_TRUE(text_item("激活中").has_value());
  EXPECT_EQ(text_item("激活中")->coords, (std::vector<double>{kCx, kCy - 6}));
  EXPECT_EQ(text_item("Tab")->coords, (std::vector<double>{kCx, kCy + 16}));
  EXPECT_EQ(cget(*text_item("Tab"), "-fill"), "#a8a8ad");

  app->config()["center_segments"] = Json::array({"甲", "乙", "丙"});
  // The second drawing has to replace the first completely, or the two hint texts would still be
  // found.
  app->settings().draw_preview();
  EXPECT_FALSE(text_item("激活中").has_value());
  EXPECT_FALSE(text_item("Tab").has_value());
  const double radius = 68 * kScale;
  const std::vector<Item> slices = arcs_of_radius(radius);
  ASSERT_EQ(slices.size(), 3u);
  for (const Item& slice : slices) EXPECT_EQ(cget(slice, "-fill"), "#101114");
  // Slice 1 of three covers compass 120 to 240, so its start is 90 - 120 = -30, which Tk reports
  // as 330.
  EXPECT_EQ(cget(slices[1], "-start"), "330.0") << "Tk keeps starts in 0..360";
  EXPECT_EQ(cget(slices[1], "-extent"), "-120.0");
  std::vector<Item> labels;
  for (const Item& item : of_type("text"))
    if (cget(item, "-text") == "乙") labels.push_back(item);
  ASSERT_EQ(labels.size(), 2u) << "shadow, then the label";
  // Compass 180: straight below the centre at 0.62 of the centre radius.
  EXPECT_NEAR(labels[1].coords[0], kCx, 0.01);
  EXPECT_NEAR(labels[1].coords[1], kCy + radius * 0.62, 0.01);
  // The shadow is offset by 1 px and must be drawn first; in the other order it would cover the
  // label.
  EXPECT_NEAR(labels[0].coords[0], kCx + 1, 0.01);
  EXPECT_EQ(cget(labels[0], "-fill"), "#09090b");
  EXPECT_EQ(cget(labels[1], "-fill"), "#f4f4f5");
  EXPECT_EQ(cget(labels[1], "-justify"), "center");
}

// Checks both sides of the limit, 8 and 9 segments. With the centre radius at about 37.1 px the
// labels move from 23.0 to 25.2 px from the middle, where neighbouring labels have more room.
TEST_F(SettingsPreview, Radial_CentreLabels_SitFurtherOutFromNineSegments) {
  struct Row {
    int count;
    double factor;
  };
  const double radius = 68 * kScale;
  for (const Row& row : std::vector<Row>{{1, 0.62}, {8, 0.62}, {9, 0.68}}) {
    Json segments = Json::array();
    for (int i = 0; i < row.count; ++i) segments.push_back("s" + std::to_string(i));
    app->config()["center_segments"] = segments;
    app->settings().draw_preview();
    EXPECT_EQ(arcs_of_radius(radius).size(), static_cast<size_t>(row.count));
    const std::optional<Item> first = text_item("s0");
    ASSERT_TRUE(first.has_value()) << row.count;
    // The first segment starts at the top and its label sits in its middle, half of 360 / count.
    // That is 180 degrees for one segment, 22.5 for eight and 20 for nine.
    const double angle = 180.0 / row.count * std::numbers::pi / 180;
    // The shadow comes first; the label lies 1 px up and left of it.
    EXPECT_NEAR(first->coords[0] - 1, kCx + std::sin(angle) * radius * row.factor, 0.01) << row.count;
    EXPECT_NEAR(first->coords[1] - 1, kCy - std::cos(angle) * radius * row.factor, 0.01) << row.count;
  }
}

TEST_F(SettingsPreview, Radial_EmptyLabel_GetsItsSliceAndNoText) {
  // An empty and a blank label stand for the two ways of having no visible text. Both items still
  // count when the ring is divided, so the slices are three in the ring and one in the centre.
  app->config()["rings"] = Json::array({ring("a", "1", {"", "   ", "x"})});
  app->config()["center_segments"] = Json::array({"c"});
  app->settings().draw_preview();
  const size_t arcs = of_type("arc").size();
  EXPECT_EQ(arcs, 3u + 1u);
  EXPECT_FALSE(text_item("").has_value()) << "neither the empty nor the blank label is written";
  EXPECT_TRUE(text_item("x").has_value());
}

// The scale is capped at 1. This menu needs only 40 + 26 = 66 px up to the pointer's tip, so
// fitting it to the 155 px available would otherwise enlarge it about 2.3 times.
TEST_F(SettingsPreview, Radial_SmallMenu_IsNotEnlarged) {
  type_appearance("ring_thickness", "20");
  type_appearance("first_ring_radius", "40");
  type_appearance("ring_gap", "4");
  app->config()["rings"] = Json::array({ring("a", "1", {"x", "y"})});
  app->settings().draw_preview();
  // first_ring_radius 40 and thickness 20 give an inner radius of 20, at scale 1.
  EXPECT_EQ(arcs_of_radius(40).size(), 2u);
  const Item tip = of_type("oval").back();
  EXPECT_NEAR((tip.coords[0] + tip.coords[2]) / 2, kCx + std::sin(38 * std::numbers::pi / 180) * 66, 0.01);
}

TEST_F(SettingsPreview, Drawing_TakesTheCanvasSize_NeverLessThanThePictureNeeds_AndHoldsEveryText) {
  struct Row {
    const char* name;
    int width, height;
    double drawn_width, drawn_height;
  };
  // Below the least size the picture is drawn at 304 by 400 even though the canvas shows only part
  // of it. From there on it takes the canvas size.
  const std::vector<Row> rows = {
      {"smaller than the picture needs", 200, 300, PREVIEW_LEAST_WIDTH, PREVIEW_LEAST_HEIGHT},
      {"exactly what it needs", 304, 400, 304, 400},
      {"the window's least size", 386, 540, 386, 540},
      {"tall and wide", 460, 900, 460, 900},
  };
  // The rows and positions here are written for these two values. If the constants change, the
  // test stops at once and the numbers have to be worked out again.
  ASSERT_EQ(PREVIEW_LEAST_WIDTH, 304);
  ASSERT_EQ(PREVIEW_LEAST_HEIGHT, 400);
  for (const Row& row : rows) {
    size_canvas(row.width, row.height);
    for (bool square : {false, true}) {
      set_square(square);
      app->settings().draw_preview();
      // The panel leaves room for the texts below it, 110 px for the square and 120 px for the
      // radial picture, but stops growing at a fixed bottom. At height 540 the bottoms are 430 and
      // 420; at 900 both limits apply, 460 and 515.
      const double panel_bottom =
          square ? std::min(row.drawn_height - 110, 460.0) : std::min(row.drawn_height - 120, 515.0);
      EXPECT_EQ(items().at(0).coords, (std::vector<double>{0, 0, row.drawn_width, row.drawn_height}))
          << row.name;
      EXPECT_EQ(items().at(1).coords,
                (std::vector<double>{22, square ? 26.0 : 18.0, row.drawn_width - 22, panel_bottom}))
          << row.name;
      // Comparing with an empty list makes a failure print the texts that stick out.
      EXPECT_EQ(outside_the_drawing(), std::vector<std::string>{}) << row.name << (square ? ", square" : "");
    }
  }
}

TEST_F(SettingsPreview, Radial_Legend_GoesOnASecondLine_WhereOneLineWouldPassThePanelEdge) {
  size_canvas(304, 400);
  app->settings().draw_preview();
  const std::vector<Item> rectangles = of_type("rectangle");
  // At this width the panel's right edge is 304 - 22 = 282. Three entries fit before it and the
  // fourth does not.
  ASSERT_EQ(rectangles.size(), 6u);
  // Title at 280 + 24, the legend 42 below it; the last entry starts a line 26 px lower.
  EXPECT_EQ(rectangles[2].coords, (std::vector<double>{34, 338, 50, 354}));
  EXPECT_EQ(rectangles[4].coords[1], 338);
  EXPECT_EQ(rectangles[5].coords, (std::vector<double>{34, 364, 50, 380}));
  // The label keeps its usual offsets on the new line: 34 + 26 = 60 across and the middle of the
  // swatch, 372, down.
  EXPECT_EQ(text_item("连线")->coords, (std::vector<double>{60, 372}));
}

TEST_F(SettingsPreview, LongRingName_IsShortenedInTheTitleAndTheCaption_AtThePanelEdge) {
  const std::string name = "常用短语、邮件签名与会议纪要的模板合集";
  app->config()["rings"][0]["name"] = name;
  for (bool square : {false, true}) {
    set_square(square);
    app->settings().draw_preview();
    const std::vector<Item> all = of_type("text");
    // The cut position depends on the font, so the text is found by its prefix instead of by its
    // full wording.
    const auto title = std::find_if(all.begin(), all.end(), [&](const Item& item) {
      return cget(item, "-text").starts_with(square ? "方形模式：常用" : "当前环：常用");
    });
    ASSERT_NE(title, all.end()) << square;
    EXPECT_TRUE(cget(*title, "-text").ends_with("…")) << cget(*title, "-text");
    // The limit is the panel's right edge at canvas width 390, measured with the ellipsis
    // included.
    EXPECT_LE(title->coords[0] + measure(*title), 368) << cget(*title, "-text");
  }
}

// Without a canvas draw_preview still cancels the pending job and empties the optional, but
// returns before it writes the title. The text set beforehand would be overwritten otherwise.
TEST_F(SettingsPreview, WithoutCanvas_OnlyDropsThePendingRedraw) {
  app->settings().schedule_preview_redraw();
  const tk::Job pending = *app->settings().preview_redraw_job;
  const std::optional<std::string> canvas = app->settings().preview_canvas;
  app->settings().preview_canvas.reset();
  app->settings().preview_title_var->set("unchanged");
  app->settings().draw_preview();
  // The path is put back before the checks, so the settings hold their canvas again when the test
  // ends.
  app->settings().preview_canvas = canvas;
  EXPECT_FALSE(pending.pending());
  EXPECT_FALSE(app->settings().preview_redraw_job.has_value());
  EXPECT_EQ(app->settings().preview_title_var->get(), "unchanged");
}

// Goes through the delayed path in both directions. The title names the presentation, so waiting
// for it shows that the new drawing has run before the canvas texts are read.
TEST_F(SettingsPreview, DebouncedRedraw_FollowsThePresentationChosenInTheForm) {
  set_square(true);
  app->settings().schedule_preview_redraw();
  ASSERT_TRUE(pump_until([&] { return app->settings().preview_title_var->get() == "方形预览"; }));
  EXPECT_TRUE(text_item("方形模式：景别 · 每行 5 个").has_value());
  set_square(false);
  app->settings().schedule_preview_redraw();
  ASSERT_TRUE(pump_until([&] { return app->settings().preview_title_var->get() == "圆环预览"; }));
  EXPECT_TRUE(text_item("当前环：景别 (1)").has_value());
}

// --- Square presentation ---

class SquarePreview : public SettingsPreview {
 protected:
  void SetUp() override {
    SettingsPreview::SetUp();
    set_square(true);
    app->config()["rings"] = Json::array(
        {ring("a", "1", numbered(12)), ring("b", "2", {"x"}), ring("c", "3", {"y"}), ring("d", "4", {"z"})});
    app->settings().square_items_per_row_var->set("5");
  }
  std::vector<Item> rectangles() { return of_type("rectangle"); }
};

TEST_F(SquarePreview, WorkedExample_FourLayers_PanelTabsCellsCaptionAndHint) {
  app->settings().draw_preview();
  EXPECT_EQ(app->settings().preview_title_var->get(), "方形预览");
  const std::vector<Item> rects = rectangles();
  // Background, square panel, four tabs, twelve cells: the dark radial panel is left out.
  ASSERT_EQ(rects.size(), 2u + 4u + 12u);
  EXPECT_EQ(rects[1].coords, (std::vector<double>{22, 26, 368, 460}));
  EXPECT_EQ(cget(rects[1], "-fill"), "#101114");
  EXPECT_EQ(cget(rects[1], "-outline"), "#777a82");
  // Four tabs share x 38 to 346 with 6 px between them: (308 - 3 * 6) / 4 = 72.5 each. The last
  // one starts at 38 + 3 * 78.5 = 273.5.
  EXPECT_EQ(rects[2].coords, (std::vector<double>{38, 48, 110.5, 86}));
  EXPECT_EQ(rects[5].coords, (std::vector<double>{273.5, 48, 346, 86}));
  EXPECT_EQ(cget(rects[2], "-fill"), "#f7f7f8");
  EXPECT_EQ(cget(rects[2], "-outline"), "#f5f5f5");
  EXPECT_EQ(cget(rects[3], "-fill"), "#303136");
  EXPECT_EQ(cget(rects[3], "-outline"), "#777a82");

  struct Cell {
    int index;
    double x1, y1;
  };
  // Cells are 54 by 48 with 8 px between them, so columns are 62 and rows 56 apart. Index 11 is
  // row 2, column 1 at five per row: x is 40 + 62 = 102 and y is 108 + 2 * 56 = 220.
  for (const Cell& cell : std::vector<Cell>{{0, 40, 108}, {4, 288, 108}, {5, 40, 164}, {11, 102, 220}}) {
    const Item& r = rects[6 + static_cast<size_t>(cell.index)];
    EXPECT_EQ(r.coords, (std::vector<double>{cell.x1, cell.y1, cell.x1 + 54, cell.y1 + 48})) << cell.index;
  }
  EXPECT_EQ(cget(rects[6], "-fill"), "#ffffff");
  EXPECT_EQ(cget(rects[6], "-outline"), "#f5f5f5");
  EXPECT_EQ(cget(rects[7], "-fill"), "#303136");

  const std::vector<std::string> all = texts();
  std::vector<std::string> numbers;
  // Texts come as four tabs, then a number and a label for each cell, then the caption and the
  // hint. Of the 30 texts the loop takes every second one from 4 to 26, which are the twelve
  // numbers. They restart in each row because a digit picks within the current row.
  for (size_t i = 4; i + 1 < all.size() - 2; i += 2) numbers.push_back(all[i]);
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4", "5", "1", "2", "3", "4", "5", "1", "2"}));
  const std::vector<Item> text_items = of_type("text");
  EXPECT_EQ(text_items[4].coords, (std::vector<double>{47, 122}));
  EXPECT_EQ(text_items[5].coords, (std::vector<double>{65, 123}));
  EXPECT_EQ(cget(text_items[5], "-fill"), "#111111") << "readable on the selected cell";
  // Index 7 is the label of the second cell, which is not chosen and keeps the light text.
  EXPECT_EQ(cget(text_items[7], "-fill"), "#f4f4f5");

  const std::optional<Item> caption = text_item("方形模式：a · 每行 5 个");
  ASSERT_TRUE(caption.has_value());
  // The caption is 24 px below the panel's bottom at 460, and the hint another 24 px down at 508.
  EXPECT_EQ(caption->coords, (std::vector<double>{34, 484}));
  EXPECT_EQ(cget(*caption, "-fill"), UI_TEXT);
  // Too wide for the panel: broken after its first clause, below the caption.
  const Item hint = text_items.back();
  EXPECT_EQ(cget(hint, "-text"),
            "先按 1-9 选择环层，再用数字选择当前行候选；\nTab/PgUp/PgDn/↑↓ 切行，←→ 切词条");
  EXPECT_EQ(hint.coords, (std::vector<double>{34, 508}));
  EXPECT_EQ(cget(hint, "-anchor"), "nw");
  // The wrapping width runs from the text's left edge to the panel's right edge: 368 - 34 = 334.
  EXPECT_EQ(cget(hint, "-width"), "334");
  EXPECT_EQ(cget(hint, "-fill"), UI_MUTED);
}

// The chosen cell normally has a thin outline. When its fill is close to the other cells' #303136,
// the outline becomes 2 px wide and takes the colour used for text on that fill.
TEST_F(SquarePreview, ChosenCell_WhoseFillCannotBeToldFromTheOthers_IsOutlinedInItsReadableColour) {
  struct Row {
    const char* name;
    std::string hover_fill;
    std::string outline;
    std::string width;
  };
  const std::vector<Row> rows = {
      {"the default look: white among dark cells", "#ffffff", "#f5f5f5", "1.0"},
      {"a hover colour close to the cells'", "#35363c", "#f4f4f5", "2.0"},
  };
  for (const Row& r : rows) {
    type_appearance("hover_fill", r.hover_fill);
    app->settings().draw_preview();
    const std::vector<Item> rects = rectangles();
    ASSERT_GT(rects.size(), 7u) << r.name;
    EXPECT_EQ(cget(rects[6], "-fill"), r.hover_fill) << r.name;
    EXPECT_EQ(cget(rects[6], "-outline"), r.outline) << r.name;
    EXPECT_EQ(cget(rects[6], "-width"), r.width) << r.name;
    EXPECT_EQ(cget(rects[7], "-outline"), "#777a82") << r.name << ": the other cells as before";
  }
}

TEST_F(SquarePreview, KeyHint_StaysOneLineWhereItFits_ElseBreaksAfterItsFirstClause_AndWrapsAtThePanelEdge) {
  const std::string whole = "先按 1-9 选择环层，再用数字选择当前行候选；Tab/PgUp/PgDn/↑↓ 切行，←→ 切词条";
  struct Row {
    const char* name;
    int width;
    int lines;
  };
  // At the least width the first clause or the second is itself too long, so the canvas wraps it
  // and three lines appear from a text with one break.
  const std::vector<Row> rows = {{"wide", 600, 1}, {"the window's", 386, 2}, {"least", 304, 3}};
  for (const Row& row : rows) {
    size_canvas(row.width, 560);
    app->settings().draw_preview();
    const Item hint = of_type("text").back();
    const std::string text = cget(hint, "-text");
    std::string joined = text;
    // Only the break that the drawing inserts is in -text. Lines wrapped by the canvas through
    // -width leave no newline there, so removing one is enough to get the whole hint back.
    if (const size_t at = joined.find('\n'); at != std::string::npos) joined.erase(at, 1);
    EXPECT_EQ(joined, whole) << row.name;
    EXPECT_EQ(text != whole, row.lines > 1) << row.name;
    const std::vector<tk::Obj> box =
        app->interp().call({*app->settings().preview_canvas, "bbox", hint.id}).elements();
    ASSERT_EQ(box.size(), 4u);
    // The number of lines shown is the box height divided by the font's line height. The tolerance
    // allows for the few extra pixels of a Tk bounding box.
    const double lines = (box[3].to_double() - box[1].to_double()) /
                         std::stod(tcl({"font", "metrics", cget(hint, "-font"), "-linespace"}));
    EXPECT_NEAR(lines, row.lines, 0.25) << row.name;
    EXPECT_LE(box[2].to_double(), row.width - 22) << row.name << ": inside the panel's right edge";
  }
}

TEST_F(SquarePreview, ItemsPerRowTexts_AreReadAsAWholeNumberFrom1To9) {
  struct Row {
    const char* text;
    int per_row;
  };
  // Text that is not a finite number falls back to 5. A fraction is cut off, so 3.9 gives 3, and
  // the result is then limited to 1 to 9: 0 and -2 give 1, 12 gives 9.
  const std::vector<Row> rows = {{"", 5},   {"abc", 5}, {"3.9", 3}, {" 0 ", 1},
                                 {"-2", 1}, {"12", 9},  {"inf", 5}};
  for (const Row& row : rows) {
    app->settings().square_items_per_row_var->set(row.text);
    app->settings().draw_preview();
    EXPECT_TRUE(text_item("方形模式：a · 每行 " + std::to_string(row.per_row) + " 个").has_value())
        << row.text;
    // Three rows at most, and no more cells than the twelve items: 3 per row gives 9 cells, 9 per
    // row gives 12 and not 27.
    const size_t cells = static_cast<size_t>(std::min(12, row.per_row * 3));
    EXPECT_EQ(rectangles().size(), 6u + cells) << row.text;
  }
}

TEST_F(SquarePreview, OnlyThreeRowsAreShown) {
  app->config()["rings"][0]["items"] = Json::array();
  for (const std::string& label : numbered(20)) app->config()["rings"][0]["items"].push_back(label);
  app->settings().draw_preview();
  // Twenty items at five per row would fill four rows; the last five are left out, leaving 15
  // cells.
  EXPECT_EQ(rectangles().size(), 6u + 15u);
}

TEST_F(SquarePreview, AWideLabelBeyondTheThirdRow_LowersTheLabelFontOfEveryCell) {
  const auto first_label_size = [&] {
    // Index 5 is the label of the first cell, after four tab texts and that cell's number.
    const std::string font = cget(of_type("text").at(5), "-font");
    return std::stoi(tcl({"font", "configure", font, "-size"}));
  };
  app->settings().draw_preview();
  EXPECT_EQ(first_label_size(), 9);
  // These eight fill up to item 20, so the wide label becomes the first of row five and is not
  // drawn. Without them it would be the thirteenth item, on the visible third row. The font size
  // is thus chosen from all items of the layer, not just from the ones shown.
  for (const std::string& label : numbered(8)) app->config()["rings"][0]["items"].push_back(label);
  app->config()["rings"][0]["items"].push_back("一个很长很长的词条");
  app->settings().draw_preview();
  EXPECT_LT(first_label_size(), 9);
}

TEST_F(SquarePreview, LayerChoice_IsClamped_AndTheCentreLayerComesLast) {
  app->config()["center_segments"] = Json::array({"c1"});
  app->config()["center_square_shortcut"] = "5";
  // With a centre layer there are five tabs, so 99 is clamped to index 4, the centre layer, and
  // not to the last ring.
  app->settings().selected_ring_index = 99;
  app->settings().draw_preview();
  const std::vector<Item> rects = rectangles();
  ASSERT_GE(rects.size(), 7u);
  for (size_t tab = 0; tab < 5; ++tab)
    EXPECT_EQ(cget(rects[2 + tab], "-fill"), tab == 4 ? "#f7f7f8" : "#303136") << tab;
  const std::string centre_tab = texts().at(4);
  EXPECT_EQ(centre_tab.rfind("5 ", 0), 0u) << centre_tab << ": the centre layer's shortcut, then its name";
  EXPECT_TRUE(text_item("方形模式：中心圆分区 · 每行 5 个").has_value());

  app->settings().selected_ring_index = -4;
  app->settings().draw_preview();
  // A negative index is clamped to the first layer.
  EXPECT_EQ(cget(rectangles()[2], "-fill"), "#f7f7f8");
}

TEST_F(SquarePreview, LayerWithoutItems_ShowsNoCells_AndNamelessLayersShowTheirNumber) {
  // Without name and shortcut the layer's position stands in for both: the tab shows 1 and then
  // 环1, and the caption uses the same name. The tab itself remains although there are no cells.
  app->config()["rings"][0] = Json{{"items", Json::array()}};
  app->settings().draw_preview();
  EXPECT_EQ(rectangles().size(), 6u);
  EXPECT_TRUE(text_item("1 环1").has_value());
  EXPECT_TRUE(text_item("方形模式：环1 · 每行 5 个").has_value());
}

// No default layers are filled in here. With nothing selected there is no caption either, so the
// one remaining text is the key hint.
TEST_F(SquarePreview, NoLayers_DrawsThePanelAndTheHint) {
  app->config()["rings"] = Json::array();
  app->settings().draw_preview();
  EXPECT_EQ(rectangles().size(), 2u);
  EXPECT_EQ(texts().size(), 1u);
}

}  // namespace
