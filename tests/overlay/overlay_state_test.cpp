/*
 * Checks what the overlay derives from its configuration: items per square row, rows needed by the
 * active layer, and the presentation mode and stage in force. The tests edit the fixture's config
 * in place and query the overlay straight afterwards, so an answer cached from an earlier state
 * would fail.
 */
#include <gtest/gtest.h>

#include "overlay/overlay_fixture.h"

namespace {

using OverlayState = overlaytest::OverlayTest;

TEST_F(OverlayState, ItemsPerRowReadsANumberCutAndClampedElseFive) {
  struct Row {
    const char* name;
    std::optional<Json> value;
    int expected;
  };
  // Numbers and numeric text are cut toward zero, then held within 1 to 9. The finite 1e300 gives
  // 9 while "inf" falls back to 5, so the range must be applied before narrowing to int.
  const std::vector<Row> rows = {
      {"missing", std::nullopt, 5},
      {"number", 4, 4},
      {"text", "4", 4},
      {"real", 7.8, 7},
      {"real_text", " 3.9 ", 3},
      {"zero", 0, 1},
      {"negative", -2, 1},
      {"large", 12, 9},
      {"not_a_number", "abc", 5},
      {"empty_text", "", 5},
      {"null", nullptr, 5},
      {"list", Json::array({3}), 5},
      {"infinite", "inf", 5},
      {"huge", 1e300, 9},
  };
  for (const Row& r : rows) {
    config.erase("square_items_per_row");
    if (r.value) config["square_items_per_row"] = *r.value;
    EXPECT_EQ(overlay->square_items_per_row(), r.expected) << r.name;
  }
}

TEST_F(OverlayState, RowCountAndClampFollowTheActiveLayer) {
  Json items = Json::array();
  for (int i = 0; i < 11; ++i) items.push_back("x");
  config["rings"] = Json::array({Json{{"name", "a"}, {"items", items}}, Json{{"name", "b"}}});
  struct Row {
    const char* name;
    int active, selected, offset;
    int rows, selected_after, offset_after;
  };
  // With five items per row, eleven items need three rows, so the last index is 10 and the last
  // row 2. Selection 27 becomes 10, which lies in row 2, yet offset 0 stays: clamping does not
  // scroll down to the selection.
  const std::vector<Row> rows = {
      {"eleven_items_three_rows", 0, 14, 7, 3, 10, 2},
      {"offset_pulled_up_to_selection", 0, 1, 2, 3, 1, 0},
      {"offset_kept_below_selection", 0, 27, 0, 3, 10, 0},
      {"layer_without_items", 1, 4, 2, 0, 0, 0},
      {"active_past_the_layers", 2, 4, 2, 0, 0, 0},
      {"negative_active", -1, 4, 2, 0, 0, 0},
  };
  for (const Row& r : rows) {
    overlay->active_ring = r.active;
    overlay->square_selected_index = r.selected;
    overlay->square_row_offset = r.offset;
    EXPECT_EQ(overlay->square_row_count(), r.rows) << r.name;
    overlay->clamp_square_selection();
    EXPECT_EQ(overlay->square_selected_index, r.selected_after) << r.name;
    EXPECT_EQ(overlay->square_row_offset, r.offset_after) << r.name;
  }
  items.erase(items.size() - 1);
  config["rings"][0]["items"] = items;
  overlay->active_ring = 0;
  EXPECT_EQ(overlay->square_row_count(), 2);  // ten items: no empty third row
}

TEST_F(OverlayState, PresentationQueriesReadTheCurrentConfiguration) {
  EXPECT_FALSE(overlay->is_square_mode());
  config["presentation_mode"] = "Square";
  EXPECT_FALSE(overlay->is_square_mode());
  config["presentation_mode"] = "square";
  EXPECT_TRUE(overlay->is_square_mode());
  config.erase("presentation_mode");
  EXPECT_FALSE(overlay->is_square_mode());
  // While the placement editor is active its own mode overrides the configured one, in both
  // directions.
  overlay->placement_editor_active = true;
  overlay->placement_presentation_mode = "square";
  EXPECT_TRUE(overlay->is_square_mode());
  config["presentation_mode"] = "square";
  overlay->placement_presentation_mode = "radial";
  EXPECT_FALSE(overlay->is_square_mode());

  EXPECT_TRUE(overlay->is_square_ring_stage());
  overlay->square_stage = "items";
  EXPECT_FALSE(overlay->is_square_ring_stage());

  EXPECT_EQ(overlay->square_layers().size(), 3u);
  // Centre segments add one layer after the three configured rings, so ring indexes do not shift.
  config["center_segments"] = Json::array({"a"});
  Json layers = overlay->square_layers();
  ASSERT_EQ(layers.size(), 4u);
  EXPECT_EQ(layers[3]["name"], "中心圆分区");
}

}  // namespace
