// Choosing a ring item or what the centre disc offers: the overlay decides whether it stays open,
// closes before the action when it does not, and hands the action to the application.
#include <string>

#include "config/items.h"
#include "overlay/draw_support.h"
#include "overlay/radial_overlay.h"

using overlay::draw_support::list_of;
using overlay::draw_support::text_of;

namespace {

// The item at index of a list member, or nullptr when the list or the index is not there.
const Json* item_at(const Json& object, std::string_view key, int index) {
  const Json* list = list_of(object, key);
  if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->size()) return nullptr;
  // Points into the list inside `object`, not at a copy, so it must not be used after that
  // document changes.
  return &(*list)[static_cast<size_t>(index)];
}

}  // namespace

// Looks up the ring, then the item in it. A missing ring or item, or an item with an empty value,
// returns before hide(), so the overlay stays as it was and the host is not called.
void RadialOverlay::insert_word_from(int ring_index, int segment_index, bool force_hide) {
  const Json* ring = item_at(config(), "rings", ring_index);
  if (ring == nullptr) return;
  const Json* item = item_at(*ring, "items", segment_index);
  if (item == nullptr) return;
  const Json action = config::parse_item_action(*item);
  if (text_of(action, "value").empty()) return;
  // force_hide overrides the host's setting: the overlay stays open only when force_hide is false
  // and hiding after a selection is off.
  const bool keep_overlay = !force_hide && !host->hide_after_select_enabled();
  if (!keep_overlay) hide();
  host->perform_item_action(action, previous_hwnd, previous_focus_hwnd, true, keep_overlay);
  if (keep_overlay && is_square_mode()) reset_square_to_ring_stage();
}

void RadialOverlay::insert_current() {
  if (!hover_segment) return;
  // A segment can be hovered without a hovered ring; the active ring then supplies the ring index.
  insert_word_from(hover_ring.value_or(active_ring), *hover_segment);
}

void RadialOverlay::toggle_center_mode() {
  center_mode_active = !center_mode_active;
  // The flag is flipped before these two calls because draw() copies it into the picture, together
  // with the hover state.
  update_hover_selection();
  draw();
  host->set_status(center_mode_active ? "中心分区已激活" : "外环选择已激活");
}

void RadialOverlay::perform_center_selection(bool force_hide) {
  // The presence of the list decides, not its length: an empty center_segments list still keeps
  // center_action from running.
  if (list_of(config(), "center_segments") != nullptr) {
    if (!hover_center_segment) {
      host->set_status("中心分区未选中");
      return;
    }
    perform_center_segment(*hover_center_segment, force_hide);
    return;
  }
  perform_center_action(force_hide);
}

void RadialOverlay::perform_center_segment(int segment_index, bool force_hide) {
  const Json* item = item_at(config(), "center_segments", segment_index);
  if (item == nullptr) return;
  const Json action = config::parse_item_action(*item);
  // An empty segment is reported in the status and leaves the overlay open, while an index outside
  // the list returns silently above.
  if (text_of(action, "value").empty()) {
    host->set_status("中心分区没有内容");
    return;
  }
  const bool keep_overlay = !force_hide && !host->hide_after_select_enabled();
  if (!keep_overlay) hide();
  host->perform_item_action(action, previous_hwnd, previous_focus_hwnd, true, keep_overlay);
  if (keep_overlay && is_square_mode()) reset_square_to_ring_stage();
}

void RadialOverlay::perform_center_action(bool force_hide) {
  const Json& action = config::member(config(), "center_action");
  // An absent type reads as "none", so a center_action without one only sets the status.
  if (text_of(action, "type", "none") == "none") {
    host->set_status("中心区没有设置动作");
    return;
  }
  const bool keep_overlay = !force_hide && !host->hide_after_select_enabled();
  if (!keep_overlay) hide();
  host->perform_center_action(previous_hwnd, previous_focus_hwnd, keep_overlay);
}
