// The live preview beside the settings pages: a scaled, static radial overlay drawn from the
// configuration and the form's unsaved texts; the square presentation hands over to
// draw_square_preview.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "config/defaults.h"
#include "config/items.h"
#include "overlay/appearance.h"
#include "overlay/draw_support.h"
#include "overlay/geometry.h"
#include "overlay/glyph_batch.h"
#include "overlay/radial_picture.h"
#include "overlay/text_fit.h"
#include "settings/preview_size.h"
#include "settings/settings_theme.h"
#include "settings/settings_window.h"

using overlay::draw_support::list_of;
using overlay::draw_support::text_of;

namespace {

// The legend's entries flow from the left margin, a gap apart, onto a new line before the
// panel's right edge.
constexpr double kLegendX = 34;
constexpr double kLegendGap = 22;
constexpr double kLegendLine = 26;
// The compass angle of the preview's pointer line.
constexpr double kPointerAngle = 38;
// The most segments a ring of the preview draws one by one (half a degree each).
constexpr size_t kMostPreviewSegments = 720;

}  // namespace

// The appearance page's texts by key; a variable that cannot be read leaves its key alone.
std::map<std::string, std::string> SettingsWindow::preview_appearance_texts() const {
  std::map<std::string, std::string> texts;
  for (const auto& [key, variable] : appearance_vars) {
    if (!variable) continue;
    try {
      texts[key] = variable->get();
    } catch (const tk::TclError&) {
    }
  }
  return texts;
}

void SettingsWindow::draw_preview() {
  if (preview_redraw_job) {
    try {
      preview_redraw_job->cancel();
    } catch (const tk::TclError&) {
    }
    preview_redraw_job.reset();
  }
  if (!preview_canvas) return;
  const std::string c = *preview_canvas;
  double width = 0;
  double height = 0;
  try {
    // Until the canvas is first laid out (1 x 1) its size is the one it asks for; its <Configure>
    // redraws it then. A hidden window keeps the size it had.
    const bool laid_out = interp.call({"winfo", "width", c}).to_int() > 1;
    const settings::PreviewSize size =
        settings::preview_drawing_size(interp.call({"winfo", laid_out ? "width" : "reqwidth", c}).to_int(),
                                       interp.call({"winfo", laid_out ? "height" : "reqheight", c}).to_int());
    width = size.width;
    height = size.height;
  } catch (const tk::TclError&) {
    return;  // the window is going away: the previous picture stays
  }

  // The square branch leaves out the dark panel, so that its caption and hint, set in dark
  // colours below the square panel, stand on the light background.
  const std::string mode = selected_presentation_mode();
  // Fonts tried while fitting stay realised for the whole repaint, not once per measurement.
  const tk::FontCache::MeasuringScope measuring(overlay.fonts);
  interp.call({c, "delete", "all"});
  interp.call({c, "create", "rectangle", 0, 0, width, height, "-fill", UI_PREVIEW_PANEL, "-outline",
               UI_PREVIEW_PANEL});
  const double panel_x1 = 22;
  const double panel_y1 = 18;
  const double panel_x2 = width - 22;
  const double panel_y2 = std::min(height - 120, 515.0);
  if (mode != "square") {
    interp.call({c, "create", "rectangle", panel_x1, panel_y1, panel_x2, panel_y2, "-fill", UI_PREVIEW_BG,
                 "-outline", "#24252a", "-width", 1});
  }

  const Json* listed = list_of(config, "rings");
  if (listed == nullptr) listed = list_of(config::DEFAULT_CONFIG(), "rings");
  if (listed == nullptr) return;
  const Json& rings = *listed;

  if (mode == "square") {
    preview_title_var->set("方形预览");
    draw_square_preview(c, width, height, config::square_layers_from_config(config));
    return;
  }
  preview_title_var->set("圆环预览");

  const Json appearance =
      overlay::appearance_with_overrides(config::member(config, "appearance"), preview_appearance_texts());
  const overlay::RingGeometry metrics = overlay::get_layout_metrics(appearance);
  const int n = static_cast<int>(rings.size());
  double inner = metrics.inner;
  double thickness = metrics.thickness;
  double gap = metrics.gap;
  double max_outer = inner + (n - 1) * (thickness + gap) + thickness;
  const overlay::PreviewLayout layout =
      overlay::preview_radial_layout(panel_x1, panel_y1, panel_x2, panel_y2, max_outer);
  const double scale = layout.scale;
  const double cx = layout.cx;
  const double cy = layout.cy;
  inner *= scale;
  thickness *= scale;
  gap *= scale;
  max_outer *= scale;
  const int active_ring = std::min(std::max(selected_ring_index, 0), n - 1);
  const auto point_at = [cx, cy](double radius, double angle) {
    return overlay::point_at(cx, cy, radius, angle);
  };

  const double ring_opacity = config::number_or(config::member(appearance, "ring_opacity"), 1.0);
  const double line_opacity = config::number_or(config::member(appearance, "line_opacity"), 1.0);
  const auto color = [&](const char* key) { return text_of(appearance, key); };
  const auto rendered = [&](const char* key, double opacity) {
    return overlay::render_overlay_color(color(key), opacity, UI_PREVIEW_BG);
  };
  const std::string inactive = rendered("inactive_fill", ring_opacity);
  const std::string active = rendered("active_fill", ring_opacity);
  const std::string hover = rendered("hover_fill", std::min(1.0, ring_opacity + 0.12));
  const std::string divider = rendered("divider_color", std::min(1.0, ring_opacity + 0.08));
  const std::string center_color = rendered("center_color", std::min(1.0, ring_opacity + 0.08));
  const std::string line_color = rendered("line_color", line_opacity);
  const std::string text_color = color("text_color");
  const std::string dim_text = color("dim_text_color");
  // The first item of the current ring stands for the hovered one; where its fill alone would not
  // show it, it is outlined, and so is its legend swatch.
  const std::string hover_mark = overlay::hover_mark_color(hover, active);

  // The characters go on after every ring, grouped by font and angle; no ring's shapes cover
  // another ring's band.
  overlay::GlyphBatch glyphs;
  std::vector<std::pair<overlay::Band, std::string>> crossed;  // each band and its fill under the line
  for (int ring_index = n - 1; ring_index >= 0; --ring_index) {
    const Json* items = list_of(rings[static_cast<size_t>(ring_index)], "items");
    if (items == nullptr) continue;  // its band stays empty
    const double inner_r = inner + ring_index * (thickness + gap);
    const double outer_r = inner_r + thickness;
    const double extent = 360.0 / static_cast<double>(items->size());
    const bool is_active = ring_index == active_ring;
    auto fill_of = [&](size_t segment_index) -> const std::string& {
      const bool is_hover = is_active && segment_index == 0;
      return is_hover ? hover : (is_active ? active : inactive);
    };
    const int under_line = overlay::segment_index(kPointerAngle, static_cast<int>(items->size()));
    crossed.push_back({{inner_r, outer_r}, fill_of(static_cast<size_t>(under_line))});
    // Past half a degree a segment shows neither its own outline nor a character: a long ring
    // is drawn as its first segment and one band for the rest.
    const bool crowded = items->size() > kMostPreviewSegments;
    if (crowded) {
      interp.call({c, "create", "arc", cx - outer_r, cy - outer_r, cx + outer_r, cy + outer_r, "-start",
                   overlay::tk_arc_start(extent), "-extent", -(360.0 - extent), "-style", "pieslice", "-fill",
                   fill_of(1), "-outline", divider, "-width", 1});
    }
    for (size_t segment_index = 0; segment_index < (crowded ? 1 : items->size()); ++segment_index) {
      const bool is_hover = is_active && segment_index == 0;
      const std::string& fill = fill_of(segment_index);
      const double start = static_cast<double>(segment_index) * extent;
      interp.call({c, "create", "arc", cx - outer_r, cy - outer_r, cx + outer_r, cy + outer_r, "-start",
                   overlay::tk_arc_start(start), "-extent", -extent, "-style", "pieslice", "-fill", fill,
                   "-outline", divider, "-width", 1});
      const std::string label = text_of(config::parse_item_action((*items)[segment_index]), "label");
      if (label.empty()) continue;
      overlay::ArcLabel arc;
      arc.cx = cx;
      arc.cy = cy;
      arc.radius = (inner_r + outer_r) / 2;
      arc.center_angle = start + extent / 2;
      arc.span_angle = extent;
      arc.text = label;
      arc.fill = overlay::legible_color_on(
          fill, is_hover ? overlay::readable_text_color(hover) : (is_active ? text_color : dim_text));
      arc.base_size = static_cast<int>(overlay::clamp(thickness * 0.34, 7, 18));
      arc.max_height = std::max(8.0, thickness * 0.62);
      arc.bold = is_active;
      arc.canvas = c;
      arc.batch = &glyphs;
      overlay.draw_arc_text(arc);
    }
    interp.call({c, "create", "oval", cx - inner_r, cy - inner_r, cx + inner_r, cy + inner_r, "-fill",
                 UI_PREVIEW_BG, "-outline", divider, "-width", 1});
    if (is_active && !hover_mark.empty()) {
      std::vector<tk::Obj> words = {c, "create", "polygon"};
      const std::vector<double> points = overlay::hover_mark_points(cx, cy, {inner_r, outer_r}, 0, extent);
      words.insert(words.end(), points.begin(), points.end());
      words.insert(words.end(), {"-fill", "", "-outline", hover_mark, "-width", 2});
      interp.call(words);
    }
  }
  glyphs.flush(interp, c);

  const double center_radius = std::max(10.0, inner);
  const double bx1 = cx - center_radius;
  const double by1 = cy - center_radius;
  const double bx2 = cx + center_radius;
  const double by2 = cy + center_radius;
  if (const Json* segments = list_of(config, "center_segments")) {
    const size_t k = segments->size();
    const double center_extent = 360.0 / static_cast<double>(k);
    const double label_radius = center_radius * (k <= 8 ? 0.62 : 0.68);
    const double chord = 2 * label_radius * std::sin(center_extent / 2 * std::numbers::pi / 180.0) * 0.88;
    const double wedge_width = std::max(20.0, std::min(center_radius * 0.92, chord));
    const double factor = k <= 6 ? 0.62 : (k <= 8 ? 0.52 : 0.34);
    const double max_height = std::max(16.0, center_radius * factor);
    const int base_size = static_cast<int>(overlay::clamp(center_radius * 0.18, 7, 15));
    for (size_t index = 0; index < k; ++index) {
      const double start = static_cast<double>(index) * center_extent;
      interp.call({c, "create", "arc", bx1, by1, bx2, by2, "-start", overlay::tk_arc_start(start), "-extent",
                   -center_extent, "-style", "pieslice", "-fill", center_color, "-outline", divider, "-width",
                   1});
      const std::string label = text_of(config::parse_item_action((*segments)[index]), "label");
      const overlay::Point at = point_at(label_radius, start + center_extent / 2);
      const overlay::FittedLabel fitted =
          overlay::fit_label_text(overlay.text_metrics, label, wedge_width, max_height, base_size, true);
      const std::string& font = overlay.font(fitted.size, true);
      interp.call({c, "create", "text", at.x + 1, at.y + 1, "-text", fitted.text, "-fill", "#09090b", "-font",
                   font, "-width", wedge_width, "-justify", "center"});
      interp.call({c, "create", "text", at.x, at.y, "-text", fitted.text, "-fill",
                   overlay::legible_color_on(center_color, text_color), "-font", font, "-width", wedge_width,
                   "-justify", "center"});
    }
  } else {
    interp.call(
        {c, "create", "oval", bx1, by1, bx2, by2, "-fill", center_color, "-outline", divider, "-width", 1});
    interp.call({c, "create", "text", cx, cy - 6, "-text", "激活中", "-fill",
                 overlay::legible_color_on(center_color, text_color), "-font", overlay.font(11, true)});
    interp.call({c, "create", "text", cx, cy + 16, "-text", "Tab", "-fill", dim_text, "-font",
                 overlay.font(9, false)});
  }

  const overlay::Point tip = point_at(max_outer + layout.pointer_extension, kPointerAngle);
  const double line_width = config::number_or(config::member(appearance, "line_width"), 1.0);
  const int drawn_width = std::max(1, static_cast<int>(line_width));
  interp.call({c, "create", "line", cx, cy, tip.x, tip.y, "-fill", line_color, "-width", drawn_width});
  // Over a fill it would not stand out from, the line takes the fill's readable colour.
  for (const auto& [band, fill] : crossed) {
    if (overlay::contrast_ratio(line_color, fill) >= overlay::MIN_TEXT_CONTRAST) continue;
    const std::optional<overlay::LineStretch> part = overlay::band_stretch(cx, cy, tip.x, tip.y, band);
    if (!part) continue;
    interp.call({c, "create", "line", part->from.x, part->from.y, part->to.x, part->to.y, "-fill",
                 overlay::readable_text_color(fill), "-width", drawn_width});
  }
  interp.call({c, "create", "oval", tip.x - 4, tip.y - 4, tip.x + 4, tip.y + 4, "-fill", line_color,
               "-outline", line_color});

  const Json& ring = rings[static_cast<size_t>(active_ring)];
  const std::string number = std::to_string(active_ring + 1);
  const double title_y = panel_y2 + 24;
  // A long ring name is shortened at the panel's right edge.
  const std::string title = overlay::elide_preview_text(
      overlay.text_metrics, overlay::OverlayFont{11, true},
      "当前环：" + text_of(ring, "name", "环" + number) + " (" + text_of(ring, "shortcut", number) + ")",
      panel_x2 - 34);
  interp.call({c, "create", "text", 34, title_y, "-anchor", "w", "-fill", UI_TEXT, "-font",
               overlay.font(11, true), "-text", title});

  struct LegendEntry {
    const char* text;
    std::string swatch;
  };
  const std::vector<LegendEntry> legend = {
      {"当前项", color("hover_fill")},
      {"当前环", color("active_fill")},
      {"非当前环", color("inactive_fill")},
      {"连线", color("line_color")},
  };
  const std::string& legend_font = overlay.font(9, false);
  double legend_y = title_y + 42;
  double x = kLegendX;
  for (const LegendEntry& entry : legend) {
    const double entry_width = 26 + overlay.fonts.measure(legend_font, entry.text);
    if (x > kLegendX && x + entry_width > panel_x2) {
      x = kLegendX;
      legend_y += kLegendLine;
    }
    const bool marked = entry.text == legend.front().text && !hover_mark.empty();
    interp.call({c, "create", "rectangle", x, legend_y - 8, x + 16, legend_y + 8, "-fill", entry.swatch,
                 "-outline", marked ? hover_mark : UI_BORDER, "-width", marked ? 2 : 1});
    interp.call({c, "create", "text", x + 26, legend_y, "-anchor", "w", "-text", entry.text, "-fill",
                 UI_MUTED, "-font", legend_font});
    x += entry_width + kLegendGap;
  }
}
