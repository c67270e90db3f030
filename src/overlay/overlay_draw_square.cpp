// The square panel: layer tabs, a grid of the active layer's items and a status line, placed by
// the launch point. Writes back the clamped layer, the row window and the hit rectangles.
#include <algorithm>

#include "config/items.h"
#include "overlay/appearance.h"
#include "overlay/draw_support.h"
#include "overlay/radial_overlay.h"

using overlay::draw_support::item_labels;
using overlay::draw_support::list_of;
using overlay::draw_support::same_index;
using overlay::draw_support::text_of;

namespace {

// Paints the whole panel in one pass, working from measurements to canvas items. It first settles
// the active layer and the selection, then picks a font size and cell width from the labels, and
// from the row count derives the scroll window, the panel's height and its position. Only then are
// the background, tabs, cells and status line created, back to front. The rectangles of tabs and
// cells are recorded as they are drawn, in the same frame coordinates, so they describe exactly
// what this pass put on the canvas.
constexpr int kRowHeight = 52;
// The 8 pixel gap is the difference from kRowHeight and appears again as a literal in the panel
// height, so a change here must be made there too.
constexpr int kRowPitch = 60;  // a row and the gap under it

// Any type not named here, including an unknown one, gets the same badge as plain text.
std::string badge_for(const std::string& type) {
  if (type == "hotkey") return "键";
  if (type == "open") return "开";
  if (type == "url") return "网";
  return "文";
}

}  // namespace

void RadialOverlay::draw_square() {
  if (!canvas) return;
  const Json layers = square_layers();
  if (!layers.is_array() || layers.empty()) return;
  const std::string c = *canvas;
  const int layer_count = static_cast<int>(layers.size());
  // The clamped value is stored in the member, not a local copy, so code that runs later sees the
  // layer that was drawn. The list is known to be non-empty here, which keeps the upper bound at
  // zero or more.
  active_ring = std::min(std::max(active_ring, 0), layer_count - 1);
  const Json& layer = layers[static_cast<size_t>(active_ring)];
  const Json* listed = list_of(layer, "items");
  // items is a reference, so the empty fallback needs a lifetime longer than the expression that
  // selects it.
  static const Json kNoItems = Json::array();
  const Json& items = listed != nullptr ? *listed : kNoItems;
  const int item_count = static_cast<int>(items.size());
  const int per_row = square_items_per_row();
  // This has to come before square_selected_index is turned into a row, since the scroll window is
  // built around that row.
  clamp_square_selection();

  const overlay::ScreenRect frame = screen.get();
  const int W = frame.width;
  const int H = frame.height;
  // The launch point is in screen coordinates; subtracting the frame's origin gives the canvas
  // coordinates used from here on.
  const double cx = center.x - frame.left;
  const double cy = center.y - frame.top;

  const Json appearance = overlay::normalize_appearance(config::member(config(), "appearance"));
  const double line_opacity = config::number_or(config::member(appearance, "line_opacity"), 1.0);
  const double ring_opacity = config::number_or(config::member(appearance, "ring_opacity"), 1.0);
  auto shown = [&](const char* key, double opacity) {
    return overlay::render_overlay_color(text_of(appearance, key), opacity);
  };
  const std::string line_color = shown("line_color", line_opacity);
  const std::string active_fill = shown("active_fill", ring_opacity);
  const std::string inactive_fill = shown("inactive_fill", ring_opacity);
  // Raised a little above the resting opacity and capped at full: 0.8 becomes 0.92, and 0.95
  // becomes 1.
  const std::string hover_fill = shown("hover_fill", std::min(1.0, ring_opacity + 0.12));
  const std::string divider_color = shown("divider_color", std::min(1.0, ring_opacity + 0.08));
  const std::string center_color = shown("center_color", std::min(1.0, ring_opacity + 0.08));
  const std::string text_color = text_of(appearance, "text_color");
  const std::string dim_text_color = text_of(appearance, "dim_text_color");
  const std::string ring_name_color = text_of(appearance, "ring_name_color");
  const std::string selection_mark = overlay::hover_mark_color(hover_fill, inactive_fill);

  const std::vector<std::string> labels = item_labels(items);

  // Cells are as wide as the longest label needs at the largest size that fits, never stretched.
  const int max_panel_w = std::max(420, W - 48);
  // With W = 1920 and 6 items per row this is (1872 - 34) / 6 = 306 pixels. The floor of 92 leaves
  // at least 10 pixels for a label beside the 82 reserved for the rest of the cell.
  const int available_cell_w = std::max(92, (max_panel_w - 34) / std::max(1, per_row));
  int cell_w = available_cell_w;
  int label_font_size = 6;
  // Tries sizes from 10 down to 6 and keeps the first at which the longest label fits. A longest
  // label of 150 pixels needs a cell of 232, which fits in 306, so size 10 stays. If even size 6
  // is too wide, the starting values remain: full available width, size 6, and labels cut when
  // drawn.
  for (int size = 10; size >= 6; --size) {
    int longest = 0;
    for (const std::string& label : labels) {
      longest = std::max(longest, overlay::width_within(text_metrics, overlay::OverlayFont{size, true}, label,
                                                        available_cell_w - 82));
      if (longest + 82 > available_cell_w) break;  // this size is too large already
    }
    const int needed_cell_w = std::max(92, longest + 82);
    if (needed_cell_w <= available_cell_w) {
      cell_w = needed_cell_w;
      label_font_size = size;
      break;
    }
  }
  const int panel_w = std::max(460, std::min(W - 48, cell_w * per_row + 34));

  const int total_rows = square_row_count();
  // An empty layer still counts as one row, which leaves room for the message shown in place of
  // the cells.
  const int t = total_rows == 0 ? 1 : total_rows;
  // The 160 pixels are kept back for everything but rows. A height of 1080 allows 920 / 60 = 15
  // rows, and at least one is shown however low the frame is.
  const int max_visible_rows = std::max(1, std::min(t, std::max(1, H - 160) / kRowPitch));
  const int selected_row = item_count > 0 ? square_selected_index / per_row : 0;
  // The window moves only as far as needed to include the selected row. With 15 rows visible from
  // offset 0, selecting row 17 moves the offset to 3, which shows rows 3 to 17.
  if (selected_row < square_row_offset) {
    square_row_offset = selected_row;
  } else if (selected_row >= square_row_offset + max_visible_rows) {
    square_row_offset = selected_row - max_visible_rows + 1;
  }
  // Pulls back an offset left over from a longer list: 20 rows with 15 visible allow at most 5,
  // and a list that fits entirely forces 0.
  square_row_offset = std::max(0, std::min(square_row_offset, std::max(0, total_rows - max_visible_rows)));
  const int visible_rows = std::min(max_visible_rows, t);
  // Three rows give 66 + 156 + 16 + 46 = 284; there is one gap fewer than there are rows.
  const int panel_h = 66 + visible_rows * kRowHeight + std::max(0, visible_rows - 1) * 8 + 46;

  // Below the launch point when it fits, else above it; always 24 px inside the work area.
  const double x1 = std::max(24.0, std::min(cx - panel_w / 2.0, static_cast<double>(W - panel_w - 24)));
  double y1 = cy + 28;
  if (y1 + panel_h > H - 24) y1 = cy - panel_h - 28;
  // The lower bound is applied last, so a panel too tall for the frame keeps its top edge at 24
  // and gives way at the bottom.
  y1 = std::max(24.0, std::min(y1, static_cast<double>(H - panel_h - 24)));
  const double x2 = x1 + panel_w;
  const double y2 = y1 + panel_h;

  // Emptied before drawing, or the rectangles of the previous layer or scroll position would still
  // be found beside the new ones.
  square_item_rects.clear();
  square_ring_rects.clear();
  interp.call({c, "create", "rectangle", x1, y1, x2, y2, "-fill", center_color, "-outline", divider_color,
               "-width", 1});

  const double tab_w = (panel_w - 2 * 12) / static_cast<double>(std::max(1, layer_count));
  for (int i = 0; i < layer_count; ++i) {
    const Json& tab = layers[static_cast<size_t>(i)];
    const double left = x1 + 12 + i * tab_w;
    // Each tab gives up 6 pixels of its share as the gap to the next.
    const double right = left + tab_w - 6;
    const bool active = i == active_ring;
    interp.call({c, "create", "rectangle", left, y1 + 10, right, y1 + 44, "-fill",
                 active ? active_fill : inactive_fill, "-outline", active ? line_color : divider_color,
                 "-width", 1});
    const std::string number = std::to_string(i + 1);
    const std::string caption = text_of(tab, "shortcut", number) + " " + text_of(tab, "name", "环" + number);
    interp.call({c, "create", "text", (left + right) / 2, y1 + 27, "-text", caption, "-font",
                 font(10, active), "-fill",
                 active ? overlay::readable_text_color(active_fill)
                        : overlay::legible_color_on(inactive_fill, ring_name_color)});
    square_ring_rects.push_back({i, left, y1 + 10, right, y1 + 44});
  }

  const double list_x1 = x1 + 16;
  const double list_y1 = y1 + 64;
  if (item_count == 0) {
    interp.call({c, "create", "text", (x1 + x2) / 2, list_y1 + 28, "-text", "当前环没有词条", "-font",
                 font(11, false), "-fill", dim_text_color});
  } else {
    for (int v = 0; v < visible_rows; ++v) {
      const int row = square_row_offset + v;
      for (int col = 0; col < per_row; ++col) {
        // The index counts through the whole layer, not the visible part: with 6 per row and
        // offset 3, the third cell of the first visible row is 3 * 6 + 2 = 20.
        const int index = row * per_row + col;
        // The last row may be short; the remaining columns get neither a cell nor a hit rectangle.
        if (index >= item_count) break;
        const double ix1 = list_x1 + col * cell_w;
        const double iy1 = list_y1 + v * kRowPitch;
        const double ix2 = ix1 + cell_w - 8;
        const double iy2 = iy1 + kRowHeight;
        // While a layer is still being chosen no cell is shown as selected, although
        // square_selected_index keeps its value.
        const bool selected = !is_square_ring_stage() && index == square_selected_index;
        const bool hovered = same_index(square_hover_index, static_cast<size_t>(index));
        const Json action = config::parse_item_action(items[static_cast<size_t>(index)]);
        const std::string badge = badge_for(text_of(action, "type", "text"));
        // The hovered cell keeps the resting fill under the selection's outline, drawn wider, so
        // that the pointer and the keyboard's choice never look alike.
        const bool pointed = hovered && !selected;
        const std::string& fill = selected ? hover_fill : inactive_fill;
        // A chosen cell whose fill does not stand out from the others is outlined in its
        // readable colour.
        const bool marked = selected && !selection_mark.empty();
        const std::string& outline =
            marked ? selection_mark : (selected || pointed ? line_color : divider_color);
        const std::string cell_text =
            overlay::legible_color_on(fill, selected ? overlay::readable_text_color(hover_fill) : text_color);
        const std::string muted_fill = overlay::blend_hex_color(cell_text, fill, 0.55);
        interp.call({c, "create", "rectangle", ix1, iy1, ix2, iy2, "-fill", fill, "-outline", outline,
                     "-width", pointed ? 3 : (marked ? 2 : 1)});
        // Numbers the column within its row, not the item within the layer, to agree with the 1 to
        // per_row keys named in the status line.
        interp.call({c, "create", "text", ix1 + 12, iy1 + 15, "-text", std::to_string(col + 1), "-anchor",
                     "w", "-font", font(9, true), "-fill", muted_fill});
        // The cell was sized for its labels (needed_cell_w): a label that still does not fit is cut.
        const std::string label = overlay::trim_to_width(
            text_metrics, overlay::OverlayFont{label_font_size, true}, text_of(action, "label"), cell_w - 82);
        // The text starts 34 pixels in and is at most cell_w - 82 wide. In a cell of 232 it ends
        // by 184, which leaves 40 pixels before the right edge for the badge.
        interp.call({c, "create", "text", ix1 + 34, iy1 + 16, "-text", label, "-anchor", "w", "-font",
                     font(label_font_size, true), "-fill", cell_text});
        interp.call({c, "create", "text", ix2 - 14, iy2 - 13, "-text", badge, "-font", font(8, false),
                     "-fill", muted_fill});
        // Only cells drawn in this pass are recorded, so rows scrolled out of view cannot be hit,
        // and the stored index needs no correction for the scroll offset.
        square_item_rects.push_back({index, ix1, iy1, ix2, iy2});
      }
    }
  }

  const std::string layer_name = text_of(layer, "name", "环" + std::to_string(active_ring + 1));
  std::string status = is_square_ring_stage()
                           ? "先选择层  ·  按 ↓ / Tab / Enter 锁定并进入词条  ·  当前：" + layer_name
                           : "当前层：" + layer_name + "  ·  Tab/PgUp/PgDn/↑↓切行  ←→切词条  1-" +
                                 std::to_string(per_row) + "选择";
  // The row position is added only when some rows are out of view, and it counts from 1.
  if (total_rows > visible_rows) {
    status += "  ·  第 " + std::to_string(selected_row + 1) + "/" + std::to_string(total_rows) + " 行";
  }
  interp.call({c, "create", "text", x1 + 16, y2 - 22, "-text", status, "-anchor", "w", "-width", panel_w - 32,
               "-font", font(9, false), "-fill", "#d4d4d8"});
}
