// Mouse-button shortcuts on the open overlay: a ring's or layer's shortcut makes it the active one;
// in centre mode the centre trigger runs the centre selection.
#include <string>

#include "overlay/draw_support.h"
#include "overlay/overlay_key_support.h"
#include "overlay/radial_overlay.h"
#include "triggers/mouse_button_listener.h"
#include "triggers/trigger_grammar.h"

using overlay::draw_support::list_of;
using overlay::draw_support::text_of;

bool RadialOverlay::handle_mouse_trigger(std::string_view trigger) {
  // An empty trigger would match every empty shortcut.
  if (triggers::normalize_trigger(trigger).empty()) return false;
  const bool square = is_square_mode();
  const Json layers = square ? square_layers() : config::member(config(), "rings");
  if (layers.is_array()) {
    for (size_t index = 0; index < layers.size(); ++index) {
      if (!triggers::trigger_matches_mouse(overlay::keys::shortcut_text(layers[index], index), trigger))
        continue;
      if (square) {
        switch_square_ring(static_cast<int>(index), false);
      } else {
        active_ring = static_cast<int>(index);
        hover_started = host->now();
        draw();
      }
      return true;
    }
  }
  if (center_mode_active && triggers::trigger_matches_mouse(
                                text_of(config::member(config(), "center_action"), "trigger"), trigger)) {
    perform_center_selection();
    return true;
  }
  return false;
}
