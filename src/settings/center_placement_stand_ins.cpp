// Stand-ins for the centre action's and the placement's enabling operations and the presentation
// reading until the centre-segment and placement controls exist.
#include <string>

#include "config/items.h"
#include "config/text.h"
#include "controller/radial_input_app.h"

// Works on the control's text, trimmed and lower-cased, so both the Chinese label and " Square "
// give "square". Anything else, empty text included, counts as "radial".
std::string RadialInputApp::selected_presentation_mode() const {
  const std::string text = text::to_lower(text::trim(presentation_mode_var->get()));
  return text == "方形输入法" || text == "square" ? "square" : "radial";
}

void RadialInputApp::update_center_action_record_button() {
  if (!center_action_record_button) return;
  // A label that maps to no action type counts as "none", which leaves the button disabled.
  const bool hotkey =
      config::action_type_by_label(center_action_type_var->get()).value_or("none") == "hotkey";
  interp->try_call({*center_action_record_button, "configure", "-state", hotkey ? "normal" : "disabled"});
}

void RadialInputApp::update_placement_controls() {
  const bool fixed = placement_mode_var->get() == "fixed";
  for (const std::string& widget : fixed_position_widgets)
    interp->try_call({widget, "configure", "-state", fixed ? "normal" : "disabled"});
}

// Goes through selected_presentation_mode, so the wording follows the same reading of the control
// that collect_ui_config stores.
void RadialInputApp::update_placement_editor_button() {
  if (!capture_position_button) return;
  const std::string label = selected_presentation_mode() == "square" ? "方形" : "圆环";
  interp->try_call({*capture_position_button, "configure", "-text", "调整" + label + "位置"});
}
