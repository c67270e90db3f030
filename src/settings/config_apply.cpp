// A whole configuration document shown in the settings form, and "恢复安装默认设置". Applying
// validates nothing: every value has a fallback and only becomes what its control holds.
#include <exception>
#include <string>
#include <utility>

#include "config/config_store.h"
#include "config/constants.h"
#include "config/defaults.h"
#include "config/errors.h"
#include "config/items.h"
#include "config/text.h"
#include "config/value.h"
#include "overlay/appearance.h"
#include "settings/form_values.h"
#include "settings/settings_window.h"

namespace {

// The member's text form, or the fallback when the key is missing.
std::string text_or(const Json& object, std::string_view key, std::string_view fallback) {
  const Json* value = config::find_member(object, key);
  return value == nullptr ? std::string(fallback) : config::text_form(*value);
}

// A member that is present wins over the fallback even when it is false-like; the fallback stands
// in only for a missing key.
tk::Obj truth_or(const Json& object, std::string_view key, bool fallback) {
  const Json* value = config::find_member(object, key);
  return tk::Obj::boolean(value == nullptr ? fallback : config::is_truthy(*value));
}

// The placement guard is cleared again however the write of the mode ends.
class PlacementGuard {
 public:
  // The end of the scope writes false rather than the earlier value, so guards on one flag must
  // not be nested: the inner one would clear it for the outer.
  explicit PlacementGuard(bool& guard) : guard_(guard) { guard_ = true; }
  PlacementGuard(const PlacementGuard&) = delete;
  PlacementGuard& operator=(const PlacementGuard&) = delete;
  ~PlacementGuard() { guard_ = false; }

 private:
  bool& guard_;
};

}  // namespace

// Takes the document over before filling the controls, because several refreshes at the end read
// and write `config` itself. The overlay and any running recording are ended first, while the old
// document is still in place.
void SettingsWindow::apply_config_to_ui(Json document) {
  overlay.hide();
  cancel_shortcut_recording();
  config = std::move(document);
  host.publish_hook_state();
  const Json& doc = config;

  hotkey_var->set(text_or(doc, "hotkey", "ctrl+alt+space"));
  hide_after_select_var->set(truth_or(doc, "hide_after_select", true));
  hover_auto_var->set(truth_or(doc, "hover_auto_input", false));
  hover_delay_var->set(text_or(doc, "hover_delay_ms", "700"));
  insert_suffix_var->set(text_or(doc, "insert_suffix", ""));
  run_as_admin_var->set(truth_or(doc, "run_as_admin", false));
  presentation_mode_var->set(text_or(doc, "presentation_mode", "radial") == "square" ? "方形输入法" : "圆环");
  square_items_per_row_var->set(text_or(doc, "square_items_per_row", "5"));
  // The check box knows two states: any stored word other than "right_hold_release" shows as
  // unticked, and the next save writes it as "direct".
  selection_mode_var->set(
      tk::Obj::boolean(text_or(doc, "selection_mode", "right_hold_release") == "right_hold_release"));

  // A placement or centre action of another kind than an object shows the fallbacks.
  const Json placement = config::member(doc, "placement");
  {
    // Covers only the write of the mode and the record of it in last_placement_mode; the
    // coordinates below are set after the guard is gone.
    const PlacementGuard guard(fixed_placement_change_guard);
    const std::string mode = text_or(placement, "mode", "cursor");
    placement_mode_var->set(mode == "cursor" || mode == "fixed" ? mode : "cursor");
    last_placement_mode = placement_mode_var->get();
  }
  fixed_x_var->set(text_or(placement, "fixed_x", "960"));
  fixed_y_var->set(text_or(placement, "fixed_y", "540"));

  const Json center_action = config::member(doc, "center_action");
  center_trigger_var->set(text_or(center_action, "trigger", "left"));
  const std::string type = text_or(center_action, "type", "none");
  // An unknown type shows the first entry of ACTION_LABELS instead of leaving the control with
  // text that has no action.
  center_action_type_var->set(
      std::string(config::action_label(type).value_or(config::ACTION_LABELS[0].label)));
  center_action_value_var->set(text_or(center_action, "value", ""));

  center_square_shortcut_auto_var->set(truth_or(doc, "center_square_shortcut_auto", true));
  // The computed key is used only when the document has none. With the automatic box ticked,
  // update_center_square_shortcut_controls replaces a differing key further down.
  center_square_shortcut_var->set(
      text_or(doc, "center_square_shortcut", config::default_center_square_shortcut(config)));

  if (center_segments_text) {
    std::string lines;
    const Json& segments = config::member(config, "center_segments");
    if (segments.is_array()) {
      for (size_t index = 0; index < segments.size(); ++index) {
        // Newlines go between items only, so three segments give two newlines and no empty last
        // line. A value that is not an array leaves the text empty.
        if (index > 0) lines += "\n";
        lines += config::item_to_line_editor_text(segments[index]);
      }
    }
    interp.call({*center_segments_text, "delete", "1.0", "end"});
    interp.call({*center_segments_text, "insert", "1.0", lines});
  }

  const Json& stored_appearance = config::member(config, "appearance");
  // The normalised appearance replaces the stored one in memory, and the fields below are filled
  // from it, with the built-in defaults behind it for a missing key.
  config["appearance"] =
      overlay::normalize_appearance(stored_appearance.is_object() ? stored_appearance : Json::object());
  const Json& defaults = config::member(config::DEFAULT_CONFIG(), "appearance");
  for (const auto& [key, label] : settings::APPEARANCE_FIELDS) {
    const auto var = appearance_vars.find(std::string(key));
    if (var == appearance_vars.end()) continue;
    const Json* value = config::find_member(config["appearance"], key);
    if (value == nullptr) value = config::find_member(defaults, key);
    var->second->set(config::text_form(value));
  }

  // The old indexes may lie past the end of the new document's rings, so both return to the first
  // ring before the list and the editor are filled.
  selected_ring_index = 0;
  editor_ring_index = 0;
  refresh_ring_list();
  load_ring_editor(0);
  refresh_action_collection_list();
  update_center_square_shortcut_controls();
  update_center_action_record_button();
  update_placement_controls();
  update_placement_editor_button();
  // Published a second time because the refreshes above may have changed `config`, for example the
  // centre layer's shortcut.
  host.publish_hook_state();
  host.arm_hotkey(hotkey_var->get());
  draw_preview();
}

void SettingsWindow::restore_install_defaults() {
  if (!dialogs.ask_yes_no("恢复安装默认设置",
                          "将恢复安装包自带的词库、中心分区、外观、快捷键和显示设置。\n\n"
                          "当前自定义设置会被覆盖。是否继续？",
                          root))
    return;
  // Without a readable document here, the built-in DEFAULT_CONFIG takes its place; only a document
  // that was read goes through prepare_loaded_config.
  const std::optional<Json> raw_defaults = config::read_config_dict(config::DEFAULT_CONFIG_FILE());
  Json defaults;
  try {
    // Preparing refuses what would stop the next start, before anything is written.
    defaults = raw_defaults ? config::prepare_loaded_config(*raw_defaults).config : config::DEFAULT_CONFIG();
  } catch (const std::exception& error) {
    dialogs.message("恢复失败", std::string("安装默认设置无法读取：") + error.what(), "error", root);
    return;
  }
  defaults["config_version"] = config::APP_VERSION;
  if (!config::has_member(defaults, "action_collections")) defaults["action_collections"] = Json::array();
  std::string outside_change;
  try {
    // Saving comes before applying: if the file cannot be written, the form and the running
    // configuration keep their present values.
    outside_change = config::save_config(defaults);
    apply_config_to_ui(std::move(defaults));
  } catch (const std::exception& error) {
    dialogs.message("恢复失败", error.what(), "error", root);
    return;
  }
  host.set_status("已恢复安装默认设置" + (outside_change.empty() ? "" : "。" + outside_change));
}
