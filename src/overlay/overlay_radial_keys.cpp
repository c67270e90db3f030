// The radial key map on both key roads: Tab switches centre mode, Enter and Space choose, the
// centre trigger runs the centre in centre mode, a shortcut or a number makes a ring active.
#include <string>

#include "app/key_names.h"
#include "overlay/overlay_key_support.h"
#include "overlay/radial_overlay.h"
#include "triggers/digit_keys.h"
#include "triggers/trigger_grammar.h"

namespace {

std::string center_trigger_text(const Json& config) {
  return config::text_form(config::find_member(config::member(config, "center_action"), "trigger"));
}

// Rings that are no array count as none, which skips both the shortcut loop and the choice by
// number.
size_t ring_count(const Json& rings) {
  return rings.is_array() ? rings.size() : 0;
}

// The ring switch: the dwell starts over and the highlight follows the new ring.
void switch_to_ring(RadialOverlay& overlay, int index) {
  // The ring is set before the hover update, which in centre mode takes its ring from active_ring.
  // The dwell is restarted by hand because that update does so only when the hovered ring or
  // segment changes.
  overlay.active_ring = index;
  overlay.hover_started = overlay.host->now();
  overlay.update_hover_selection();
  overlay.draw();
}

}  // namespace

void RadialOverlay::handle_radial_key_event(const triggers::KeyEvent& event, const Json& rings,
                                            const std::string& key) {
  if (event.keysym == "Tab") return toggle_center_mode();
  if (event.keysym == "Return" || event.keysym == "KP_Enter" || event.keysym == "space")
    return center_mode_active ? perform_center_selection() : insert_current();
  // Tried before the ring shortcuts, so in centre mode a key that serves both runs the centre.
  if (center_mode_active && triggers::trigger_matches_event(center_trigger_text(config()), event))
    return perform_center_selection();
  const size_t count = ring_count(rings);
  for (size_t index = 0; index < count; ++index) {
    const std::string shortcut = overlay::keys::shortcut_text(rings[index], index);
    // A shortcut matches either as a trigger or by its normalized text. The test for an empty key
    // keeps a key without usable text from matching a shortcut that normalizes to nothing.
    if (triggers::trigger_matches_event(shortcut, event) ||
        (!key.empty() && triggers::normalize_trigger(shortcut) == key))
      return switch_to_ring(*this, static_cast<int>(index));
  }
  // Numbers come after the shortcuts: if the third ring has the shortcut "2", typing 2 activates
  // it and not the second ring. The key name is consulted only when the event typed no digit.
  std::optional<int> number = overlay::keys::typed_digit(event.character);
  if (!number) number = overlay::keys::keypad_name_digit(event.keysym);
  // With three rings, 3 activates index 2 and 4 does nothing. Both readers start at 1, so the
  // index cannot go negative.
  if (number && static_cast<size_t>(*number) <= count) switch_to_ring(*this, *number - 1);
}

// Follows the order of handle_radial_key_event, but works from virtual key codes and has no key
// text to compare. It returns true on every path, also for a key that changed nothing.
bool RadialOverlay::handle_radial_global_key(int vk, int modifiers, int scan_code, int flags) {
  if (vk == VK_CODES.at("tab")) {
    toggle_center_mode();
    return true;
  }
  if (vk == VK_CODES.at("enter") || vk == VK_CODES.at("space")) {
    center_mode_active ? perform_center_selection() : insert_current();
    return true;
  }
  if (center_mode_active && triggers::hotkey_matches_vk(center_trigger_text(config()), vk, modifiers)) {
    perform_center_selection();
    return true;
  }
  const Json& rings = config::member(config(), "rings");
  const size_t count = ring_count(rings);
  for (size_t index = 0; index < count; ++index) {
    if (triggers::hotkey_matches_vk(overlay::keys::shortcut_text(rings[index], index), vk, modifiers)) {
      switch_to_ring(*this, static_cast<int>(index));
      return true;
    }
  }
  std::optional<int> number =
      triggers::square_selection_number_from_key(vk, modifiers, scan_code, flags, true, false);
  // A number beyond the last ring is ignored, yet the key still counts as handled.
  if (number && static_cast<size_t>(*number) <= count) switch_to_ring(*this, *number - 1);
  return true;
}
