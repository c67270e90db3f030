// The square panel's stages, hit tests and navigation on the application's own overlay.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "overlay/interaction_fixture.h"

namespace {

using overlaytest::test_ring;

// Three rings (the second without a name) and centre segments: four layers, the centre last.
class SquareNav : public overlaytest::InteractionTest {
 protected:
  // The overlay is not opened here: many of the tests set its fields and call its methods directly
  // while it is closed.
  void SetUp() override {
    InteractionTest::SetUp();
    if (HasFatalFailure()) return;
    Json unnamed = test_ring("b", 2);
    // Without the key, the label has to be made from the ring's position, which the status texts
    // of the layer switch show.
    unnamed.erase("name");
    app->config()["rings"] = Json::array({test_ring("a", 7, "1"), unnamed, test_ring("c", 0, "3")});
    app->config()["center_segments"] = Json::array({"中心甲", "中心乙"});
    app->config()["presentation_mode"] = "square";
    app->config()["square_items_per_row"] = 3;
  }
};

TEST_F(SquareNav, StageOperations_ResetSelectionHoverAndOffset_AndKeepTheLayer) {
  overlay->active_ring = 2;  // a layer without items enters its grid all the same
  // Entering the grid while already in it must reset just as much as entering it from the tabs.
  for (const char* stage : {"ring", "items"}) {
    // Every field starts from a value other than the one expected afterwards, so a field that was
    // not reset shows up.
    overlay->square_stage = stage;
    overlay->square_selected_index = 4;
    overlay->square_hover_index = 2;
    overlay->square_row_offset = 1;
    overlay->enter_square_items();
    EXPECT_EQ(overlay->square_stage, "items") << stage;
    EXPECT_EQ(overlay->square_selected_index, 0) << stage;
    EXPECT_EQ(overlay->square_hover_index, std::nullopt) << stage;
    EXPECT_EQ(overlay->square_row_offset, 0) << stage;
    EXPECT_EQ(overlay->active_ring, 2) << stage;
  }
  overlay->square_selected_index = 5;
  overlay->square_hover_index = 1;
  overlay->reset_square_to_ring_stage();
  EXPECT_TRUE(overlay->is_square_ring_stage());
  EXPECT_EQ(overlay->square_selected_index, 0);
  EXPECT_EQ(overlay->square_hover_index, std::nullopt);
  EXPECT_EQ(overlay->active_ring, 2);
}

TEST_F(SquareNav, HitTests_CountEveryEdgeInside_TheEarlierRecordWins_AndSubtractTheWorkAreaOrigin) {
  // The origin is subtracted from a screen point before the comparison: (-1900, 140) becomes (20,
  // 40), inside the first cell, and (-1829, 160) becomes (91, 60), one pixel past the right edge
  // of the second.
  overlay->screen.set({-1920, 100, 1920, 1040});
  // Set by hand in place of painted ones: first the index, then left, top, right and bottom. The
  // cells share the edge at x = 50, where the point (-1870, 150) lands.
  overlay->square_item_rects = {{4, 10, 20, 50, 60}, {5, 50, 20, 90, 60}};
  overlay->square_ring_rects = {{2, 0, 0, 30, 10}};
  struct Row {
    const char* name;
    overlay::ScreenPoint point;
    std::optional<int> item, tab;
  };
  const std::vector<Row> rows = {
      {"inside the first cell", {-1900, 140}, 4, std::nullopt},
      {"on the shared edge: the earlier record", {-1870, 150}, 4, std::nullopt},
      {"right edge of the second cell", {-1830, 160}, 5, std::nullopt},
      {"just beyond it", {-1829, 160}, std::nullopt, std::nullopt},
      {"top left corner of the tab", {-1920, 100}, std::nullopt, 2},
      {"bottom right corner of the tab", {-1890, 110}, std::nullopt, 2},
      {"screen point without the origin subtracted", {10, 20}, std::nullopt, std::nullopt},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(overlay->square_item_at(r.point), r.item) << r.name;
    EXPECT_EQ(overlay->square_ring_at(r.point), r.tab) << r.name;
  }
  // The test relies on the recorded rectangles alone, so a point that hit a cell before finds
  // nothing once they are gone.
  overlay->square_item_rects.clear();
  EXPECT_EQ(overlay->square_item_at({-1900, 140}), std::nullopt) << "no repaint, no cell";
}

TEST_F(SquareNav, Moves_StopAtTheGridsEdges_WithoutWrapping_AndLandOnTheLastItemOfAShortRow) {
  // 7 items at 3 per row: rows 0-2, 3-5 and 6.
  struct Row {
    const char* name;
    int selected, col, row, expected;
  };
  // A target past the end is pulled back only if its row exists: 4 + 3 = 7 becomes 6, and the
  // diagonal 4 + 1 + 3 = 8 does too. From 6 there is no row below, so the selection stays.
  // Sideways moves stop at the row's ends, which keeps 3 from becoming 2.
  const std::vector<Row> rows = {
      {"down from the middle row's end", 5, 0, 1, 6},
      {"down into the missing column of the short row", 4, 0, 1, 6},
      {"right at the short row's end", 6, 1, 0, 6},
      {"up from the short row keeps the column", 6, 0, -1, 3},
      {"left at a row's start does not wrap up", 3, -1, 0, 3},
      {"right at a row's end does not wrap down", 2, 1, 0, 2},
      {"up from the first row", 0, 0, -1, 0},
      {"down past the last row", 6, 0, 1, 6},
      {"diagonal held by the last item", 4, 1, 1, 6},
  };
  overlay->active_ring = 0;
  for (const Row& r : rows) {
    overlay->square_stage = "items";
    overlay->square_selected_index = r.selected;
    // Purely vertical rows go through square_move_row, so both ways of moving are held to the same
    // limits.
    if (r.col == 0) {
      overlay->square_move_row(r.row);
    } else {
      overlay->square_move(r.col, r.row);
    }
    EXPECT_EQ(overlay->square_selected_index, r.expected) << r.name;
    EXPECT_EQ(overlay->square_stage, "items") << r.name;
  }
  // Layer 2 is a ring without items; 4 and -1 lie outside the four layers. The selection must
  // survive in each case, so no limit may be computed from an empty list.
  for (int layer : {2, 4, -1}) {
    overlay->active_ring = layer;
    overlay->square_selected_index = 3;
    overlay->square_move(1, 1);
    EXPECT_EQ(overlay->square_selected_index, 3) << "layer " << layer << ": no items, nothing moves";
  }
}

TEST_F(SquareNav, MoveRing_IsHeldAtBothEnds_ReturnsToTheTabs_AndRemembersOnlyRings) {
  struct Row {
    const char* name;
    int from;
    const char* stage;
    int delta;
    int active, remembered;
  };
  const std::vector<Row> rows = {
      {"onto the centre layer", 2, "ring", 1, 3, 7},
      {"past the last layer in the grid", 3, "items", 1, 3, 7},
      {"before the first layer", 0, "items", -1, 0, 0},
      {"back to a ring", 3, "ring", -1, 2, 2},
  };
  for (const Row& r : rows) {
    // No layer has the index 7, so a 7 afterwards proves that the remembered ring was not written.
    // It stays for the centre layer, while the move held at layer 0 does write 0.
    app->settings().selected_ring_index = 7;
    overlay->active_ring = r.from;
    // Rows that start in the grid must end in the tabs even when the layer is held at an end and
    // does not change.
    overlay->square_stage = r.stage;
    overlay->square_selected_index = 1;
    overlay->square_move_ring(r.delta);
    EXPECT_EQ(overlay->active_ring, r.active) << r.name;
    EXPECT_EQ(app->settings().selected_ring_index, r.remembered) << r.name;
    EXPECT_EQ(overlay->square_stage, "ring") << r.name;
    EXPECT_EQ(overlay->square_selected_index, 0) << r.name;
  }
}

TEST_F(SquareNav, SwitchRing_PointsOrLocksTheLayer_WithItsStatus_AndIgnoresAnIndexOutsideTheList) {
  app->settings().selected_ring_index = 0;
  // With false the layer is only pointed at and the tabs stay; without the second argument, as
  // further down, the layer is locked and its grid entered.
  overlay->switch_square_ring(3, false);
  EXPECT_EQ(app->status(), "已指向层：中心圆分区，按 ↓ / Tab / Enter 进入词条");
  EXPECT_EQ(overlay->active_ring, 3);
  EXPECT_TRUE(overlay->is_square_ring_stage());
  EXPECT_EQ(app->settings().selected_ring_index, 0) << "the centre layer is never remembered";

  overlay->square_selected_index = 1;
  overlay->switch_square_ring(1);
  EXPECT_EQ(app->status(), "已锁定层：环2，请选择词条") << "a ring without a name";
  EXPECT_EQ(overlay->square_stage, "items");
  EXPECT_EQ(overlay->square_selected_index, 0);
  EXPECT_EQ(app->settings().selected_ring_index, 1);

  app->set_status("before");
  // The last layer is 3, so 4 is just past the end. Such a call returns before it touches the
  // status or the layer.
  for (int index : {4, -1}) overlay->switch_square_ring(index, true);
  EXPECT_EQ(app->status(), "before");
  EXPECT_EQ(overlay->active_ring, 1);
}

TEST_F(SquareNav, PerformSelection_FirstEntersTheGrid_ThenTypesTheTargetItem) {
  // Opening takes the active layer from this setting, so it has to be set before open_at.
  app->settings().selected_ring_index = 0;
  open_at();
  overlay->perform_square_selection();
  EXPECT_EQ(overlay->square_stage, "items") << "from the tabs it only enters the grid";
  EXPECT_TRUE(overlay->visible);
  overlay->square_selected_index = 5;
  // The argument beats the stored selection: cell 5 is selected, but item 2 is typed.
  overlay->perform_square_selection(2);
  EXPECT_FALSE(overlay->visible);
  EXPECT_TRUE(wait_typed("a-2")) << typed();
}

TEST_F(SquareNav, PerformSelection_OnTheCentreLayer_RunsTheCentreSegment) {
  // Navigation does not store the centre layer here, so the test writes its index itself; opening
  // accepts it.
  app->settings().selected_ring_index = 3;
  open_at();
  ASSERT_EQ(overlay->active_ring, 3);
  overlay->square_stage = "items";
  // Index 1 is the second centre segment, counted like the items of a ring.
  overlay->perform_square_selection(1);
  EXPECT_TRUE(wait_typed("中心乙")) << typed();
}

}  // namespace
