// Radial hit tests of screen points against the configuration as it stands at the call. The
// bands come from the same geometry and the same normalised appearance as the drawing, so the
// band that is drawn is the band that reacts.
#include <vector>

#include "overlay/appearance.h"
#include "overlay/draw_support.h"
#include "overlay/radial_overlay.h"

using overlay::draw_support::list_of;

namespace {

std::vector<int> ring_item_counts(const Json& config) {
  std::vector<int> counts;
  if (const Json* rings = list_of(config, "rings")) {
    for (const Json& ring : *rings) {
      const Json* items = list_of(ring, "items");
      counts.push_back(items == nullptr ? 0 : static_cast<int>(items->size()));
    }
  }
  return counts;
}

// The point relative to the centre, in real arithmetic.
overlay::Point offset(overlay::ScreenPoint point, overlay::ScreenPoint center) {
  return {static_cast<double>(point.x) - center.x, static_cast<double>(point.y) - center.y};
}

overlay::RingGeometry ring_geometry(const Json& config) {
  return overlay::get_layout_metrics(overlay::normalize_appearance(config::member(config, "appearance")));
}

}  // namespace

std::optional<overlay::RingHit> RadialOverlay::ring_segment_under_cursor(overlay::ScreenPoint point) const {
  const std::vector<int> counts = ring_item_counts(config());
  if (counts.empty()) return std::nullopt;
  return overlay::ring_segment_at(ring_geometry(config()), counts, offset(point, center).x,
                                  offset(point, center).y);
}

overlay::RingSelection RadialOverlay::selection_at(overlay::ScreenPoint point) const {
  const std::vector<int> counts = ring_item_counts(config());
  if (counts.empty()) return {};
  return overlay::ring_selection_at(ring_geometry(config()), counts, active_ring, offset(point, center).x,
                                    offset(point, center).y);
}

double RadialOverlay::center_radius() const {
  return ring_geometry(config()).inner;
}

bool RadialOverlay::is_cursor_in_center() const {
  return overlay::distance(offset(mouse, center).x, offset(mouse, center).y) <= center_radius();
}

std::optional<int> RadialOverlay::center_segment_at(overlay::ScreenPoint point) const {
  if (!center_mode_active) return std::nullopt;
  const Json* segments = list_of(config(), "center_segments");
  if (segments == nullptr) return std::nullopt;
  return overlay::center_segment_at(static_cast<int>(segments->size()), offset(point, center).x,
                                    offset(point, center).y);
}
