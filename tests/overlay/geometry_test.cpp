/*
 * Checks the geometry that turns a pointer offset from the centre into an angle, a segment and a
 * ring, and the layout that fits the rings into a preview panel. Offsets use screen axes, with y
 * growing downwards, and angles start at the top and run clockwise. The angle tests come first
 * because the ring and centre lookups split the circle in the same way. The ring table runs two
 * lookups on the same offsets: an exact hit, and a selection that can fall back to the active
 * ring.
 */
#include "overlay/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using overlay::RingGeometry;
using overlay::RingHit;
using overlay::RingSelection;

// The built-in appearance: ring 0 spans 68..126, ring 1 134..192, ring 2 200..258.
const RingGeometry kDefault{68, 58, 8};

// Up is a negative dy because screen y grows downwards. Results stay in 0 up to but not including
// 360, even for a pointer a hair left of straight up, where the signed angle would be slightly
// negative.
TEST(Geometry, CompassAngleStartsUpAndTurnsClockwise) {
  EXPECT_DOUBLE_EQ(overlay::compass_angle(0, -10), 0);
  EXPECT_DOUBLE_EQ(overlay::compass_angle(10, 0), 90);
  EXPECT_DOUBLE_EQ(overlay::compass_angle(0, 10), 180);
  EXPECT_DOUBLE_EQ(overlay::compass_angle(-10, 0), 270);
  double just_left_of_up = overlay::compass_angle(-1e-9, -100);
  EXPECT_GE(just_left_of_up, 0);
  EXPECT_LT(just_left_of_up, 360);
  // The way back from angle to point uses the same convention: 90 degrees at radius 58 moves
  // right, from x 200 to 258.
  overlay::Point p = overlay::point_at(200, 200, 58, 90);
  EXPECT_NEAR(p.x, 258, 1e-9);
  EXPECT_NEAR(p.y, 200, 1e-9);
}

TEST(Geometry, SegmentIndexFoldsTheAngleJustBelow360IntoSegmentZero) {
  EXPECT_EQ(overlay::segment_index(0, 4), 0);
  EXPECT_EQ(overlay::segment_index(90, 4), 1);  // a border belongs to the clockwise segment
  EXPECT_EQ(overlay::segment_index(359.9, 4), 3);
  // The largest double below 360 must still give the last of three segments; an index of 3 would
  // lie outside the ring.
  EXPECT_EQ(overlay::segment_index(std::nextafter(360.0, 0.0), 3), 2);
  EXPECT_EQ(overlay::segment_index(119, 3), 0);
  EXPECT_EQ(overlay::segment_index(120, 3), 1);
  EXPECT_EQ(overlay::segment_index(359, 1), 0);
}

// The hit needs a distance within a ring's band, edges included, and a ring with items. The
// selection starts from the hit and otherwise uses the active ring, clamped to the rings that
// exist, with a segment only from the inner radius of 68 outwards. At (130, 0) the pointer is in
// the gap between 126 and 134, so there is no hit; active ring 1 has three segments of 120
// degrees, and 90 degrees falls in segment 0.
TEST(Geometry, PointsMapToRingAndSegmentByDistanceAndAngle) {
  struct Row {
    const char* name;
    std::vector<int> counts;
    int active;
    double dx, dy;
    std::optional<RingHit> hit;
    RingSelection chosen;
  };
  const std::vector<Row> rows = {
      {"up_ring0", {4, 3, 6}, 0, 0, -80, RingHit{0, 0}, {0, 0}},
      {"right_ring0_on_border_90", {4, 3, 6}, 0, 80, 0, RingHit{0, 1}, {0, 1}},
      {"down_ring0", {4, 3, 6}, 0, 0, 80, RingHit{0, 2}, {0, 2}},
      {"left_ring0", {4, 3, 6}, 0, -80, 0, RingHit{0, 3}, {0, 3}},
      {"angle_0", {4, 3, 6}, 0, 0, -100, RingHit{0, 0}, {0, 0}},
      {"angle_just_below_360_is_last", {4, 3, 6}, 0, -1, -100, RingHit{0, 3}, {0, 3}},
      {"inner_edge_inclusive", {4, 3, 6}, 0, 0, -68, RingHit{0, 0}, {0, 0}},
      {"outer_edge_inclusive", {4, 3, 6}, 0, 0, -126, RingHit{0, 0}, {0, 0}},
      {"ring1_band", {4, 3, 6}, 0, 160, 0, RingHit{1, 0}, {1, 0}},
      {"ring2_band", {4, 3, 6}, 0, 0, 229, RingHit{2, 3}, {2, 3}},
      {"centre_point", {4, 3, 6}, 1, 0, 0, std::nullopt, {1, std::nullopt}},
      {"inside_centre_disc", {4, 3, 6}, 0, 0, -67, std::nullopt, {0, std::nullopt}},
      {"gap_between_rings_takes_active", {4, 3, 6}, 1, 130, 0, std::nullopt, {1, 0}},
      {"just_beyond_outermost", {4, 3, 6}, 2, 0, 259, std::nullopt, {2, 3}},
      {"far_beyond", {4, 3, 6}, 0, -1000, 0, std::nullopt, {0, 3}},
      {"ring_without_items_is_passed", {0, 3}, 1, 0, -80, std::nullopt, {1, 0}},
      {"active_ring_without_items", {0, 3}, 0, 0, -80, std::nullopt, {0, std::nullopt}},
      {"active_beyond_last_is_clamped", {4, 3, 6}, 5, 0, 300, std::nullopt, {2, 3}},
      {"negative_active_is_clamped", {4, 3, 6}, -2, 0, 300, std::nullopt, {0, 2}},
      {"no_rings", {}, 0, 0, -80, std::nullopt, {}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(overlay::ring_segment_at(kDefault, r.counts, r.dx, r.dy), r.hit) << r.name;
    EXPECT_EQ(overlay::ring_selection_at(kDefault, r.counts, r.active, r.dx, r.dy), r.chosen) << r.name;
  }
}

// With no gap, distance 126 is both the outer edge of ring 0 and the inner edge of ring 1. Rings
// are tried from the inside, so ring 0 wins unless it has no items.
TEST(Geometry, ZeroGapGivesTheSharedEdgeToTheInnerRing) {
  RingGeometry touching{68, 58, 0};
  std::vector<int> counts = {4, 4};
  EXPECT_EQ(overlay::ring_segment_at(touching, counts, 0, -126), (RingHit{0, 0}));
  std::vector<int> inner_empty = {0, 4};
  EXPECT_EQ(overlay::ring_segment_at(touching, inner_empty, 0, -126), (RingHit{1, 0}));
}

// The centre is chosen by direction alone once the pointer is 8 px away, with no outer limit: 500
// px still counts. For three segments, (-0.5, -30) is about 359 degrees and belongs to the last
// one.
TEST(Geometry, CentreSegmentByDirectionOutsideTheDeadZone) {
  struct Row {
    const char* name;
    int count;
    double dx, dy;
    std::optional<int> segment;
  };
  const std::vector<Row> rows = {
      {"up", 4, 0, -30, 0},
      {"right", 4, 30, 0, 1},
      {"down", 4, 0, 30, 2},
      {"left", 4, -30, 0, 3},
      {"diagonal_45", 4, 30, -30, 0},
      {"seven_px_none", 4, 0, -7, std::nullopt},
      {"eight_px", 4, 0, -8, 0},
      {"far_away", 4, 0, 500, 2},
      {"no_segments", 0, 0, -30, std::nullopt},
      {"three_at_359", 3, -0.5, -30, 2},
  };
  for (const Row& r : rows) EXPECT_EQ(overlay::center_segment_at(r.count, r.dx, r.dy), r.segment) << r.name;
}

TEST(PreviewLayout, ScalesDownToThePanelAndNeverUp) {
  overlay::PreviewLayout three_rings = overlay::preview_radial_layout(22, 18, 368, 515, 258);
  // The panel is 346 by 497, so half the shorter side is 173, and less a margin of 18 leaves 155.
  // The drawing needs 258 plus a pointer extension of 26, that is 284.
  EXPECT_NEAR(three_rings.scale, 155.0 / 284.0, 1e-12);
  EXPECT_DOUBLE_EQ(three_rings.cx, 195);
  EXPECT_DOUBLE_EQ(three_rings.cy, 266.5);
  EXPECT_NEAR(three_rings.pointer_extension, 14.19, 0.01);

  // A radius of 100 needs only 126 of the 155 available, so the scale stops at 1 instead of
  // enlarging.
  overlay::PreviewLayout small = overlay::preview_radial_layout(22, 18, 368, 515, 100);
  EXPECT_DOUBLE_EQ(small.scale, 1.0);
  EXPECT_DOUBLE_EQ(small.pointer_extension, 26);

  // A panel without size still gets a positive scale: the room counts as at least 1, and the
  // extension alone makes the divisor 26, not zero.
  overlay::PreviewLayout empty = overlay::preview_radial_layout(0, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(empty.scale, 1.0 / 26);
  EXPECT_DOUBLE_EQ(empty.cx, 0);
  EXPECT_DOUBLE_EQ(empty.pointer_extension, 1.0);
}

}  // namespace
