// The two entries of keys into the overlay. The trigger combination, then Escape, close it before
// any key map sees the key; the placement editor takes the window road's keys first.
#include <string>

#include "app/key_names.h"
#include "config/text.h"
#include "controller/radial_input_app.h"
#include "overlay/draw_support.h"
#include "overlay/radial_overlay.h"
#include "triggers/key_matching.h"
#include "triggers/trigger_grammar.h"

namespace {

constexpr double kHotkeyReopenGuardS = 0.35;

// The configuration's trigger, else the text being edited in the settings form.
std::string configured_trigger(const RadialInputApp& app) {
  const Json* hotkey = config::find_member(app.config, "hotkey");
  if (hotkey != nullptr) return config::text_form(*hotkey);
  return app.hotkey_var ? app.hotkey_var->get() : std::string();
}

}  // namespace

std::string RadialOverlay::on_key(const triggers::KeyEvent& event) {
  if (placement_editor_active) {
    const std::string name = text::to_lower(event.keysym);
    if (name == "return" || name == "kp_enter") {
      app->confirm_fixed_placement(center);
    } else if (name == "escape") {
      app->cancel_fixed_placement();
    }
    return "break";
  }
  const Json* listed = overlay::draw_support::list_of(config(), "rings");
  const Json rings = listed != nullptr ? *listed : Json::array();
  const std::string key =
      triggers::normalize_trigger(!event.character.empty() ? event.character : event.keysym);
  if (triggers::trigger_matches_event(configured_trigger(*app), event)) {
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

bool RadialOverlay::handle_global_key(int vk, int modifiers, int scan_code, int flags) {
  if (!visible) return false;
  if (triggers::hotkey_matches_vk(configured_trigger(*app), vk, modifiers)) {
    // The hotkey hook may still post the same press as a "hotkey" event: it must not reopen.
    app->ignore_hotkey_until = app->monotonic_clock() + kHotkeyReopenGuardS;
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
