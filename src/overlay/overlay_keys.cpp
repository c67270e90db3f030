// The two entries of keys into the overlay. The trigger combination, then Escape, close it before
// any key map sees the key; the placement editor takes the window road's keys first.
#include <string>

#include "app/key_names.h"
#include "config/text.h"
#include "overlay/draw_support.h"
#include "overlay/radial_overlay.h"
#include "triggers/key_matching.h"
#include "triggers/trigger_grammar.h"

namespace {

constexpr double kHotkeyReopenGuardS = 0.35;

}  // namespace

std::string RadialOverlay::on_key(const triggers::KeyEvent& event) {
  if (placement_editor_active) {
    const std::string name = text::to_lower(event.keysym);
    if (name == "return" || name == "kp_enter") {
      host->confirm_fixed_placement(center);
    } else if (name == "escape") {
      host->cancel_fixed_placement();
    }
    return "break";
  }
  const Json* listed = overlay::draw_support::list_of(config(), "rings");
  const Json rings = listed != nullptr ? *listed : Json::array();
  const std::string key =
      triggers::normalize_trigger(!event.character.empty() ? event.character : event.keysym);
  if (triggers::trigger_matches_event(host->configured_trigger(), event)) {
    hide();
    return "break";
  }
  if (event.keysym == "Escape") {
    hide();
    return "break";
  }
  if (is_square_mode()) {
    handle_square_key_event(event, square_layers(), key);
  } else {
    handle_radial_key_event(event, rings, key);
  }
  return "break";
}

bool RadialOverlay::handle_global_key(int vk, int modifiers, int scan_code, int flags,
                                      std::optional<overlay::ScreenPoint> at) {
  if (!visible) return false;
  // A key handed on late acts where the pointer was when it was pressed, not where it is now.
  if (at) follow_point(*at);
  if (triggers::hotkey_matches_vk(host->configured_trigger(), vk, modifiers)) {
    // The hotkey hook may still post the same press as a "hotkey" event: it must not reopen.
    host->ignore_hotkey_until(host->now() + kHotkeyReopenGuardS);
    hide();
    return true;
  }
  if (vk == VK_CODES.at("esc")) {
    hide();
    return true;
  }
  if (is_square_mode()) {
    handle_square_global_key(vk, modifiers, scan_code, flags);
    return true;
  }
  return handle_radial_global_key(vk, modifiers, scan_code, flags);
}
