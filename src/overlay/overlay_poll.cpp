// The cursor poll of the open overlay: hover state, repaint only when what the drawing shows has
// changed (else the pointer line follows alone), and the hover dwell that chooses by itself.
#include "overlay/radial_overlay.h"
#include "platform/geometry.h"

void RadialOverlay::poll_cursor() {
  if (!visible || !win) return;
  try {
    const overlay::VisualSignature previous = visual_state_signature();
    mouse = platform::get_cursor_pos();
    update_hover_selection();
    bool repaint = visual_state_signature() != previous;
    if (!is_square_mode() && !pointer_line_id) repaint = true;
    // A change of hover alone recolours two segments in place.
    if (repaint && !recolor_hover()) {
      draw();
    } else {
      update_pointer_line();
    }
    check_hover_auto_input();
  } catch (...) {
    // A failing poll must not leave the capture on with nothing following the cursor: the
    // polling goes on, and the next repaint starts afresh.
    pointer_line_id.reset();
  }
  // A choice during this poll may have closed the overlay: then the polling ends here.
  if (visible) poll_job = interp.after(overlay::OVERLAY_POLL_MS, [this] { poll_cursor(); });
}

overlay::VisualSignature RadialOverlay::visual_state_signature() const {
  if (is_square_mode())
    return {"square",           active_ring,      square_stage, square_selected_index,
            square_hover_index, square_row_offset};
  return {"radial",   active_ring,   center_mode_active ? "on" : "off",
          hover_ring, hover_segment, hover_center_segment};
}

void RadialOverlay::update_hover_selection() {
  if (is_square_mode()) {
    square_hover_index = square_item_at(mouse);
    return;
  }
  const std::optional<int> center_segment = center_segment_at(mouse);
  const overlay::RingSelection pair =
      center_mode_active ? overlay::RingSelection{active_ring, std::nullopt} : selection_at(mouse);
  if (pair.ring != hover_ring || pair.segment != hover_segment) {
    hover_started = host->now();
    hover_key.reset();
    if (pair.ring && pair.segment) hover_key = overlay::RingHit{*pair.ring, *pair.segment};
  }
  hover_ring = pair.ring;
  hover_segment = pair.segment;
  hover_center_segment = center_segment;
}

void RadialOverlay::follow_point(overlay::ScreenPoint point) {
  const overlay::VisualSignature before = visual_state_signature();
  mouse = point;
  update_hover_selection();
  if (visual_state_signature() != before) {
    draw();
  } else {
    update_pointer_line();
  }
}

void RadialOverlay::update_pointer_line() {
  if (is_square_mode() || !canvas || !pointer_line_id) return;
  const overlay::ScreenRect origin = screen.get();
  const overlay::Point to{static_cast<double>(mouse.x - origin.left),
                          static_cast<double>(mouse.y - origin.top)};
  // A pointer at rest repaints nothing.
  const std::optional<overlay::Point>& drawn = radial_picture.pointer_to;
  if (drawn && drawn->x == to.x && drawn->y == to.y) return;
  try {
    interp.call(
        {*canvas, "coords", *pointer_line_id, center.x - origin.left, center.y - origin.top, to.x, to.y});
  } catch (const tk::TclError&) {
    // The next poll repaints in full.
    pointer_line_id.reset();
    return;
  }
  radial_picture.pointer_to = to;
  update_pointer_contrast();
}

void RadialOverlay::check_hover_auto_input() {
  if (is_square_mode()) return;
  if (!config::is_truthy(config::member(config(), "hover_auto_input"))) return;
  if (!hover_key || !hover_segment) return;
  const auto delay = config::integer_or(config::member(config(), "hover_delay_ms"), 700);
  const double elapsed = (host->now() - hover_started) * 1000.0;
  if (elapsed < static_cast<double>(delay)) return;
  const overlay::RingHit chosen = *hover_key;
  // One choice per dwell: an overlay that stays open chooses again only after the pointer has
  // moved to another segment, not every poll while it rests.
  hover_key.reset();
  insert_word_from(chosen.ring, chosen.segment);
}
