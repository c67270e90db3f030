// What the last radial repaint put on the canvas: the ids of each segment's shape and characters,
// the colours they were drawn in and the pointer line's parts, so that a change of hover recolours
// two segments instead of repainting everything.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/value.h"
#include "overlay/geometry.h"

namespace overlay {

struct SegmentItems {
  long long shape = 0;
  std::vector<long long> glyphs;
};

struct RingPicture {
  int index = 0;  // in the ring list
  Band band;
  std::vector<SegmentItems> segments;
  long long pointer_part = 0;  // the pointer line over this ring, shown where it would not be seen
  std::string part_state;      // the part's last coordinates and colour, "" when hidden
};

struct RadialPicture {
  bool valid = false;
  // The state and the configuration the picture shows: another one needs a full repaint.
  Json rings;
  Json appearance;
  int active_ring = 0;
  bool center_mode = false;
  std::optional<int> hover_center_segment;
  std::optional<int> hover_ring;
  std::optional<int> hover_segment;
  // Colours as drawn: segment fills at their opacity, label colours before the contrast rule.
  std::string active_fill;
  std::string inactive_fill;
  std::string hover_fill;
  std::string raw_hover_fill;
  std::string text_color;
  std::string dim_text_color;
  std::string line_fill;
  int line_width = 1;
  std::vector<RingPicture> rings_drawn;
  // The outline inside the hovered segment where its fill does not stand out from the one it
  // replaces; its coordinates and colour as last placed, "" when hidden.
  long long hover_mark = 0;
  std::string mark_state;
  std::optional<Point> pointer_to;  // the pointer line's end as last drawn, canvas pixels
};

// A segment's fill as drawn, and its label's colour before and after the contrast rule.
const std::string& segment_fill(const RadialPicture& picture, bool hovered, bool on_active_ring);
std::string segment_label_color(const RadialPicture& picture, bool hovered, bool on_active_ring);

// A ring segment as a polygon: the outer arc clockwise from `start`, then the inner arc back, with
// points close enough that no edge strays half a pixel from the circle.
std::vector<double> ring_sector_points(double cx, double cy, double inner_r, double outer_r, double start,
                                       double extent);

// The outline that marks a hovered segment: the segment's shape drawn a little inside its edges,
// so that the dividers and the neighbours' shapes leave it whole.
std::vector<double> hover_mark_points(double cx, double cy, const Band& band, double start, double extent);

// The part of a line from (cx, cy) to (mx, my) that lies in the band; none when it ends inside.
struct LineStretch {
  Point from;
  Point to;
};
std::optional<LineStretch> band_stretch(double cx, double cy, double mx, double my, const Band& band);

}  // namespace overlay
