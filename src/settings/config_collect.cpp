// The settings form read into a configuration document, converted and checked, and "保存设置".
//
// Collection works on a copy: the ring editor's write-back and the form's write traces edit
// `config`, so while the form is read `config` holds the working copy, and the running document
// comes back unless every check passed. The caller makes the result the configuration (and
// publishes what the hook threads read) only after it was accepted, so a refused save leaves the
// overlay, the launch point and the mouse-hook predicates exactly as they were.
#include <exception>
#include <limits>
#include <string>
#include <utility>

#include "app/startup.h"
#include "config/config_store.h"
#include "config/constants.h"
#include "config/defaults.h"
#include "config/errors.h"
#include "config/items.h"
#include "config/text.h"
#include "config/value.h"
#include "config/web_address.h"
#include "overlay/appearance.h"
#include "settings/form_values.h"
#include "settings/settings_window.h"
#include "triggers/trigger_grammar.h"

namespace {

using settings::WholeNumberRule;

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

const WholeNumberRule kHoverDelay{"悬停延迟 ms", 700, kInt32Min, false, kInt32Max, false};
const WholeNumberRule kItemsPerRow{"方形每行数量", 5, 1, true, 9, true};
const WholeNumberRule kFixedX{"固定 X", 0, kInt32Min, false, kInt32Max, false};
const WholeNumberRule kFixedY{"固定 Y", 0, kInt32Min, false, kInt32Max, false};

// The item checks shared by the rings and the centre segments. Labels and text items pass.
void check_item(const Json& item, const char* empty_open_message) {
  const Json action = config::parse_item_action(item);
  const std::string type = action["type"].get<std::string>();
  const std::string value = action["value"].get<std::string>();
  if (type == "hotkey") {
    triggers::parse_hotkey(value);
  } else if (type == "open" && value.empty()) {
    throw ValidationError(empty_open_message);
  } else if (type == "url") {
    config::normalize_url_value(value);
  }
}

void check_rings(const Json& rings) {
  if (!rings.is_array() || rings.empty()) throw ValidationError("至少需要一个环");
  for (const Json& ring : rings) {
    const Json& items = config::member(ring, "items");
    if (!items.is_array() || items.empty()) throw ValidationError("每个环至少需要一个词条");
    triggers::validate_trigger(config::text_form(config::find_member(ring, "shortcut")));
    for (const Json& item : items) check_item(item, "打开动作需要填写路径");
  }
}

// The checks after every field was read, in their order; a web address of the centre action is
// stored in its normalised form.
void check_collected(Json& doc, bool automatic_center_key) {
  check_rings(config::member(doc, "rings"));
  const Json& segments = doc["center_segments"];
  for (const Json& segment : segments) check_item(segment, "中心分区打开动作需要填写路径");
  if (!segments.empty() && !automatic_center_key)
    triggers::validate_trigger(config::text_form(doc["center_square_shortcut"]));
  triggers::validate_trigger(doc["hotkey"].get<std::string>());
  Json& center = doc["center_action"];
  const std::string type = center["type"].get<std::string>();
  if (type == "none") return;
  triggers::validate_trigger(center["trigger"].get<std::string>());
  const std::string value = center["value"].get<std::string>();
  if (value.empty()) throw ValidationError("中心区动作需要填写内容");
  if (type == "hotkey") triggers::parse_hotkey(value);
  if (type == "url") center["value"] = config::normalize_url_value(value);
}

// Puts the running document back when collection ends without an accepted result.
class RunningConfigRestore {
 public:
  explicit RunningConfigRestore(Json& live) : live_(live), running_(live) {}
  RunningConfigRestore(const RunningConfigRestore&) = delete;
  RunningConfigRestore& operator=(const RunningConfigRestore&) = delete;
  ~RunningConfigRestore() { live_ = std::move(running_); }

 private:
  Json& live_;
  Json running_;
};

}  // namespace

Json SettingsWindow::collect_ui_config() {
  Json collected;
  {
    const RunningConfigRestore restore(config);
    Json& doc = config;

    save_ring_editor();
    doc["config_version"] = config::APP_VERSION;
    const std::string hotkey = text::trim(hotkey_var->get());
    doc["hotkey"] = hotkey.empty() ? "ctrl+alt+space" : hotkey;
    doc["hide_after_select"] = hide_after_select_var->get_bool();
    const Json& marker = config::member(doc, "hide_after_select_default_version");
    const std::string marker_text = marker.is_null() ? "" : config::text_form(marker);
    doc["hide_after_select_default_version"] =
        marker_text.empty() ? std::string(config::HIDE_AFTER_SELECT_DEFAULT_VERSION) : marker_text;
    doc["hover_auto_input"] = hover_auto_var->get_bool();
    doc["hover_delay_ms"] = settings::whole_number_from_field(hover_delay_var->get(), kHoverDelay);
    doc["insert_suffix"] = insert_suffix_var->get();
    doc["run_as_admin"] = run_as_admin_var->get_bool();
    doc["presentation_mode"] = selected_presentation_mode();
    doc["square_items_per_row"] =
        settings::whole_number_from_field(square_items_per_row_var->get(), kItemsPerRow);

    const bool automatic = center_square_shortcut_auto_var->get_bool();
    doc["center_square_shortcut_auto"] = automatic;
    std::string center_shortcut = automatic ? "" : text::trim(center_square_shortcut_var->get());
    if (center_shortcut.empty()) center_shortcut = config::default_center_square_shortcut(doc);
    doc["center_square_shortcut"] = center_shortcut;
    center_square_shortcut_var->set(center_shortcut);

    doc["selection_mode"] = selection_mode_var->get_bool() ? "right_hold_release" : "direct";
    doc["selection_mode_default_version"] = config::SELECTION_MODE_DEFAULT_VERSION;

    const std::string mode = placement_mode_var->get();
    Json placement = Json::object();
    placement["mode"] = mode == "cursor" || mode == "fixed" ? mode : "cursor";
    placement["fixed_x"] = settings::whole_number_from_field(fixed_x_var->get(), kFixedX);
    placement["fixed_y"] = settings::whole_number_from_field(fixed_y_var->get(), kFixedY);
    doc["placement"] = std::move(placement);

    const std::string type_text = center_action_type_var->get();
    std::string center_type(config::action_type_by_label(type_text).value_or(type_text));
    if (!config::action_label(center_type)) center_type = "none";
    const std::string center_trigger = text::trim(center_trigger_var->get());
    Json center_action = Json::object();
    center_action["trigger"] = center_trigger.empty() ? "left" : center_trigger;
    center_action["type"] = center_type;
    center_action["value"] = text::trim(center_action_value_var->get());
    doc["center_action"] = std::move(center_action);

    if (center_segments_text) {
      Json segments = Json::array();
      for (std::string& line : settings::parse_center_segments(
               interp.call({*center_segments_text, "get", "1.0", "end-1c"}).str()))
        segments.push_back(std::move(line));
      doc["center_segments"] = std::move(segments);
    } else {
      const Json& stored = config::member(doc, "center_segments");
      doc["center_segments"] = stored.is_array() ? stored : Json::array();
    }

    const Json& stored_appearance = config::member(doc, "appearance");
    Json appearance = stored_appearance.is_object() ? stored_appearance : Json::object();
    for (std::string_view key : settings::APPEARANCE_FIELD_ORDER) {
      const auto var = appearance_vars.find(std::string(key));
      if (var == appearance_vars.end()) continue;
      const std::string text = text::trim(var->second->get());
      if (overlay::is_appearance_integer_key(key)) {
        appearance[key] = settings::whole_number_from_field(
            text, {key, std::nullopt, 1, true, std::numeric_limits<std::int64_t>::max(), false});
      } else if (overlay::is_appearance_float_key(key)) {
        appearance[key] = settings::real_number_from_field(text, key, 0.05, 1.0);
      } else {
        if (!overlay::is_hex_color(text)) throw ValidationError(std::string(key) + " 需要 #RRGGBB 格式颜色");
        appearance[key] = text;
      }
    }
    doc["appearance"] = overlay::normalize_appearance(appearance);

    check_collected(doc, automatic);
    collected = std::move(doc);
  }
  return collected;
}

void SettingsWindow::save_from_ui() {
  std::string outside_change;
  try {
    Json collected = collect_ui_config();
    outside_change = config::save_config(collected);
    config = std::move(collected);
  } catch (const std::exception& error) {
    dialogs.message("设置有误", error.what(), "error", root);
    return;
  }
  host.publish_hook_state();
  refresh_ring_list();
  draw_preview();
  host.arm_hotkey(config::text_form(config::member(config, "hotkey")));
  const bool asks_for_admin = run_as_admin_var->get_bool() && !app::is_running_as_admin();
  host.set_status(std::string(asks_for_admin ? "设置已保存；下次启动会请求管理员权限" : "设置已保存") +
                  (outside_change.empty() ? "" : "。" + outside_change));
}
