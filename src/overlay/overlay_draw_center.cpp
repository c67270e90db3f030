// The centre disc's segments or its action hint, and the name pill of the active ring.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "config/items.h"
#include "overlay/appearance.h"
#include "overlay/draw_support.h"
#include "overlay/radial_overlay.h"

using overlay::draw_support::item_labels;
using overlay::draw_support::list_of;
using overlay::draw_support::same_index;
using overlay::draw_support::text_of;

// Creates Tk canvas items around a centre point supplied by the caller, in an order that matters
// because Tk stacks each new item above the earlier ones. Where the configuration lists centre
// segments, wedges come first, then dividers, then labels, and the action hint returns without
// drawing; without that list the roles swap. Ring naming works apart from both: it finds the band
// of active_ring and passes its text to the pill routine, which must measure that text before it
// can back it. All four methods read the overlay's hover, mode and ring state without changing it,
// and do nothing without a canvas.
void RadialOverlay::draw_center_segments(double cx, double cy, double radius, const std::string& fill_color,
                                         const std::string& hover_fill, const std::string& text_color,
                                         const std::string& divider_color, double opacity) {
  if (!canvas) return;
  const Json* segments = list_of(config(), "center_segments");
  if (segments == nullptr) return;
  const std::string c = *canvas;
  const int n = static_cast<int>(segments->size());
  const double extent = overlay::segment_extent(n);
  for (int i = 0; i < n; ++i) {
    const bool hovered = same_index(hover_center_segment, static_cast<size_t>(i));
    // Outside centre mode the slices are dimmed: the pointer cannot choose them then.
    const double segment_opacity =
        hovered ? 1.0 : (center_mode_active ? opacity : overlay::clamp(opacity * 0.45, 0.16, 0.45));
    // The hover fill is painted as given, while other slices are blended with the surface
    // background. Outside centre mode an opacity of 0.9 becomes 0.405, and 0.2 would become 0.09
    // but is held at 0.16.
    const std::string fill =
        hovered ? hover_fill
                : overlay::render_overlay_color(fill_color, segment_opacity, overlay::OVERLAY_SURFACE_BG);
    // Tk sweeps positive arc extents counterclockwise, so the negated extent makes the slices run
    // clockwise in index order.
    interp.call({c, "create", "arc", cx - radius, cy - radius, cx + radius, cy + radius, "-start",
                 overlay::tk_arc_start(i * extent), "-extent", -extent, "-style", "pieslice", "-fill", fill,
                 "-outline", divider_color});
  }
  draw_dividers(cx, cy, 0, radius, n, divider_color);

  const std::vector<std::string> labels = item_labels(*segments);
  const double label_radius = radius * (n <= 8 ? 0.62 : 0.68);
  // The chord of the slice at the label's radius, less 12 percent as side margin. With radius 100,
  // n = 4 and a 90 degree slice, the label radius is 62 and the chord 124 * 0.707 * 0.88, about 77
  // pixels.
  const double chord = 2 * label_radius * std::sin(extent / 2 * std::numbers::pi / 180.0) * 0.88;
  const double wedge_width = std::max(20.0, std::min(radius * 0.92, chord));
  const double height_factor = n <= 6 ? 0.62 : (n <= 8 ? 0.52 : 0.34);
  const double max_height = std::max(16.0, radius * height_factor);
  // This is the size the fitting starts from: radius 60 gives 10, while radius 100 gives 18 and is
  // capped at 15.
  const int base_size = static_cast<int>(overlay::clamp(radius * 0.18, 8, 15));
  for (size_t i = 0; i < labels.size(); ++i) {
    const overlay::Point at =
        overlay::point_at(cx, cy, label_radius, (static_cast<double>(i) + 0.5) * extent);
    const overlay::FittedLabel fitted =
        overlay::fit_label_text(text_metrics, labels[i], wedge_width, max_height, base_size, true);
    if (fitted.text.empty()) continue;
    const std::string color =
        same_index(hover_center_segment, i) ? overlay::readable_text_color(hover_fill) : text_color;
    const std::string& font_name = font(fitted.size, true);
    // A dark copy one pixel down and to the right serves as a shadow. It has to be created before
    // the coloured text, or it would cover it.
    interp.call({c, "create", "text", at.x + 1, at.y + 1, "-text", fitted.text, "-fill", "#09090b", "-font",
                 font_name, "-width", wedge_width, "-justify", "center"});
    interp.call({c, "create", "text", at.x, at.y, "-text", fitted.text, "-fill", color, "-font", font_name,
                 "-width", wedge_width, "-justify", "center"});
  }
}

void RadialOverlay::draw_center_action_hint(double cx, double cy, double inner, const std::string& color) {
  if (!canvas) return;
  if (list_of(config(), "center_segments") != nullptr) return;  // the segments take the centre's place
  const Json& action = config::member(config(), "center_action");
  const std::string action_type = text_of(action, "type", "none");
  if (action_type == "none") return;
  // A type without a known label is shown by its raw name, so the hint still has a second line.
  const std::optional<std::string_view> known = config::action_label(action_type);
  const std::string label = known ? std::string(*known) : action_type;
  const std::string hint = text_of(action, "trigger", "left") + "\n" + label;
  // The measures follow the inner radius but have floors: inner 80 gives size 10 and a width of
  // 96, inner 50 gives size 8 instead of 6.
  const int size = static_cast<int>(overlay::clamp(inner * 0.13, 8, 13));
  interp.call({*canvas, "create", "text", cx, cy + std::max(18.0, inner * 0.34), "-text", hint, "-anchor",
               "center", "-fill", color, "-font", font(size, false), "-justify", "center", "-width",
               std::max(40.0, inner * 1.2)});
}

void RadialOverlay::draw_ring_names(double cx, double cy, double inner, double thickness, double gap,
                                    const Json& rings, const std::string& color) {
  if (!canvas || !rings.is_array()) return;
  for (size_t i = 0; i < rings.size(); ++i) {
    // Every other ring is passed over, so at most one pill appears, and none when active_ring lies
    // outside the list.
    if (static_cast<int>(i) != active_ring) continue;
    const overlay::Band band = overlay::ring_band({inner, thickness, gap}, static_cast<int>(i));
    const std::string number = std::to_string(i + 1);
    const std::string name_text =
        text_of(rings[i], "shortcut", number) + "  " + text_of(rings[i], "name", "环" + number);
    draw_status_pill(cx, cy + band.outer + 20, name_text, color);
  }
}

void RadialOverlay::draw_status_pill(double x, double y, const std::string& text, const std::string& color) {
  if (!canvas) return;
  const std::string c = *canvas;
  // The text is created first because its bounding box, known only once Tk has laid it out,
  // decides the size of the rectangle.
  const tk::Obj text_id =
      interp.call({c, "create", "text", x, y, "-text", text, "-fill", color, "-font", font(10, true)});
  const std::vector<tk::Obj> box = interp.call({c, "bbox", text_id}).elements();
  if (box.size() != 4) return;
  const std::string bg = overlay::blend_hex_color("#111114", "#050506", 0.94);
  const std::string border = overlay::blend_hex_color(color, "#111114", 0.72);
  const tk::Obj rect = interp.call({c, "create", "rectangle", box[0].to_double() - 12, box[1].to_double() - 6,
                                    box[2].to_double() + 12, box[3].to_double() + 6, "-fill", bg, "-outline",
                                    border, "-width", 1});
  // The rectangle is newer and would hide the text. Lowering it to just below text_id keeps it
  // above everything drawn earlier, which a plain lower would not.
  interp.call({c, "lower", rect, text_id});
}
