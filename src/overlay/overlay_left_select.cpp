// Left-button selection in the "direct" mode: the press marks a pending selection and refreshes
// the highlight, the release decides at its own point. The window's handlers serve the
// placement editor first.
#include "overlay/radial_overlay.h"
#include "platform/geometry.h"

// The window's press, drag and release come in through these handlers, and placement_editor_active
// sends each to the editor or to the selection. Presses and releases that reach
// handle_locked_mouse_event skip them and call the square or radial begin and finish methods
// directly.
void RadialOverlay::on_left_press() {
  if (placement_editor_active) return begin_placement_drag();
  begin_left_selection();
}

void RadialOverlay::on_left_drag() {
  if (placement_editor_active) update_placement_drag();
}

void RadialOverlay::on_left_release() {
  if (placement_editor_active) return finish_placement_drag();
  finish_left_selection();
}

void RadialOverlay::begin_left_selection() {
  if (is_square_mode()) return begin_square_left_selection();
  begin_radial_left_selection();
}

// Without `at` the cursor is read now; a locked event brings its own point instead. This road
// redraws each time, while the radial one leaves that to follow_point, which draws only when the
// visual state has changed.
void RadialOverlay::begin_square_left_selection(std::optional<overlay::ScreenPoint> at) {
  if (uses_right_hold_selection()) return;
  left_selection_pending = true;
  mouse = at.value_or(platform::get_cursor_pos());
  update_hover_selection();
  draw();
}

void RadialOverlay::begin_radial_left_selection(std::optional<overlay::ScreenPoint> at) {
  if (uses_right_hold_selection()) return;
  left_selection_pending = true;
  follow_point(at.value_or(platform::get_cursor_pos()));
}

// The two finishers read `mouse` and the hover state instead of taking a point, so both must be
// brought up to date before either runs. The locked-event handlers do the same two steps.
void RadialOverlay::finish_left_selection() {
  if (!visible) return;
  mouse = platform::get_cursor_pos();
  update_hover_selection();
  if (is_square_mode()) return finish_square_left_selection();
  finish_radial_left_selection();
}

void RadialOverlay::finish_square_left_selection() {
  if (uses_right_hold_selection()) {
    // Drops a mark set before right-hold selection came into force, so it cannot turn a later
    // release into a choice.
    left_selection_pending = false;
    return;
  }
  if (!left_selection_pending) return;
  left_selection_pending = false;
  perform_square_click();
}

void RadialOverlay::finish_radial_left_selection() {
  if (uses_right_hold_selection()) {
    left_selection_pending = false;
    return;
  }
  if (!left_selection_pending) return;
  left_selection_pending = false;
  // The order decides: centre mode takes the release wherever it lands, then a release in the
  // centre chooses nothing, then a segment under the cursor wins, and insert_current is left for
  // what remains.
  if (center_mode_active) return perform_center_selection();
  if (is_cursor_in_center()) return;
  if (std::optional<overlay::RingHit> hit = ring_segment_under_cursor(mouse)) {
    active_ring = hit->ring;
    hover_ring = hit->ring;
    hover_segment = hit->segment;
    return insert_word_from(hit->ring, hit->segment);
  }
  insert_current();
}

void RadialOverlay::perform_square_click() {
  // The tab row is tested before the grid. In the ring stage a click on a cell only enters the
  // grid; in the items stage it chooses that cell, and a click that hits neither still runs the
  // selection without an index.
  if (std::optional<int> layer = square_ring_at(mouse)) return switch_square_ring(*layer, true);
  if (std::optional<int> cell = square_item_at(mouse)) {
    if (is_square_ring_stage()) return enter_square_items();
    square_selected_index = *cell;
    return perform_square_selection(*cell);
  }
  if (!is_square_ring_stage()) perform_square_selection();
}
