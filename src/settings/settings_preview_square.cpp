// The square presentation in the preview: a tab per layer over the first three rows of the
// chosen layer's cells, a caption and a key hint. Geometry follows the preview panel, not the
// overlay's own square panel.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "config/items.h"
#include "config/value.h"
#include "overlay/appearance.h"
#include "overlay/draw_support.h"
#include "overlay/text_fit.h"
#include "settings/settings_theme.h"
#include "settings/settings_window.h"

using overlay::draw_support::list_of;
using overlay::draw_support::text_of;

namespace {

constexpr int kDefaultItemsPerRow = 5;
constexpr int kVisibleRows = 3;
constexpr double kRowHeight = 48;
constexpr double kRowSpacing = 8;
// The key hint, in its two clauses.
constexpr const char* kKeyHintLayers = "先按 1-9 选择环层，再用数字选择当前行候选；";
constexpr const char* kKeyHintRows = "Tab/PgUp/PgDn/↑↓ 切行，←→ 切词条";

// The entry's text as a whole number of cells per row, 1..9; 5 when it is no finite number.
int items_per_row(const std::string& text) {
  if (text.empty()) return kDefaultItemsPerRow;
  const std::optional<double> value = config::read_number_text(text);
  if (!value || !std::isfinite(*value)) return kDefaultItemsPerRow;
  return static_cast<int>(std::clamp(std::trunc(*value), 1.0, 9.0));
}

}  // namespace

void SettingsWindow::draw_square_preview(const std::string& canvas, double width, double height,
                                         const Json& rings) {
  tk::Interp& tcl = interp;
  const double panel_x1 = 22;
  const double panel_y1 = 26;
  const double panel_x2 = width - 22;
  const double panel_y2 = std::min(height - 110, 460.0);
  const int layer_count = rings.is_array() ? static_cast<int>(rings.size()) : 0;

  const std::string per_row_text = square_items_per_row_var ? square_items_per_row_var->get() : "";
  const int per_row = items_per_row(per_row_text);

  const Json appearance =
      overlay::appearance_with_overrides(config::member(config, "appearance"), preview_appearance_texts());
  const double ring_opacity = config::number_or(config::member(appearance, "ring_opacity"), 1.0);
  const double line_opacity = config::number_or(config::member(appearance, "line_opacity"), 1.0);
  const auto rendered = [&](const char* key, double opacity) {
    return overlay::render_overlay_color(text_of(appearance, key), opacity, UI_PREVIEW_BG);
  };
  const std::string line_color = rendered("line_color", line_opacity);
  const std::string active_fill = rendered("active_fill", ring_opacity);
  const std::string inactive_fill = rendered("inactive_fill", ring_opacity);
  const std::string hover_fill = rendered("hover_fill", std::min(1.0, ring_opacity + 0.12));
  const std::string divider_color = rendered("divider_color", std::min(1.0, ring_opacity + 0.08));
  const std::string center_color = rendered("center_color", std::min(1.0, ring_opacity + 0.08));
  const std::string text_color = text_of(appearance, "text_color");
  const std::string ring_name_color = text_of(appearance, "ring_name_color");
  const std::string selection_mark = overlay::hover_mark_color(hover_fill, inactive_fill);

  tcl.call({canvas, "create", "rectangle", panel_x1, panel_y1, panel_x2, panel_y2, "-fill", center_color,
            "-outline", divider_color, "-width", 1});

  const double title_y = panel_y2 + 24;
  // Too wide for one line, the hint breaks after its first clause (Tk would break it only at
  // its spaces), and wraps at the panel's right edge, growing downwards from below the caption.
  const auto draw_hint = [&] {
    const std::string& font = overlay.font(9, false);
    std::string hint = std::string(kKeyHintLayers) + kKeyHintRows;
    if (overlay.fonts.measure(font, hint) > panel_x2 - 34)
      hint = std::string(kKeyHintLayers) + "\n" + kKeyHintRows;
    tcl.call({canvas, "create", "text", 34, title_y + 24, "-anchor", "nw", "-width", panel_x2 - 34, "-text",
              hint, "-fill", UI_MUTED, "-font", font});
  };
  // No layer to name: the empty panel and the hint.
  if (layer_count == 0) {
    draw_hint();
    return;
  }

  const int active_ring = std::min(std::max(selected_ring_index, 0), layer_count - 1);
  const Json& active_layer = rings[static_cast<size_t>(active_ring)];
  const Json* listed = list_of(active_layer, "items");
  const Json items = listed ? *listed : Json::array();

  const double tab_y1 = panel_y1 + 22;
  const double tab_y2 = tab_y1 + 38;
  const double tab_w = (panel_x2 - panel_x1 - 32) / std::max(1, layer_count);
  const int tab_font_size = tab_w >= 64 ? 8 : (tab_w >= 48 ? 7 : 6);
  const overlay::OverlayFont tab_font{tab_font_size, true};
  for (int index = 0; index < layer_count; ++index) {
    const Json& layer = rings[static_cast<size_t>(index)];
    const double x1 = panel_x1 + 16 + index * tab_w;
    const double x2 = x1 + tab_w - 6;
    const bool active = index == active_ring;
    const std::string& tab_fill = active ? active_fill : inactive_fill;
    const std::string number = std::to_string(index + 1);
    const std::string tab_label = overlay::elide_preview_text(
        overlay.text_metrics, tab_font,
        text_of(layer, "shortcut", number) + " " + text_of(layer, "name", "环" + number),
        std::max(8.0, x2 - x1 - 8));
    tcl.call({canvas, "create", "rectangle", x1, tab_y1, x2, tab_y2, "-fill", tab_fill, "-outline",
              active ? line_color : divider_color, "-width", 1});
    tcl.call({canvas, "create", "text", (x1 + x2) / 2, (tab_y1 + tab_y2) / 2, "-anchor", "center", "-text",
              tab_label, "-fill",
              active ? overlay::readable_text_color(tab_fill)
                     : overlay::legible_color_on(tab_fill, ring_name_color),
              "-font", overlay.font(tab_font_size, active)});
  }

  const double list_x = panel_x1 + 18;
  const double list_y = tab_y2 + 22;
  const double cell_w = (panel_x2 - panel_x1 - 36) / std::max(1, per_row);

  // Every label of the layer, shown or not, decides the one size for all cells.
  std::vector<std::string> labels;
  for (const Json& item : items) labels.push_back(text_of(config::parse_item_action(item), "label"));
  int label_font_size = 6;
  for (int size = 9; size >= 6; --size) {
    int longest = 0;
    const int limit = static_cast<int>(std::floor(cell_w - 38));
    for (const std::string& label : labels) {
      longest = std::max(longest, overlay::width_within(overlay.text_metrics,
                                                        overlay::OverlayFont{size, true}, label, limit));
      if (longest + 38 > cell_w) break;  // this size is too large already: no need to measure on
    }
    label_font_size = size;
    if (longest + 38 <= cell_w) break;
  }
  const overlay::OverlayFont label_font{label_font_size, true};

  const int visible = std::min(static_cast<int>(labels.size()), per_row * kVisibleRows);
  for (int index = 0; index < visible; ++index) {
    const int row = index / per_row;
    const int col = index % per_row;
    const double x1 = list_x + col * cell_w;
    const double y1 = list_y + row * (kRowHeight + kRowSpacing);
    const double x2 = x1 + cell_w - 8;
    const double y2 = y1 + kRowHeight;
    const bool selected = index == 0;
    const std::string& cell_fill = selected ? hover_fill : inactive_fill;
    // A chosen cell whose fill does not stand out from the others is outlined in its readable colour.
    const bool marked = selected && !selection_mark.empty();
    tcl.call({canvas, "create", "rectangle", x1, y1, x2, y2, "-fill", cell_fill, "-outline",
              marked ? selection_mark : (selected ? line_color : divider_color), "-width", marked ? 2 : 1});
    const double number_width = cell_w >= 50 ? 18 : 12;
    tcl.call({canvas, "create", "text", x1 + 7, y1 + 14, "-anchor", "w", "-text", std::to_string(col + 1),
              "-fill", overlay::blend_hex_color(overlay::readable_text_color(cell_fill), cell_fill, 0.55),
              "-font", overlay.font(8, true)});
    const double label_x = x1 + number_width + 7;
    const std::string display_label =
        overlay::elide_preview_text(overlay.text_metrics, label_font, labels[static_cast<size_t>(index)],
                                    std::max(4.0, x2 - label_x - 5));
    tcl.call({canvas, "create", "text", label_x, y1 + 15, "-anchor", "w", "-text", display_label, "-fill",
              selected ? overlay::readable_text_color(cell_fill)
                       : overlay::legible_color_on(cell_fill, text_color),
              "-font", overlay.font(label_font_size, true)});
  }

  // A long layer name is shortened at the panel's right edge.
  const std::string caption = overlay::elide_preview_text(
      overlay.text_metrics, overlay::OverlayFont{11, true},
      "方形模式：" + text_of(active_layer, "name", "环" + std::to_string(active_ring + 1)) + " · 每行 " +
          std::to_string(per_row) + " 个",
      panel_x2 - 34);
  tcl.call({canvas, "create", "text", 34, title_y, "-anchor", "w", "-text", caption, "-fill", UI_TEXT,
            "-font", overlay.font(11, true)});
  draw_hint();
}
