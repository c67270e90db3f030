// The square panel's stages, hit tests and navigation: moving the selected cell without
// wrapping, pointing or locking a layer, and performing the current choice.
#include <algorithm>
#include <string>

#include "config/defaults.h"
#include "overlay/radial_overlay.h"

namespace {

// Keeps the square panel's selection within the layers and items that exist, and carries out the
// choice. The state is shared through the overlay: active layer, stage, selected cell, hovered
// cell and first row. Each operation reads the layers afresh and checks indexes against them
// before changing anything. A change of layer or stage resets the cell state, then repaints.
// Performing takes two steps: the ring stage only opens the items, and the items stage acts on a
// cell.
bool valid_layer(const Json& layers, int index) {
  return layers.is_array() && index >= 0 && static_cast<size_t>(index) < layers.size();
}

// Zero stands for an invalid layer as well as for items that are missing or not an array.
int layer_item_count(const Json& layers, int index) {
  if (!valid_layer(layers, index)) return 0;
  const Json& items = config::member(layers[static_cast<size_t>(index)], "items");
  return items.is_array() ? static_cast<int>(items.size()) : 0;
}

std::optional<int> rect_at(const std::vector<overlay::HitRect>& rects, const overlay::ScreenRect& frame,
                           overlay::ScreenPoint point) {
  // Rectangles are stored in canvas coordinates, so the work area's corner is taken off the screen
  // point: with frame.left -1920, point.x -1900 becomes 20.
  const double px = point.x - frame.left;
  const double py = point.y - frame.top;
  for (const overlay::HitRect& r : rects) {
    // All four edges count as inside; on an edge shared by two rectangles the earlier one in the
    // list wins.
    if (r.x1 <= px && px <= r.x2 && r.y1 <= py && py <= r.y2) return r.index;
  }
  return std::nullopt;
}

// The stage and the active layer changed: first cell, nothing hovered, no rows scrolled.
void reset_square_selection(RadialOverlay& overlay) {
  overlay.square_selected_index = 0;
  overlay.square_hover_index.reset();
  overlay.square_row_offset = 0;
}

}  // namespace

void RadialOverlay::enter_square_items() {
  square_stage = "items";
  reset_square_selection(*this);
  draw();
}

void RadialOverlay::reset_square_to_ring_stage() {
  square_stage = "ring";
  reset_square_selection(*this);
  draw();
}

std::optional<int> RadialOverlay::square_item_at(overlay::ScreenPoint point) const {
  return rect_at(square_item_rects, screen.get(), point);
}

std::optional<int> RadialOverlay::square_ring_at(overlay::ScreenPoint point) const {
  return rect_at(square_ring_rects, screen.get(), point);
}

void RadialOverlay::square_move(int col_delta, int row_delta) {
  const int count = layer_item_count(square_layers(), active_ring);
  // Without this exit the last clamp would run against count - 1 = -1 and select cell -1.
  if (count == 0) return;
  const int per_row = square_items_per_row();
  const int row = std::max(0, std::min(square_selected_index / per_row + row_delta, square_row_count() - 1));
  const int column = std::max(0, std::min(square_selected_index % per_row + col_delta, per_row - 1));
  // The last row may be short: with 7 items, 5 per row and cell 4 selected, one step down gives
  // row 1, column 4, thus 9, which is cut to 6, the last item.
  square_selected_index = std::min(row * per_row + column, count - 1);
  clamp_square_selection();
  draw();
}

void RadialOverlay::square_move_row(int row_delta) {
  square_move(0, row_delta);
}

void RadialOverlay::square_move_ring(int delta) {
  const Json layers = square_layers();
  if (!layers.is_array() || layers.empty()) return;
  // At either end the layer stays, yet the stage and the cell are still reset.
  const int last = static_cast<int>(layers.size()) - 1;
  active_ring = std::max(0, std::min(active_ring + delta, last));
  // The centre layer becomes active here without being reported, so the host keeps its earlier
  // ring index.
  if (!config::is_square_center_layer(layers[static_cast<size_t>(active_ring)]))
    host->set_selected_ring_index(active_ring);
  reset_square_selection(*this);
  square_stage = "ring";
  draw();
}

void RadialOverlay::switch_square_ring(int index, bool enter_items) {
  const Json layers = square_layers();
  if (!valid_layer(layers, index)) return;
  const Json& layer = layers[static_cast<size_t>(index)];
  active_ring = index;
  reset_square_selection(*this);
  square_stage = enter_items ? "items" : "ring";
  if (!config::is_square_center_layer(layer)) host->set_selected_ring_index(index);
  const Json* name = config::find_member(layer, "name");
  // A layer without a name is labelled by its position counted from one, so index 0 gives "环1".
  const std::string label = name != nullptr ? config::text_form(*name) : "环" + std::to_string(index + 1);
  host->set_status(enter_items ? "已锁定层：" + label + "，请选择词条"
                               : "已指向层：" + label + "，按 ↓ / Tab / Enter 进入词条");
  draw();
}

void RadialOverlay::perform_square_selection(std::optional<int> index, bool force_hide) {
  // The index and force_hide are ignored in this stage; a second call is needed to act on an item.
  if (is_square_ring_stage()) {
    enter_square_items();
    return;
  }
  const int target = index.value_or(square_selected_index);
  const Json layers = square_layers();
  if (!valid_layer(layers, active_ring)) return;
  if (config::is_square_center_layer(layers[static_cast<size_t>(active_ring)])) {
    perform_center_segment(target, force_hide);
    return;
  }
  insert_word_from(active_ring, target, force_hide);
}
