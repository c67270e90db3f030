/*
 * Converts pointer offsets into ring and centre segments, and ring numbers and angles into radii
 * and points. A hit test takes distance() and compass_angle() of the offset, matches the distance
 * against ring_band(), then picks the sector with segment_index(). ring_selection_at() tries that
 * exact hit first and falls back to the angle alone. The functions share no state, and those that
 * take item counts test them before dividing the circle.
 */
#include "overlay/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace overlay {

namespace {

double radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

}  // namespace

Band ring_band(const RingGeometry& geometry, int ring_index) {
  double inner = geometry.inner + ring_index * (geometry.thickness + geometry.gap);
  return {inner, inner + geometry.thickness};
}

double compass_angle(double dx, double dy) {
  // Passing dx first and negating dy makes straight up 0 and clockwise positive. Left, (-1, 0),
  // gives -90 from atan2 and then 270; fmod folds a full 360 back to 0.
  return std::fmod(std::atan2(dx, -dy) * 180.0 / std::numbers::pi + 360.0, 360.0);
}

double distance(double dx, double dy) {
  return std::sqrt(dx * dx + dy * dy);
}

Point point_at(double cx, double cy, double radius, double angle) {
  double a = radians(angle);
  return {cx + radius * std::sin(a), cy - radius * std::cos(a)};
}

double segment_extent(int count) {
  return 360.0 / count;
}

int segment_index(double angle, int count) {
  // An angle just below 360 can divide to count itself: fold it into segment 0.
  return static_cast<int>(angle / segment_extent(count)) % count;
}

std::optional<RingHit> ring_segment_at(const RingGeometry& geometry, std::span<const int> item_counts,
                                       double dx, double dy) {
  double d = distance(dx, dy);
  double angle = compass_angle(dx, dy);
  for (size_t i = 0; i < item_counts.size(); ++i) {
    Band band = ring_band(geometry, static_cast<int>(i));
    // With a zero gap, an edge shared by two bands goes to the inner ring, which is tried first.
    // The count test also keeps segment_index() from dividing by zero.
    if (band.inner <= d && d <= band.outer && item_counts[i] > 0) {
      return RingHit{static_cast<int>(i), segment_index(angle, item_counts[i])};
    }
  }
  return std::nullopt;
}

RingSelection ring_selection_at(const RingGeometry& geometry, std::span<const int> item_counts,
                                int active_ring, double dx, double dy) {
  if (item_counts.empty()) return {};
  if (auto hit = ring_segment_at(geometry, item_counts, dx, dy)) return {hit->ring, hit->segment};
  // Relies on the empty-list return above: without rings the upper bound would be -1, below the
  // lower one, which std::clamp does not allow.
  int active = std::clamp(active_ring, 0, static_cast<int>(item_counts.size()) - 1);
  int count = item_counts[static_cast<size_t>(active)];
  if (count <= 0 || distance(dx, dy) <= geometry.inner) return {active, std::nullopt};
  return {active, segment_index(compass_angle(dx, dy), count)};
}

std::optional<int> center_segment_at(int segment_count, double dx, double dy) {
  if (segment_count <= 0 || distance(dx, dy) < kCenterDeadZone) return std::nullopt;
  return segment_index(compass_angle(dx, dy), segment_count);
}

PreviewLayout preview_radial_layout(double panel_x1, double panel_y1, double panel_x2, double panel_y2,
                                    double max_outer, double pointer_extension, double padding) {
  double width = std::max(1.0, panel_x2 - panel_x1);
  double height = std::max(1.0, panel_y2 - panel_y1);
  double available = std::max(1.0, std::min(width / 2 - padding, height / 2 - padding));
  double full = std::max(1.0, max_outer + pointer_extension);
  // A 300 by 400 panel with padding 18 leaves 132; a full radius of 264 then gives scale 0.5, and
  // a pointer extension of 26 becomes 13.
  double scale = std::min(1.0, available / full);
  return {scale, (panel_x1 + panel_x2) / 2, (panel_y1 + panel_y2) / 2, pointer_extension * scale};
}

}  // namespace overlay
