/*
 * Checks the square presentation: a panel with a row of layer tabs, a grid of item cells five to a
 * row, and a status line. Tests set the configuration, stage, selection and hover, call draw(),
 * then compare the canvas items with the hit rectangles that the same draw recorded. Drawing also
 * writes state back, pulling the active layer, selected index and row offset into range, so
 * several tests start from values that are out of range. Items are found by stacking order: the
 * panel is the first rectangle, then come tabs and cells, and the status line is the last text.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "overlay/overlay_fixture.h"

namespace {

using overlay::HitRect;
using overlaytest::DrawnItem;

class SquareDraw : public overlaytest::OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the code would go on with a fixture that is only half built.
    if (HasFatalFailure()) return;
    config["presentation_mode"] = "square";
  }
  // A layer of n items named "1" .. "n".
  static Json layer(const char* name, const char* shortcut, int n) {
    // Starting from an explicit array keeps n = 0 an empty list; a default Json would be null.
    Json items = Json::array();
    for (int i = 1; i <= n; ++i) items.push_back(std::to_string(i));
    return Json{{"name", name}, {"shortcut", shortcut}, {"items", items}};
  }
  // Relies on the panel being drawn beneath the other rectangles, and on a draw having happened:
  // front() on an empty list is undefined.
  DrawnItem panel() { return drawn("rectangle").front(); }
  std::string status_text() { return cget(drawn("text").back().id, "-text"); }
  std::vector<HitRect> rects_drawn() {
    std::vector<HitRect> out;
    for (const DrawnItem& r : drawn("rectangle")) {
      // Canvas rectangles carry no cell index, so 0 is a filler here. Compare the four edges, not
      // whole HitRect values.
      out.push_back({0, r.coords[0], r.coords[1], r.coords[2], r.coords[3]});
    }
    return out;
  }
};

TEST_F(SquareDraw, EmptyLayerShowsItsTextInOneRowsSpaceAndNoCells) {
  config["rings"] = Json::array({layer("空", "1", 0), layer("乙", "2", 3)});
  // Both values are out of range for a layer without items; the draw has to bring them back to 0,
  // as checked below.
  overlay->square_row_offset = 3;
  overlay->square_selected_index = 5;
  overlay->draw();
  DrawnItem p = panel();
  // Five 92 px cells need a 494 px panel, centred on the launch point and 28 px below it.
  EXPECT_EQ(p.coords, (std::vector<double>{960 - 247, 568, 960 + 247, 568 + 164}));
  std::vector<DrawnItem> text = drawn("text");
  // Looked up by its words, since the texts of two tabs come before it and the status line after
  // it.
  auto empty = std::find_if(text.begin(), text.end(),
                            [&](const DrawnItem& t) { return cget(t.id, "-text") == "当前环没有词条"; });
  ASSERT_NE(empty, text.end());
  EXPECT_EQ(empty->coords, (std::vector<double>{960, 568 + 64 + 28}));
  EXPECT_EQ(font_of(empty->id), (std::pair<int, std::string>{11, "normal"}));
  EXPECT_EQ(cget(empty->id, "-fill"), "#a8a8ad");
  EXPECT_TRUE(overlay->square_item_rects.empty());
  EXPECT_EQ(overlay->square_row_offset, 0);
  EXPECT_EQ(overlay->square_selected_index, 0);
  EXPECT_EQ(status_text(), "先选择层  ·  按 ↓ / Tab / Enter 锁定并进入词条  ·  当前：空");
  EXPECT_FALSE(overlay->pointer_line_id.has_value());
  EXPECT_TRUE(drawn("arc").empty());
}

TEST_F(SquareDraw, TabsSpanThePanelAndRecordTheirRectangles) {
  config["center_segments"] = Json::array({"中"});
  // Without a shortcut the tab falls back to the layer's position, counted from 1.
  config["rings"][2].erase("shortcut");
  overlay->active_ring = 9;  // past the last layer: becomes the centre layer and is stored
  overlay->draw();
  EXPECT_EQ(overlay->active_ring, 3);
  ASSERT_EQ(overlay->square_ring_rects.size(), 4u);
  DrawnItem p = panel();
  double x1 = p.coords[0];
  double y1 = p.coords[1];
  // The tabs share the panel width less 12 px at each side, and each is drawn 6 px narrower than
  // its share to leave a gap. In a 494 px panel four tabs get 470 / 4 = 117.5 px each and are
  // 111.5 px wide.
  double tab_w = (p.coords[2] - x1 - 24) / 4;
  for (int i = 0; i < 4; ++i) {
    HitRect expected{i, x1 + 12 + i * tab_w, y1 + 10, x1 + 12 + i * tab_w + tab_w - 6, y1 + 44};
    EXPECT_EQ(overlay->square_ring_rects[static_cast<size_t>(i)], expected) << i;
  }
  std::vector<std::string> t = texts();
  EXPECT_EQ(t[0], "1 景别");
  EXPECT_EQ(t[2], "3 " + config["rings"][2]["name"].get<std::string>());  // no shortcut key: the number
  EXPECT_EQ(t[3], "4 中心圆分区");
  // Only the active tab is bold and in the readable colour of its light fill.
  std::vector<DrawnItem> items = drawn("text");
  EXPECT_EQ(font_of(items[3].id), (std::pair<int, std::string>{10, "bold"}));
  EXPECT_EQ(cget(items[3].id, "-fill"), "#111111");
  EXPECT_EQ(font_of(items[0].id), (std::pair<int, std::string>{10, "normal"}));
  EXPECT_EQ(cget(items[0].id, "-fill"), "#ffffff");
  // The other end of the range: a negative layer goes to the first one, and the corrected value is
  // stored.
  overlay->active_ring = -4;
  overlay->draw();
  EXPECT_EQ(overlay->active_ring, 0);
}

TEST_F(SquareDraw, CellsCarryNumberLabelAndBadgeAndMatchTheirHitRectangles) {
  config["rings"] = Json::array({Json{{"name", "混"},
                                      {"items",
                                       {"甲乙丙", "复制 => hotkey:ctrl+c", "记事本 => open:notepad.exe",
                                        "站 => url:https://example.com", "[exit 3]", "六", "七"}}}});
  overlay->square_stage = "items";
  // Index 6 is the second cell of the second row, so the selection and the hover at index 1 fall
  // on different cells and their looks can be told apart.
  overlay->square_selected_index = 6;
  overlay->square_hover_index = 1;
  overlay->draw();
  ASSERT_EQ(overlay->square_item_rects.size(), 7u);
  std::vector<HitRect> rects = rects_drawn();
  // Longest label "[exit 3]": 8 characters at size 10 need 80 + 82 px.
  const double cell_w = 162;
  const double list_x1 = panel().coords[0] + 16;
  const double list_y1 = panel().coords[1] + 64;
  for (const HitRect& hit : overlay->square_item_rects) {
    // Five cells to a row: index 6 is row 1, column 1, so its box starts 162 px right of and 60 px
    // below the list corner. The box is 154 by 52 px, leaving gaps of 8 px both ways.
    int row = hit.index / 5;
    int col = hit.index % 5;
    EXPECT_EQ(hit, (HitRect{hit.index, list_x1 + col * cell_w, list_y1 + row * 60,
                            list_x1 + col * cell_w + cell_w - 8, list_y1 + row * 60 + 52}));
    // A hit rectangle is of use only where a cell is visible, so each one needs a drawn rectangle
    // with exactly the same edges.
    bool drawn_there = std::any_of(rects.begin(), rects.end(), [&](const HitRect& r) {
      return r.x1 == hit.x1 && r.y1 == hit.y1 && r.x2 == hit.x2 && r.y2 == hit.y2;
    });
    EXPECT_TRUE(drawn_there) << hit.index;
  }
  std::vector<std::string> t = texts();
  // After the tab text: number, label and badge per cell, then the status line.
  const std::vector<std::string> cells(t.begin() + 1, t.end() - 1);
  // Numbers restart in every row, so the sixth item shows 1 again; this agrees with the keys 1-5
  // named in the status line. Text before "=>" becomes the label and the action after it decides
  // the badge, while "[exit 3]" stays an ordinary label.
  EXPECT_EQ(cells, (std::vector<std::string>{"1",      "甲乙丙", "文", "2",  "复制", "键", "3",
                                             "记事本", "开",     "4",  "站", "网",   "5",  "[exit 3]",
                                             "文",     "1",      "六", "文", "2",    "七", "文"}));
  // Rectangle 0 is the panel and 1 the single tab, so cell i is at position i + 2: the hovered
  // cell 1 is box 3 and the selected cell 6 is box 8.
  std::vector<DrawnItem> cell_boxes = drawn("rectangle");
  EXPECT_EQ(cget(cell_boxes[2].id, "-fill"), "#303136");
  // The hovered cell keeps the resting fill under a wide frame; the selected one is lit.
  EXPECT_EQ(cget(cell_boxes[3].id, "-fill"), "#303136");  // hovered
  EXPECT_EQ(cget(cell_boxes[3].id, "-outline"), "#f5f5f5");
  EXPECT_EQ(cget(cell_boxes[3].id, "-width"), "3.0");
  EXPECT_EQ(cget(cell_boxes[8].id, "-fill"), "#ffffff");  // selected
  EXPECT_EQ(cget(cell_boxes[8].id, "-outline"), "#f5f5f5");
  EXPECT_EQ(cget(cell_boxes[8].id, "-width"), "1.0");
  std::vector<DrawnItem> text = drawn("text");
  // Text 0 is the tab and text 1 the first cell's number, which makes text 2 its label.
  EXPECT_EQ(font_of(text[2].id), (std::pair<int, std::string>{10, "bold"}));
  EXPECT_EQ(cget(text[2].id, "-anchor"), "w");
  EXPECT_EQ(status_text(), "当前层：混  ·  Tab/PgUp/PgDn/↑↓切行  ←→切词条  1-5选择");
}

TEST_F(SquareDraw, RingStageFramesOnlyTheHoveredCell) {
  config["rings"] = Json::array({layer("甲", "1", 3)});
  // The stage is left at its starting value, the layer stage. There index 0 must not light its
  // cell, although it would in the item stage.
  overlay->square_selected_index = 0;
  overlay->square_hover_index = 2;
  overlay->draw();
  std::vector<DrawnItem> boxes = drawn("rectangle");
  ASSERT_EQ(boxes.size(), 5u);  // panel, tab, three cells
  for (size_t cell = 2; cell < 5; ++cell) EXPECT_EQ(cget(boxes[cell].id, "-fill"), "#303136") << cell;
  EXPECT_EQ(cget(boxes[4].id, "-width"), "3.0") << "the hovered cell is framed";
  EXPECT_EQ(cget(boxes[2].id, "-width"), "1.0") << "in the layer stage no cell is selected";
  // A repaint without a hover must drop the wide frame, leaving the panel, the tab and the cells
  // all at 1 px.
  overlay->square_hover_index.reset();
  overlay->draw();
  for (const DrawnItem& b : drawn("rectangle")) EXPECT_EQ(cget(b.id, "-width"), "1.0");
}

TEST_F(SquareDraw, RowWindowFollowsTheSelectionWithARowSuffix) {
  config["rings"] = Json::array({layer("长", "1", 30)});
  overlay->screen.set({0, 0, 1920, 400});  // (400 - 160) / 60: four rows fit
  overlay->center = {960, 100};
  overlay->square_stage = "items";
  struct Row {
    const char* name;
    int selected;
    int offset_before;
    int offset_after;
    int first_index;
    std::string suffix;
  };
  // Thirty items make six rows, of which four show, so the offset can be at most 2. Index 27 is in
  // row 5: the window becomes rows 2 to 5 and its first cell is 2 * 5 = 10. Index 3 is in row 0
  // and pulls the window to the top. Index 14 is in row 2, already inside rows 1 to 4, so offset 1
  // stays. Index 99 is treated as 29.
  const std::vector<Row> rows = {
      {"below_last_shown_row_becomes_last", 27, 0, 2, 10, "  ·  第 6/6 行"},
      {"above_first_shown_row_becomes_first", 3, 2, 0, 0, "  ·  第 1/6 行"},
      {"inside_window_keeps_offset", 14, 1, 1, 5, "  ·  第 3/6 行"},
      {"past_the_end_is_pulled_back", 99, 0, 2, 10, "  ·  第 6/6 行"},
      {"window_never_runs_past_the_last_row", 29, 5, 2, 10, "  ·  第 6/6 行"},
  };
  for (const Row& r : rows) {
    overlay->square_selected_index = r.selected;
    overlay->square_row_offset = r.offset_before;
    overlay->draw();
    EXPECT_EQ(overlay->square_row_offset, r.offset_after) << r.name;
    ASSERT_EQ(overlay->square_item_rects.size(), 20u) << r.name;
    EXPECT_EQ(overlay->square_item_rects.front().index, r.first_index) << r.name;
    EXPECT_EQ(overlay->square_item_rects.front().y1, panel().coords[1] + 64) << r.name;
    std::string status = status_text();
    // The subtraction below is unsigned; with a status shorter than the suffix it would wrap and
    // substr would throw. Both lengths are in bytes, so the Chinese characters need no special
    // care.
    ASSERT_GE(status.size(), r.suffix.size()) << r.name;
    EXPECT_EQ(status.substr(status.size() - r.suffix.size()), r.suffix) << r.name;
    // Four rows: 66 + 4 * 52 + 3 * 8 + 46.
    EXPECT_EQ(panel().coords[3] - panel().coords[1], 344) << r.name;
  }
  EXPECT_EQ(overlay->square_selected_index, 29);
}

TEST_F(SquareDraw, PanelOpensBelowOrAboveTheLaunchPointInsideTheWorkArea) {
  config["rings"] = Json::array({layer("甲", "1", 3)});  // one row: 164 px high, 494 px wide
  struct Row {
    const char* name;
    overlay::ScreenRect screen;
    overlay::ScreenPoint center;
    double x1, y1;
  };
  // Preferred place: x = 960 - 247 = 713 and y = 500 + 28 = 528. From y = 1000 the panel would end
  // at 1192, past 1080, so it opens above at 808. In the 300 px area it would end at 342 below or
  // start at -42 above, hence the 24 px margin. On a 400 px wide area both side margins cannot
  // hold, and the left one wins. With an offset work area the result is relative to that area's
  // corner.
  const std::vector<Row> rows = {
      {"below", {0, 0, 1920, 1080}, {960, 500}, 713, 528},
      {"above_near_the_bottom", {0, 0, 1920, 1080}, {960, 1000}, 713, 1000 - 164 - 28},
      {"neither_fits_top_at_24", {0, 0, 1920, 300}, {960, 150}, 713, 24},
      {"left_edge", {0, 0, 1920, 1080}, {10, 500}, 24, 528},
      {"right_edge", {0, 0, 1920, 1080}, {1910, 500}, 1920 - 494 - 24, 528},
      {"work_area_offset", {1920, 100, 1920, 1080}, {1920 + 960, 100 + 500}, 713, 528},
      {"narrow_area_keeps_left_margin", {0, 0, 400, 1080}, {200, 500}, 24, 528},
  };
  for (const Row& r : rows) {
    overlay->screen.set(r.screen);
    overlay->center = r.center;
    overlay->draw();
    DrawnItem p = panel();
    EXPECT_EQ(p.coords[0], r.x1) << r.name;
    EXPECT_EQ(p.coords[1], r.y1) << r.name;
  }
}

TEST_F(SquareDraw, LongestLabelChoosesOneSizeForTheWholeLayer) {
  struct Row {
    const char* name;
    int label_chars;
    int size;
    double cell_w;
  };
  // 1920 px work area at five per row: cells may be up to (1872 - 34) / 5 = 367 px.
  const std::vector<Row> rows = {{"fits_at_10", 4, 10, 122},
                                 {"few_short_labels_92", 1, 10, 92},
                                 {"steps_down_to_9", 30, 9, 352},
                                 {"fits_nowhere_size_6_full_width", 60, 6, 367}};
  // A cell needs characters * size + 82 px, with 92 as the least. Four characters at 10 give 122.
  // Thirty give 382 at size 10, over the limit of 367, but 352 at size 9. Sixty still need 442 at
  // size 6, so the cell takes the full 367.
  for (const Row& r : rows) {
    std::string longest;
    for (int i = 0; i < r.label_chars; ++i) longest += "字";
    config["rings"] = Json::array({Json{{"name", "甲"}, {"items", {"短", longest}}}});
    overlay->draw();
    std::vector<DrawnItem> text = drawn("text");
    EXPECT_EQ(font_of(text[2].id).first, r.size) << r.name;  // the short label too
    // Text 5 is the second cell's label: the tab comes first, then number, label and badge for
    // each cell.
    EXPECT_EQ(font_of(text[5].id).first, r.size) << r.name;
    const HitRect& cell = overlay->square_item_rects[0];
    // Adding the 8 px gap turns the drawn box back into the cell's pitch.
    EXPECT_EQ(cell.x2 - cell.x1 + 8, r.cell_w) << r.name;
    EXPECT_GE(panel().coords[2] - panel().coords[0], 460) << r.name;
  }
}

TEST_F(SquareDraw, NoCanvasOrNoLayersLeavesTheHitListsAlone) {
  // A marker entry. If either call below got as far as rebuilding the hit lists, this list would
  // be cleared or refilled.
  overlay->square_ring_rects = {{0, 1, 2, 3, 4}};
  overlay->canvas.reset();
  // Called directly instead of through draw(), so that draw_square's own early returns are what is
  // tested: first without a canvas, then with a canvas but no layers.
  overlay->draw_square();
  overlay->canvas = ".c";
  config["rings"] = Json::array();
  overlay->draw_square();
  EXPECT_EQ(overlay->square_ring_rects.size(), 1u);
  EXPECT_TRUE(drawn().empty());
}

}  // namespace
