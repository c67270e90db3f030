// Stand-ins for the ring editor, the shortcut recorder and the centre square shortcut until
// those exist: the editor holds no item rows yet, so there is nothing to write back, and no
// recording can run.
#include <algorithm>
#include <string>

#include "config/defaults.h"
#include "config/text.h"
#include "config/value.h"
#include "controller/radial_input_app.h"

// Shows one ring's name and switch key in the form and writes the centre square's switch key into
// the configuration. load_ring_editor sets both ring indices to the ring it shows, while
// refresh_ring_list only pulls selected_ring_index back into range. Both end by asking for a new
// preview.
void RadialInputApp::save_ring_editor() {}

void RadialInputApp::load_ring_editor(int index) {
  const Json& rings = config::member(config, "rings");
  if (!rings.is_array() || rings.empty()) return;
  // The empty list has to be ruled out first, since clamp needs an upper bound of at least 0. With
  // 3 rings, index 7 becomes 2 and -1 becomes 0.
  index = std::clamp(index, 0, static_cast<int>(rings.size()) - 1);
  selected_ring_index = editor_ring_index = index;
  const Json& ring = rings[static_cast<size_t>(index)];
  ring_name_var->set(config::text_form(config::find_member(ring, "name")));
  ring_shortcut_var->set(config::text_form(config::find_member(ring, "shortcut")));
  schedule_preview_redraw();
}

void RadialInputApp::refresh_ring_list() {
  if (center_square_shortcut_auto_var->get_bool())
    center_square_shortcut_var->set(config::default_center_square_shortcut(config));
  update_center_square_shortcut_controls();
  const Json& rings = config::member(config, "rings");
  if (rings.is_array() && !rings.empty())
    selected_ring_index = std::clamp(selected_ring_index, 0, static_cast<int>(rings.size()) - 1);
  schedule_preview_redraw();
}

void RadialInputApp::cancel_shortcut_recording() {}

void RadialInputApp::update_center_square_shortcut_controls() {
  const bool automatic = center_square_shortcut_auto_var->get_bool();
  if (automatic) {
    const std::string expected = config::default_center_square_shortcut(config);
    if (center_square_shortcut_var->get() != expected) center_square_shortcut_var->set(expected);
  }
  // Both keys are written on each call, so a mere refresh of the ring list also updates the
  // configuration.
  config["center_square_shortcut_auto"] = automatic;
  config["center_square_shortcut"] = text::trim(center_square_shortcut_var->get());
  for (const auto& widget : {center_square_shortcut_entry, center_square_record_button})
    if (widget) interp->try_call({*widget, "configure", "-state", automatic ? "disabled" : "normal"});
  if (preview_canvas) schedule_preview_redraw();
}
