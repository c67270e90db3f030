// The full radial repaint: rings of ring-sector segments with their labels, the centre disc, the
// pointer line and the hub. Items carry no tags; their ids are kept in radial_picture.
#include <algorithm>

#include "overlay/appearance.h"
#include "overlay/draw_support.h"
#include "overlay/glyph_batch.h"
#include "overlay/radial_overlay.h"
#include "tk/fonts.h"

using overlay::draw_support::item_labels;
using overlay::draw_support::list_of;
using overlay::draw_support::same_index;
using overlay::draw_support::text_of;

namespace {

constexpr const char* kPreviousPicture = "revivov_previous";

// The previous picture goes only once the new one stands (or the repaint failed): Tk frees a colour
// with its last item and would ask the X server for every colour again at each repaint.
class PreviousPicture {
 public:
  PreviousPicture(tk::Interp& interp, std::string canvas) : interp_(interp), canvas_(std::move(canvas)) {
    // Tags whatever is on the canvas at construction. Items created afterwards lack the tag, so
    // the destructor removes the old picture and leaves the new one.
    interp_.call({canvas_, "addtag", kPreviousPicture, "all"});
  }
  // A copy would delete the tagged items when it went out of scope, while the repaint was still
  // running.
  PreviousPicture(const PreviousPicture&) = delete;
  PreviousPicture& operator=(const PreviousPicture&) = delete;
  ~PreviousPicture() { interp_.try_call({canvas_, "delete", kPreviousPicture}); }

 private:
  tk::Interp& interp_;
  std::string canvas_;
};

}  // namespace

// Rebuilds the whole canvas in stacking order, since Tk paints later items above earlier ones:
// ring shapes, hover mark, labels, centre disc and its segments, pointer lines, hub, then the hint
// and ring names. Moving a step changes what covers what. Without a rings list the old picture is
// still removed, which leaves the canvas empty; square mode hands the drawing to draw_square()
// under the same guard.
void RadialOverlay::draw() {
  if (!canvas) return;
  const std::string c = *canvas;
  const PreviousPicture previous(interp, c);
  // Fonts tried while fitting stay realised for the whole repaint, not once per measurement.
  const tk::FontCache::MeasuringScope measuring(fonts);
  // These ids belong to items that are deleted when this call ends, so they are dropped first; an
  // early return or an exception then leaves no stale ids behind.
  pointer_line_id.reset();
  radial_picture = {};

  const Json* rings = list_of(config(), "rings");
  if (rings == nullptr) return;
  if (is_square_mode()) {
    draw_square();
    return;
  }

  const Json appearance = overlay::normalize_appearance(config::member(config(), "appearance"));
  const overlay::RingGeometry geometry = overlay::get_layout_metrics(appearance);
  const std::string surface_bg(overlay::OVERLAY_SURFACE_BG);
  const std::string line_color = text_of(appearance, "line_color");
  const auto line_width = config::integer_or(config::member(appearance, "line_width"), 1);
  const double line_opacity = config::number_or(config::member(appearance, "line_opacity"), 1.0);
  const double ring_opacity = config::number_or(config::member(appearance, "ring_opacity"), 1.0);
  const std::string hover_fill = text_of(appearance, "hover_fill");
  const std::string text_color = text_of(appearance, "text_color");
  const std::string dim_text_color = text_of(appearance, "dim_text_color");
  // Dividers and the centre disc are slightly more solid than the rings: a ring opacity of 0.80
  // gives 0.88, and anything from 0.92 up is held at 1.
  const double solid_opacity = std::min(1.0, ring_opacity + 0.08);
  const std::string divider_color =
      overlay::render_overlay_color(text_of(appearance, "divider_color"), solid_opacity, surface_bg);
  const std::string center_color = text_of(appearance, "center_color");
  const std::string center_fill = overlay::render_overlay_color(center_color, solid_opacity, surface_bg);
  const std::string line_fill = overlay::render_overlay_color(line_color, line_opacity, surface_bg);
  const overlay::ScreenRect frame = screen.get();
  // The centre and the mouse are in screen coordinates, the canvas starts at the frame's corner.
  // With frame.left at -1920, a centre at -960 lands on canvas x 960.
  const double cx = center.x - frame.left;
  const double cy = center.y - frame.top;
  const double mx = mouse.x - frame.left;
  const double my = mouse.y - frame.top;

  // An alias of the member, not a local copy. The fills must be set before the ring loop, because
  // segment_fill() takes them from here and draw_labels() reads radial_picture directly.
  overlay::RadialPicture& picture = radial_picture;
  picture.rings = *rings;
  picture.appearance = config::member(config(), "appearance");
  picture.active_ring = active_ring;
  picture.center_mode = center_mode_active;
  picture.hover_center_segment = hover_center_segment;
  picture.hover_ring = hover_ring;
  picture.hover_segment = hover_segment;
  picture.active_fill =
      overlay::render_overlay_color(text_of(appearance, "active_fill"), ring_opacity, surface_bg);
  picture.inactive_fill =
      overlay::render_overlay_color(text_of(appearance, "inactive_fill"), ring_opacity, surface_bg);
  picture.hover_fill = overlay::render_overlay_color(hover_fill, 1.0, surface_bg);
  picture.raw_hover_fill = hover_fill;
  picture.text_color = text_color;
  picture.dim_text_color = dim_text_color;
  picture.line_fill = line_fill;
  picture.line_width = static_cast<int>(line_width);

  // Segments of different rings never overlap, so each ring's shapes go on first and all
  // characters after them, grouped by font and angle.
  overlay::GlyphBatch batch;
  std::vector<std::vector<size_t>> glyph_counts;
  // Counts down from the outermost ring to 0, so inner rings are stacked above outer ones. The
  // test precedes the decrement, so three rings give 2, 1, 0 and an empty list gives no pass,
  // without the unsigned index wrapping inside the body.
  for (size_t i = rings->size(); i-- > 0;) {
    const Json* items = list_of((*rings)[i], "items");
    // A ring without items adds nothing to rings_drawn or glyph_counts, so the two stay parallel.
    // Positions there can differ from configuration indices, which is why ring.index is stored.
    if (items == nullptr || items->empty()) continue;
    const overlay::Band band = overlay::ring_band(geometry, static_cast<int>(i));
    const double inner_r = band.inner;
    const double outer_r = band.outer;
    const int n = static_cast<int>(items->size());
    const double extent = overlay::segment_extent(n);
    const bool is_active_ring = static_cast<int>(i) == active_ring;
    overlay::RingPicture ring;
    ring.index = static_cast<int>(i);
    ring.band = band;
    for (int k = 0; k < n; ++k) {
      // same_index() is false for an unset hover value, so nothing counts as hovered until both
      // ring and segment are known.
      const bool hovered = same_index(hover_ring, i) && same_index(hover_segment, static_cast<size_t>(k));
      const std::string& fill = overlay::segment_fill(picture, hovered, is_active_ring);
      // The sector starts at k * extent and spans one extent: with four items, segment 1 runs from
      // 90 to 180 degrees.
      const std::vector<double> points =
          overlay::ring_sector_points(cx, cy, inner_r, outer_r, k * extent, extent);
      std::vector<tk::Obj> words = {c, "create", "polygon"};
      words.insert(words.end(), points.begin(), points.end());
      // The empty outline leaves the borders to the divider lines and the ring's circle, drawn
      // after the polygons.
      words.insert(words.end(), {"-fill", fill, "-outline", ""});
      ring.segments.emplace_back().shape = interp.call(words).to_int();
    }
    // No -fill is given, and Tk leaves such an oval hollow, so the segments under it stay visible.
    interp.call({c, "create", "oval", cx - outer_r, cy - outer_r, cx + outer_r, cy + outer_r, "-outline",
                 divider_color, "-width", 1});
    // The active ring gets a second circle of the same radius, 2 wide, which covers the thinner
    // divider-coloured one.
    if (is_active_ring) {
      const std::string outline_color = overlay::render_overlay_color(line_color, line_opacity, surface_bg);
      interp.call({c, "create", "oval", cx - outer_r, cy - outer_r, cx + outer_r, cy + outer_r, "-outline",
                   outline_color, "-width", 2});
    }
    draw_dividers(cx, cy, inner_r, outer_r, n, divider_color);
    picture.rings_drawn.push_back(std::move(ring));
    // Only collects characters in the batch and returns how many each segment added. The counts
    // are needed after flush() to hand the ids back to their segments.
    glyph_counts.push_back(draw_labels(cx, cy, inner_r, outer_r, *items, static_cast<int>(i), text_color,
                                       dim_text_color, hover_fill, batch));
  }
  // Above every shape and divider, under the labels.
  picture.hover_mark = interp
                           .call({c, "create", "polygon", cx, cy, cx, cy, cx, cy, "-fill", "", "-outline", "",
                                  "-width", 2, "-state", "hidden"})
                           .to_int();
  // The ids come back in adding order as one flat list, so walking rings and segments in the same
  // order shares them out. Counts of 3 and 2 give the first three ids to segment 0 and the next
  // two to segment 1.
  const std::vector<long long> glyph_ids = batch.flush(interp, c);
  size_t next_glyph = 0;
  for (size_t r = 0; r < picture.rings_drawn.size(); ++r) {
    std::vector<overlay::SegmentItems>& segments = picture.rings_drawn[r].segments;
    // The extra bounds cover a ring whose draw_labels() returned no counts and a flush that gave
    // fewer ids than characters; the segments concerned then have fewer glyphs or none.
    for (size_t k = 0; k < segments.size() && k < glyph_counts[r].size(); ++k) {
      for (size_t g = 0; g < glyph_counts[r][k] && next_glyph < glyph_ids.size(); ++g)
        segments[k].glyphs.push_back(glyph_ids[next_glyph++]);
    }
  }

  const double inner = geometry.inner;
  interp.call({c, "create", "oval", cx - inner, cy - inner, cx + inner, cy + inner, "-fill", center_fill,
               "-outline", divider_color, "-width", 1});
  draw_center_segments(cx, cy, inner, center_color, hover_fill, text_color, divider_color, ring_opacity);
  // Created after the disc and the centre segments so that it shows above them; the hub, created
  // later, covers its first 9 pixels.
  pointer_line_id = interp
                        .call({c, "create", "line", cx, cy, mx, my, "-fill", line_fill, "-width", line_width,
                               "-capstyle", "round"})
                        .to_int();
  picture.pointer_to = overlay::Point{mx, my};
  // Each drawn ring gets its own line item, hidden and of zero length for now, stacked above the
  // main pointer line and in the same colour and width.
  for (overlay::RingPicture& ring : picture.rings_drawn) {
    ring.pointer_part = interp
                            .call({c, "create", "line", cx, cy, cx, cy, "-fill", line_fill, "-width",
                                   line_width, "-state", "hidden"})
                            .to_int();
  }
  // Set only after the shape, glyph and pointer ids are stored, so a repaint that throws earlier
  // does not mark its picture valid.
  picture.valid = true;
  place_hover_mark();
  update_pointer_contrast();
  // The hub's outline is a little stronger than the pointer line: a line opacity of 0.5 gives 0.6,
  // with 1 as the limit.
  const std::string hub_outline =
      overlay::render_overlay_color(line_color, std::min(1.0, line_opacity + 0.1), surface_bg);
  interp.call({c, "create", "oval", cx - 9, cy - 9, cx + 9, cy + 9, "-fill", center_fill, "-outline",
               hub_outline, "-width", 2});
  draw_center_action_hint(cx, cy, inner, line_fill);
  const std::string ring_name_color = text_of(appearance, "ring_name_color");
  draw_ring_names(cx, cy, inner, geometry.thickness, geometry.gap, *rings, ring_name_color);
}

// Lays each item's label along the middle of the band and returns one count per item, in item
// order. Characters go into the batch, not onto the canvas. The result is empty when there is no
// canvas or no item.
std::vector<size_t> RadialOverlay::draw_labels(double cx, double cy, double inner_r, double outer_r,
                                               const Json& items, int ring_index,
                                               const std::string& text_color,
                                               const std::string& dim_text_color,
                                               const std::string& hover_fill, overlay::GlyphBatch& batch) {
  std::vector<size_t> counts;
  if (!canvas || !items.is_array() || items.empty()) return counts;
  const double radius = (inner_r + outer_r) / 2;
  const double segment_angle = overlay::segment_extent(static_cast<int>(items.size()));
  const std::vector<std::string> labels = item_labels(items);
  const double band = outer_r - inner_r;
  // A band of 40 gives 13.6, truncated to size 13; a band of 60 would give 20.4 and is held at 18.
  const int base_size = static_cast<int>(overlay::clamp(band * 0.34, 8, 18));
  // A band of 40 allows a height of 24.8, while a band of 10 would allow 6.2 and is raised to 12.
  const double max_height = std::max(12.0, band * 0.62);
  for (size_t k = 0; k < labels.size(); ++k) {
    const bool is_active = ring_index == active_ring;
    const bool is_hover = hover_ring == ring_index && same_index(hover_segment, k);
    const std::string base =
        is_hover ? overlay::readable_text_color(hover_fill) : (is_active ? text_color : dim_text_color);
    // The preferred colour is checked against the fill this segment was really drawn with, and is
    // replaced by a readable one when the contrast is too low.
    const std::string fill =
        overlay::legible_color_on(overlay::segment_fill(radial_picture, is_hover, is_active), base);
    const size_t before = batch.size();
    // The label is centred half a segment past its start: with four items, segment 1 is centred on
    // 135 degrees.
    draw_arc_text({.cx = cx,
                   .cy = cy,
                   .radius = radius,
                   .center_angle = (static_cast<double>(k) + 0.5) * segment_angle,
                   .span_angle = segment_angle,
                   .text = labels[k],
                   .fill = fill,
                   .base_size = base_size,
                   .max_height = max_height,
                   .bold = is_active,
                   .canvas = std::nullopt,
                   .batch = &batch});
    // A label that adds no characters still records 0, so later counts stay aligned with their
    // segments.
    counts.push_back(batch.size() - before);
  }
  return counts;
}

void RadialOverlay::draw_dividers(double cx, double cy, double inner_r, double outer_r, int count,
                                  const std::string& color) {
  // The count test also protects segment_extent(), which divides by count.
  if (!canvas || count <= 0) return;
  // One line at the start of each segment is enough, since the last segment ends where the first
  // begins: three segments give 0, 120 and 240 degrees.
  for (int index = 0; index < count; ++index) {
    const double angle = index * overlay::segment_extent(count);
    const overlay::Point from = overlay::point_at(cx, cy, inner_r, angle);
    const overlay::Point to = overlay::point_at(cx, cy, outer_r, angle);
    interp.call({*canvas, "create", "line", from.x, from.y, to.x, to.y, "-fill", color, "-width", 1});
  }
}
