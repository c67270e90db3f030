// Pure radial geometry, shared by drawing, hit testing and the settings preview so that the band
// that is drawn and the band that reacts to the pointer are the same code. No Tk here.
//
// Angles are compass degrees: 0 straight up, growing clockwise on the screen (y grows downwards).
#pragma once

#include <optional>
#include <span>

namespace overlay {

struct Point {
  double x = 0;
  double y = 0;
};

// Inner radius (the centre disc), ring thickness and the gap between neighbouring rings.
struct RingGeometry {
  double inner = 0;
  double thickness = 0;
  double gap = 0;
};

struct Band {
  double inner = 0;
  double outer = 0;
};

// Ring i (0 innermost) spans inner + i * (thickness + gap) to that plus thickness.
Band ring_band(const RingGeometry& geometry, int ring_index);

// The compass angle of the offset (dx, dy) from a centre, in [0, 360).
double compass_angle(double dx, double dy);
double distance(double dx, double dy);
// The point at a compass angle and distance from (cx, cy).
Point point_at(double cx, double cy, double radius, double angle);

// 360 / count, real division; count must be at least 1.
double segment_extent(int count);
// Segment k of count covers k * extent up to (k + 1) * extent; a border belongs to the segment
// clockwise of it. count must be at least 1.
int segment_index(double angle, int count);
// Tk measures arcs counter-clockwise from 3 o'clock: the start for a segment beginning at compass a.
inline double tk_arc_start(double compass) {
  return 90.0 - compass;
}

struct RingHit {
  int ring = 0;
  int segment = 0;
  bool operator==(const RingHit&) const = default;
};

// The ring segment exactly under the offset (dx, dy): the first ring, from the inside out, whose
// band holds the distance (both edges inclusive) and that has items. item_counts[i] is ring i's.
std::optional<RingHit> ring_segment_at(const RingGeometry& geometry, std::span<const int> item_counts,
                                       double dx, double dy);

// The segment the overlay treats as chosen: the exact hit, else a segment of the active ring (clamped
// into the list) picked by angle alone outside the centre disc. ring is empty without rings; segment
// is empty over the centre disc or when the active ring has no items.
struct RingSelection {
  std::optional<int> ring;
  std::optional<int> segment;
  bool operator==(const RingSelection&) const = default;
};
RingSelection ring_selection_at(const RingGeometry& geometry, std::span<const int> item_counts,
                                int active_ring, double dx, double dy);

// Points closer than this to the centre designate no centre segment.
inline constexpr double kCenterDeadZone = 8.0;
// The centre segment whose sector holds the direction of (dx, dy), at any distance from the dead
// zone outwards; empty without segments or inside the dead zone.
std::optional<int> center_segment_at(int segment_count, double dx, double dy);

// How the settings preview scales the full-size overlay into its panel (never enlarged).
struct PreviewLayout {
  double scale = 1;
  double cx = 0;
  double cy = 0;
  double pointer_extension = 0;
};
PreviewLayout preview_radial_layout(double panel_x1, double panel_y1, double panel_x2, double panel_y2,
                                    double max_outer, double pointer_extension = 26, double padding = 18);

}  // namespace overlay
