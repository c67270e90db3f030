// The settings window's construction, its form variables seeded from the configuration, the
// test of the overlay and the window's part of the program's end.
#include <exception>
#include <string>
#include <string_view>

#include "config/defaults.h"
#include "config/errors.h"
#include "config/items.h"
#include "settings/settings_window.h"

namespace {

// The member of config as text, or the fallback when the key is absent.
std::string text_or(const Json& object, std::string_view key, std::string_view fallback) {
  const Json* value = config::find_member(object, key);
  // The fallback stands in only for a member that find_member does not find. One that is found
  // goes through text_form whatever its JSON type, so a number can fill a text field.
  return value == nullptr ? std::string(fallback) : config::text_form(*value);
}

// Like text_or, but a found member is judged by is_truthy, so it need not be a JSON boolean.
bool truth_or(const Json& object, std::string_view key, bool fallback) {
  const Json* value = config::find_member(object, key);
  return value == nullptr ? fallback : config::is_truthy(*value);
}

// A member that must be an object: an empty one when absent. A hand-edited file can hold
// anything there; the start then fails with the start-up error box.
const Json& object_member(const Json& document, std::string_view key) {
  // Static because the function returns a reference: the empty object must outlive the call.
  // Otherwise the reference points into document itself and holds only while that member stays in
  // place.
  static const Json empty = Json::object();
  const Json* value = config::find_member(document, key);
  if (value == nullptr) return empty;
  if (!value->is_object())
    throw ValidationError("配置文件中的 " + std::string(key) + " 必须是对象，现在是：" +
                          config::text_form(*value));
  return *value;
}

}  // namespace

SettingsWindow::SettingsWindow(SettingsHost& owner)
    : host(owner),
      interp(owner.interp()),
      dialogs(owner.dialogs()),
      overlay(owner.overlay()),
      config(owner.config()) {
  preview_title_var = std::make_unique<tk::Var>(interp, "preview_title_var", "圆环预览");
  // Creates hotkey_var, so it must run before the trace is attached below; attached afterwards,
  // the trace does not fire for the seeded value. A ValidationError from object_member leaves the
  // constructor from here.
  seed_settings_variables();
  ring_name_var = std::make_unique<tk::Var>(interp, "ring_name_var", "");
  ring_shortcut_var = std::make_unique<tk::Var>(interp, "ring_shortcut_var", "");
  // The trigger field is the configured trigger's fallback.
  hotkey_var->on_write([this] { host.publish_hook_state(); });
}

void SettingsWindow::seed_settings_variables() {
  auto var = [this](const char* name, const std::string& value) {
    return std::make_unique<tk::Var>(interp, name, value);
  };
  auto flag = [this](const char* name, bool value) {
    return std::make_unique<tk::Var>(interp, name, tk::Obj::boolean(value));
  };
  hotkey_var = var("hotkey_var", text_or(config, "hotkey", "ctrl+alt+space"));
  hide_after_select_var = flag("hide_after_select_var", truth_or(config, "hide_after_select", true));
  hover_auto_var = flag("hover_auto_var", truth_or(config, "hover_auto_input", false));
  hover_delay_var = var("hover_delay_var", text_or(config, "hover_delay_ms", "700"));
  insert_suffix_var = var("insert_suffix_var", text_or(config, "insert_suffix", ""));
  run_as_admin_var = flag("run_as_admin_var", truth_or(config, "run_as_admin", false));
  // The variable holds the label shown, not the stored word: "square" gives "方形输入法", and anything
  // else, an absent key included, gives "圆环".
  presentation_mode_var =
      var("presentation_mode_var",
          text_or(config, "presentation_mode", "radial") == "square" ? "方形输入法" : "圆环");
  square_items_per_row_var = var("square_items_per_row_var", text_or(config, "square_items_per_row", "5"));

  // Attached after both variables have their values, so seeding them starts neither handler.
  presentation_mode_var->on_write([this] { on_presentation_mode_changed(); });
  square_items_per_row_var->on_write([this] { schedule_preview_redraw(); });

  // A stored word becomes a flag: on for "right_hold_release" or an absent key, off for any other
  // text.
  selection_mode_var = flag("selection_mode_var",
                            text_or(config, "selection_mode", "right_hold_release") == "right_hold_release");
  // With no placement object, each lookup below falls back: mode "cursor" at 960, 540.
  const Json& placement = object_member(config, "placement");
  placement_mode_var = var("placement_mode_var", text_or(placement, "mode", "cursor"));
  // Starts equal to the form's mode, so the two agree before the user changes anything.
  last_placement_mode = placement_mode_var->get();
  fixed_x_var = var("fixed_x_var", text_or(placement, "fixed_x", "960"));
  fixed_y_var = var("fixed_y_var", text_or(placement, "fixed_y", "540"));
  const Json& center_action = object_member(config, "center_action");
  center_trigger_var = var("center_trigger_var", text_or(center_action, "trigger", "left"));
  // Holds the action's label, not its type. A type for which action_label has no label shows the
  // first entry of ACTION_LABELS.
  center_action_type_var =
      var("center_action_type_var", std::string(config::action_label(text_or(center_action, "type", "none"))
                                                    .value_or(config::ACTION_LABELS[0].label)));
  center_action_value_var = var("center_action_value_var", text_or(center_action, "value", ""));
  // Presence is tested apart from the text: a stored empty shortcut stays empty, and only an
  // absent key gets the computed default.
  center_square_shortcut_var =
      var("center_square_shortcut_var", config::has_member(config, "center_square_shortcut")
                                            ? text_or(config, "center_square_shortcut", "")
                                            : config::default_center_square_shortcut(config));
  center_square_shortcut_auto_var =
      flag("center_square_shortcut_auto_var", truth_or(config, "center_square_shortcut_auto", true));
}

void SettingsWindow::test_overlay() {
  try {
    // config refers to the host's own document, so this assignment changes the running
    // configuration without saving it. If collecting throws, the assignment never happens and the
    // old configuration stays.
    config = collect_ui_config();
  } catch (const std::exception& error) {
    dialogs.message("设置有误", error.what(), "error", root);
    return;
  }
  // Runs after the assignment, so the hook state is published with the new configuration in place
  // before the overlay shows.
  host.publish_hook_state();
  overlay.show();
}

void SettingsWindow::close() {
  // Also stops a waiting single-click job, which would otherwise complete the recording later.
  cancel_shortcut_recording();
  // At the end nothing is restored or armed again: the placement editor only closes.
  if (overlay.placement_editor_active) overlay.close_placement_editor();
  if (preview_redraw_job) {
    try {
      // A failed cancel is swallowed so that closing goes on; the reset below then drops the job
      // either way, and a second close finds none.
      preview_redraw_job->cancel();
    } catch (...) {
    }
    preview_redraw_job.reset();
  }
}
