// The centre layer's shortcut of the square presentation: either the number of rings plus one
// (automatic) or what the user typed. The field and its check box write the configuration in
// memory at once, so the preview shows the shortcut before any save.
#include <string>

#include "config/defaults.h"
#include "config/text.h"
#include "settings/settings_window.h"

void SettingsWindow::update_center_square_shortcut_controls() {
  const bool automatic = center_square_shortcut_auto_var->get_bool();
  if (automatic) {
    const std::string expected = config::default_center_square_shortcut(config);
    if (center_square_shortcut_var->get() != expected) center_square_shortcut_var->set(expected);
  }
  config["center_square_shortcut_auto"] = automatic;
  config["center_square_shortcut"] = text::trim(center_square_shortcut_var->get());
  const char* state = automatic ? "disabled" : "normal";
  for (const std::optional<std::string>& widget : {center_square_shortcut_entry, center_square_record_button})
    if (widget) interp.call({*widget, "configure", "-state", state});
  if (preview_canvas) schedule_preview_redraw();
}

void SettingsWindow::refresh_center_square_shortcut() {
  if (center_square_shortcut_auto_var->get_bool())
    center_square_shortcut_var->set(config::default_center_square_shortcut(config));
  update_center_square_shortcut_controls();
}

void SettingsWindow::on_center_square_shortcut_value_changed() {
  config["center_square_shortcut"] = text::trim(center_square_shortcut_var->get());
  if (preview_canvas) schedule_preview_redraw();
}
