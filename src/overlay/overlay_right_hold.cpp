// The end of a right-button hold, and the button states the mouse hook swallows while the
// overlay holds the input: left selection, highlight refreshes and a refocus on the wheel.
#include "config/defaults.h"
#include "overlay/radial_overlay.h"
#include "platform/geometry.h"

namespace {

bool has_center_segments(const Json& config) {
  const Json& segments = config::member(config, "center_segments");
  return segments.is_array() && !segments.empty();
}

}  // namespace

void RadialOverlay::finish_right_hold_selection(std::optional<overlay::ScreenPoint> at) {
  if (!visible) return;
  mouse = at.value_or(platform::get_cursor_pos());
  // Hidden first, the status after, in every branch that closes with a status.
  auto close_with = [this](const char* status) {
    hide();
    host->set_status(status);
  };
  if (!contains_screen_point(mouse)) return close_with("已取消选择");
  update_hover_selection();
  // The release always ends the overlay. A choice that found nothing to run has left it open:
  // the centre reported why; an item without text chose nothing.
  if (is_square_mode()) {
    std::optional<int> cell = square_item_at(mouse);
    if (!cell) return close_with("未选中词条");
    square_stage = "items";
    square_selected_index = *cell;
    const Json layers = square_layers();
    const bool center_layer = active_ring >= 0 && static_cast<size_t>(active_ring) < layers.size() &&
                              config::is_square_center_layer(layers[static_cast<size_t>(active_ring)]);
    perform_square_selection(*cell, true);
    if (visible) center_layer ? hide() : close_with("未选中词条");
    return;
  }
  if (center_mode_active) {
    const bool segments = has_center_segments(config());
    if (segments && !hover_center_segment) return close_with("中心分区未选中");
    segments ? perform_center_segment(*hover_center_segment, true) : perform_center_action(true);
    if (visible) hide();
    return;
  }
  const overlay::RingSelection chosen = selection_at(mouse);
  if (!chosen.ring || !chosen.segment) return close_with("未选中词条");
  active_ring = *chosen.ring;
  hover_ring = *chosen.ring;
  hover_segment = *chosen.segment;
  insert_word_from(*chosen.ring, *chosen.segment, true);
  if (visible) close_with("未选中词条");
}

bool RadialOverlay::handle_locked_mouse_event(const std::string& event,
                                              std::optional<overlay::ScreenPoint> at) {
  if (!visible) return false;
  const overlay::ScreenPoint point = at.value_or(platform::get_cursor_pos());
  if (is_square_mode()) return handle_square_locked_mouse_event(event, point);
  return handle_radial_locked_mouse_event(event, point);
}

bool RadialOverlay::handle_square_locked_mouse_event(const std::string& event, overlay::ScreenPoint at) {
  if (event == "mouse_left_down") {
    begin_square_left_selection(at);
    return true;
  }
  if (event == "mouse_left_up") {
    mouse = at;
    update_hover_selection();
    finish_square_left_selection();
    return true;
  }
  if (event == "mouse_wheel") {
    focus_for_keys();
    return true;
  }
  if (event.rfind("mouse_", 0) != 0) return false;
  mouse = at;
  update_hover_selection();
  draw();
  return true;
}

bool RadialOverlay::handle_radial_locked_mouse_event(const std::string& event, overlay::ScreenPoint at) {
  if (event == "mouse_left_down") {
    begin_radial_left_selection(at);
    return true;
  }
  if (event == "mouse_left_up") {
    mouse = at;
    update_hover_selection();
    finish_radial_left_selection();
    return true;
  }
  if (event == "mouse_wheel") {
    focus_for_keys();
    return true;
  }
  if (event.rfind("mouse_", 0) != 0) return false;
  follow_point(at);
  return true;
}
