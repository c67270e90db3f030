// Changes to the radial picture that need no repaint: the hovered segment recoloured in place and
// the pointer line's parts over segments it would not stand out from. Also the pure shapes both use.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "overlay/appearance.h"
#include "overlay/radial_overlay.h"

namespace overlay {

// Keeps an already drawn radial picture in step with the hover by editing its canvas items instead
// of creating new ones. The free functions turn bands and angles into outlines, line stretches and
// colours without touching the canvas. The recolouring method first checks that the picture still
// matches the live state, then restores the old segment, paints the new one, and refreshes the
// hover mark and the pointer line's parts. Those last two keep a text form of what they last
// showed in the shared picture, so an unchanged state costs no Tk calls.
std::vector<double> ring_sector_points(double cx, double cy, double inner_r, double outer_r, double start,
                                       double extent) {
  // The largest step whose chord stays within a quarter pixel of the outer circle.
  const double radius = std::max(outer_r, 1.0);
  // For an outer radius of 200 the step is about 5.7 degrees, so a 45 degree sector is cut into 8
  // steps.
  const double step = 2 * std::acos(std::max(-1.0, 1 - 0.25 / radius)) * 180.0 / std::numbers::pi;
  const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(extent) / step)));
  std::vector<double> points;
  // There are steps + 1 points on each of two arcs, with two coordinates per point.
  points.reserve(static_cast<size_t>(steps + 1) * 4);
  for (int s = 0; s <= steps; ++s) {
    const Point p = point_at(cx, cy, outer_r, start + extent * s / steps);
    points.insert(points.end(), {p.x, p.y});
  }
  // The inner arc runs backwards so that both arcs join into one closed outline; run forwards, the
  // side edges would cross.
  for (int s = steps; s >= 0; --s) {
    const Point p = point_at(cx, cy, inner_r, start + extent * s / steps);
    points.insert(points.end(), {p.x, p.y});
  }
  return points;
}

// Shrinks the sector by kInset on all sides, turning the side margin into degrees at the inner
// radius. A band from 80 to 120 with extent 45 becomes 82.5 to 117.5 and loses about 1.7 degrees
// at each end. On a band from 80 to 84 both radii meet at 82 rather than change places, and the
// quarter limit leaves at least half of the angle.
std::vector<double> hover_mark_points(double cx, double cy, const Band& band, double start, double extent) {
  constexpr double kInset = 2.5;  // clear of the dividers' and the outlines' pixels
  const double inner = std::min(band.inner + kInset, (band.inner + band.outer) / 2);
  const double outer = std::max(band.outer - kInset, inner);
  const double angle =
      std::min(std::abs(extent) / 4, kInset / std::max(inner, 1.0) * 180.0 / std::numbers::pi);
  return ring_sector_points(cx, cy, inner, outer, start + angle, extent - 2 * angle);
}

std::optional<LineStretch> band_stretch(double cx, double cy, double mx, double my, const Band& band) {
  const double d = distance(mx - cx, my - cy);
  if (d <= band.inner || d <= 0) return std::nullopt;
  const double from = band.inner / d;
  const double to = std::min(d, band.outer) / d;
  return LineStretch{{cx + (mx - cx) * from, cy + (my - cy) * from},
                     {cx + (mx - cx) * to, cy + (my - cy) * to}};
}

// Hover takes precedence over the ring's state. The result refers to a string inside the picture,
// so it must not outlive it.
const std::string& segment_fill(const RadialPicture& picture, bool hovered, bool on_active_ring) {
  if (hovered) return picture.hover_fill;
  return on_active_ring ? picture.active_fill : picture.inactive_fill;
}

std::string segment_label_color(const RadialPicture& picture, bool hovered, bool on_active_ring) {
  const std::string base = hovered ? readable_text_color(picture.raw_hover_fill)
                                   : (on_active_ring ? picture.text_color : picture.dim_text_color);
  return legible_color_on(segment_fill(picture, hovered, on_active_ring), base);
}

}  // namespace overlay

// Returns false before changing anything if the drawn picture cannot be brought up to date by
// recolouring alone; true means that the segments, the mark and the pointer parts were all brought
// up to date.
bool RadialOverlay::recolor_hover() {
  overlay::RadialPicture& picture = radial_picture;
  if (!picture.valid || !canvas || is_square_mode()) return false;
  // These three values affect more of the picture than the two segments painted below, so a
  // difference in any of them rules out recolouring.
  if (picture.active_ring != active_ring || picture.center_mode != center_mode_active ||
      picture.hover_center_segment != hover_center_segment)
    return false;
  const Json* rings = config::find_member(config(), "rings");
  // The stored item ids and colours belong to the configuration that was drawn, so the rings and
  // the appearance are compared by value.
  if (rings == nullptr || *rings != picture.rings ||
      config::member(config(), "appearance") != picture.appearance)
    return false;
  auto paint = [&](const std::optional<int>& ring, const std::optional<int>& segment, bool hovered) {
    if (!ring || !segment) return;
    for (const overlay::RingPicture& drawn : picture.rings_drawn) {
      if (drawn.index != *ring || *segment < 0 || static_cast<size_t>(*segment) >= drawn.segments.size())
        continue;
      const overlay::SegmentItems& items = drawn.segments[static_cast<size_t>(*segment)];
      const bool on_active = drawn.index == active_ring;
      interp.call({*canvas, "itemconfigure", items.shape, "-fill",
                   overlay::segment_fill(picture, hovered, on_active)});
      const std::string label = overlay::segment_label_color(picture, hovered, on_active);
      for (long long glyph : items.glyphs) interp.call({*canvas, "itemconfigure", glyph, "-fill", label});
    }
  };
  // The old segment is reset before the new one is painted. In the other order, an unchanged hover
  // would leave its segment in the resting colours.
  paint(picture.hover_ring, picture.hover_segment, false);
  picture.hover_ring = hover_ring;
  picture.hover_segment = hover_segment;
  paint(hover_ring, hover_segment, true);
  place_hover_mark();
  update_pointer_contrast();
  return true;
}

void RadialOverlay::place_hover_mark() {
  overlay::RadialPicture& picture = radial_picture;
  if (!picture.valid || !canvas || picture.hover_mark == 0) return;
  const overlay::ScreenRect frame = screen.get();
  const double cx = center.x - frame.left;
  const double cy = center.y - frame.top;
  std::vector<double> points;
  std::string color;
  for (const overlay::RingPicture& ring : picture.rings_drawn) {
    if (!hover_ring || !hover_segment || ring.index != *hover_ring || *hover_segment < 0 ||
        static_cast<size_t>(*hover_segment) >= ring.segments.size())
      continue;
    color = overlay::hover_mark_color(picture.hover_fill,
                                      overlay::segment_fill(picture, false, ring.index == active_ring));
    // An empty colour means that no mark is wanted; points then stays empty and the mark is hidden
    // below.
    if (color.empty()) break;
    const double extent = overlay::segment_extent(static_cast<int>(ring.segments.size()));
    points = overlay::hover_mark_points(cx, cy, ring.band, *hover_segment * extent, extent);
  }
  std::string state;
  if (!points.empty()) {
    for (double v : points) state += std::to_string(v) + ' ';
    state += color;
  }
  // The text holds the coordinates and the colour, and is empty for a hidden mark, so equality
  // means that the canvas already shows this.
  if (state == picture.mark_state) return;
  // Hidden, it lies on the centre as a full repaint makes it.
  if (points.empty()) points = {cx, cy, cx, cy, cx, cy};
  std::vector<tk::Obj> words = {*canvas, "coords", picture.hover_mark};
  words.insert(words.end(), points.begin(), points.end());
  interp.call(words);
  if (state.empty()) {
    interp.call({*canvas, "itemconfigure", picture.hover_mark, "-outline", "", "-state", "hidden"});
  } else {
    interp.call({*canvas, "itemconfigure", picture.hover_mark, "-outline", color, "-state", "normal"});
  }
  picture.mark_state = std::move(state);
}

void RadialOverlay::update_pointer_contrast() {
  overlay::RadialPicture& picture = radial_picture;
  if (!picture.valid || !canvas || !picture.pointer_to) return;
  const overlay::ScreenRect frame = screen.get();
  const double cx = center.x - frame.left;
  const double cy = center.y - frame.top;
  const overlay::Point to = *picture.pointer_to;
  for (overlay::RingPicture& ring : picture.rings_drawn) {
    std::string state;
    const std::optional<overlay::LineStretch> stretch = overlay::band_stretch(cx, cy, to.x, to.y, ring.band);
    std::string color;
    if (stretch && !ring.segments.empty()) {
      // The segment follows from the line's direction alone, so it is found for each ring the line
      // reaches, not just the hovered one.
      const int k = overlay::segment_index(overlay::compass_angle(to.x - cx, to.y - cy),
                                           static_cast<int>(ring.segments.size()));
      const bool hovered = hover_ring == ring.index && hover_segment == k;
      const std::string& fill = overlay::segment_fill(picture, hovered, ring.index == active_ring);
      // The part is shown only where the line's own colour has too little contrast with the fill
      // beneath it; elsewhere state stays empty and the part is hidden.
      if (overlay::contrast_ratio(picture.line_fill, fill) < overlay::MIN_TEXT_CONTRAST) {
        color = overlay::readable_text_color(fill);
        state = std::to_string(stretch->from.x) + ' ' + std::to_string(stretch->from.y) + ' ' +
                std::to_string(stretch->to.x) + ' ' + std::to_string(stretch->to.y) + ' ' + color;
      }
    }
    if (state == ring.part_state) continue;
    if (state.empty()) {
      interp.call({*canvas, "itemconfigure", ring.pointer_part, "-state", "hidden"});
    } else {
      // A non-empty state is built only when stretch has a value, so it can be dereferenced here.
      interp.call({*canvas, "coords", ring.pointer_part, stretch->from.x, stretch->from.y, stretch->to.x,
                   stretch->to.y});
      interp.call({*canvas, "itemconfigure", ring.pointer_part, "-fill", color, "-state", "normal"});
    }
    ring.part_state = std::move(state);
  }
}
