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
#include <vector>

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

// The hover delay and both coordinates take the 32-bit range as their limits, so a negative
// coordinate lies within them.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

const WholeNumberRule kHoverDelay{"悬停延迟 ms", 700, kInt32Min, false, kInt32Max, false};
const WholeNumberRule kItemsPerRow{"方形每行数量", 5, 1, true, 9, true};
const WholeNumberRule kFixedX{"固定 X", 0, kInt32Min, false, kInt32Max, false};
const WholeNumberRule kFixedY{"固定 Y", 0, kInt32Min, false, kInt32Max, false};

// "第 2 个环「焦段」": a ring as refusals name it, by its number and the name the list shows.
std::string ring_field(const Json& ring, size_t index) {
  // A blank name is replaced by one made from the position: index 1 without a name gives "第 2
  // 个环「环2」".
  std::string name = text::trim(config::text_form(config::find_member(ring, "name")));
  if (name.empty()) name = "环" + std::to_string(index + 1);
  return "第 " + std::to_string(index + 1) + " 个环「" + name + "」";
}

// The item checks shared by the rings and the centre segments; `row` names the item ("第 2 个环
// 「焦段」第 3 行「返回」"). Labels and text items pass.
void check_item(const Json& item, std::string row) {
  const Json action = config::parse_item_action(item);
  const std::string type = action["type"].get<std::string>();
  const std::string value = action["value"].get<std::string>();
  const std::string label = config::text_form(config::find_member(action, "label"));
  // The label joins the row's name before the checks, so every refusal below carries it; an item
  // without a label is named by its position alone.
  if (!label.empty()) row += "「" + label + "」";
  if (type == "hotkey") {
    settings::check_key_combination_field(row + "的快捷键", value);
  } else if (type == "open" && value.empty()) {
    // Only an empty path is refused; whether the path exists is not looked at.
    throw ValidationError(row + " 打开动作需要填写路径");
  } else if (type == "url") {
    // The normalised address is dropped: the call only has to succeed, and the item keeps the
    // address as typed. The centre action in check_collected stores the normal form instead.
    settings::check_field(row + "的网址", value, [&] { config::normalize_url_value(value); });
  }
}

std::string row_field(const std::string& owner, size_t index) {
  return owner + "第 " + std::to_string(index + 1) + " 行";
}

// The first failing check throws, so the user gets one message at a time: for each ring in turn
// its items' presence, then its switch key, then its items row by row.
void check_rings(const Json& rings) {
  if (!rings.is_array() || rings.empty()) throw ValidationError("至少需要一个环");
  for (size_t index = 0; index < rings.size(); ++index) {
    const Json& ring = rings[index];
    const std::string field = ring_field(ring, index);
    const Json& items = config::member(ring, "items");
    if (!items.is_array() || items.empty())
      throw ValidationError(field + " 没有词条，每个环至少需要一个词条");
    // The last argument is true for a ring whose position has no default switch key.
    settings::check_trigger_field(field + "的切换键",
                                  config::text_form(config::find_member(ring, "shortcut")),
                                  config::default_ring_shortcut(index).empty());
    for (size_t row = 0; row < items.size(); ++row) check_item(items[row], row_field(field, row));
  }
}

constexpr const char* kCenterTrigger = "无分区兜底动作的触发键";
constexpr const char* kCenterValue = "无分区兜底动作的内容";

// The checks after every field was read, in their order; a web address of the centre action is
// stored in its normalised form.
void check_collected(Json& doc, bool automatic_center_key) {
  check_rings(config::member(doc, "rings"));
  const Json& segments = doc["center_segments"];
  for (size_t row = 0; row < segments.size(); ++row) check_item(segments[row], row_field("中心分区", row));
  // The typed key matters only while the centre layer has segments; switch_key_clashes leaves the
  // layer out under the same condition. An automatic key was computed, not typed, so it skips this
  // check.
  if (!segments.empty() && !automatic_center_key)
    settings::check_trigger_field("方形模式层快捷键", config::text_form(doc["center_square_shortcut"]),
                                  config::default_center_square_shortcut(doc).empty());
  settings::check_trigger_field("唤起快捷键", doc["hotkey"].get<std::string>());
  Json& center = doc["center_action"];
  const std::string type = center["type"].get<std::string>();
  // With no action chosen, a leftover trigger or value in the form cannot block the save.
  if (type == "none") return;
  settings::check_trigger_field(kCenterTrigger, center["trigger"].get<std::string>());
  const std::string value = center["value"].get<std::string>();
  if (value.empty()) throw ValidationError("中心区动作需要填写内容");
  if (type == "hotkey") settings::check_key_combination_field(kCenterValue, value);
  // `value` is a copy, so the checked text stays as typed while the member receives the normal
  // form.
  if (type == "url")
    settings::check_field(kCenterValue, value, [&] { center["value"] = config::normalize_url_value(value); });
}

// The switch keys that clash, one line each: two layers with one key, or a layer's key that is
// the trigger itself (which then closes the overlay instead). Empty when none do.
std::string switch_key_clashes(const Json& doc) {
  struct Layer {
    std::string field;
    std::string key;  // normal form
    std::string typed;
  };
  std::vector<Layer> layers;
  const Json& rings = config::member(doc, "rings");
  for (size_t index = 0; index < rings.size(); ++index) {
    const std::string typed = config::text_form(config::find_member(rings[index], "shortcut"));
    layers.push_back({ring_field(rings[index], index), triggers::normalize_trigger(typed), typed});
  }
  const Json& segments = config::member(doc, "center_segments");
  if (segments.is_array() && !segments.empty()) {
    const std::string typed = config::text_form(config::find_member(doc, "center_square_shortcut"));
    layers.push_back({"中心分区层", triggers::normalize_trigger(typed), typed});
  }
  const std::string hotkey =
      triggers::normalize_trigger(config::text_form(config::find_member(doc, "hotkey")));
  std::string lines;
  // Marks layers already named in an earlier line. With keys A, B, A the first layer names the
  // third and marks it, so the third does not start a line of its own.
  std::vector<bool> told(layers.size(), false);
  for (size_t i = 0; i < layers.size(); ++i) {
    // A layer whose key has no normal form clashes with nothing; without this, two layers with no
    // key would be reported as equal.
    if (layers[i].key.empty()) continue;
    // Stands before the `told` test so that each layer on the trigger's key gets its own line. Two
    // rings that both use it give three lines: one for each ring and one for the pair.
    if (layers[i].key == hotkey)
      lines += layers[i].field + "的切换键" + settings::quoted(layers[i].typed) + "与唤起快捷键相同\n";
    if (told[i]) continue;
    std::string same = layers[i].field;
    size_t count = 1;
    // Starting after i is enough: an earlier layer with this key would have marked i, and the loop
    // would have moved on.
    for (size_t j = i + 1; j < layers.size(); ++j) {
      if (layers[j].key != layers[i].key) continue;
      told[j] = true;
      same += "、" + layers[j].field;
      ++count;
    }
    if (count > 1) lines += same + "的切换键相同：" + settings::quoted(layers[i].typed) + "\n";
  }
  return lines;
}

// Puts the running document back when collection ends without an accepted result.
class RunningConfigRestore {
 public:
  // Copies the running document aside and leaves the live one in place as the working copy. The
  // destructor puts the copy back on every way out, success included, so an accepted result must
  // be moved out before the scope ends.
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
  // Declared outside the block so that it outlives the guard, whose destructor overwrites
  // `config`.
  Json collected;
  {
    const RunningConfigRestore restore(config);
    Json& doc = config;

    // Comes after the guard, since it writes into `config`, and before the other fields, since the
    // default centre shortcut and the ring checks need the rings as edited.
    save_ring_editor();
    doc["config_version"] = config::APP_VERSION;
    const std::string hotkey = text::trim(hotkey_var->get());
    doc["hotkey"] = hotkey.empty() ? "ctrl+alt+space" : hotkey;
    doc["hide_after_select"] = hide_after_select_var->get_bool();
    const Json& marker = config::member(doc, "hide_after_select_default_version");
    const std::string marker_text = marker.is_null() ? "" : config::text_form(marker);
    // A marker already in the document is kept and only a missing or empty one gets the current
    // constant, unlike selection_mode_default_version below, which is written anew each time.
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
    // Used for the automatic key and for a typed one left blank. It is computed from the working
    // copy, so rings changed in the form count.
    if (center_shortcut.empty()) center_shortcut = config::default_center_square_shortcut(doc);
    doc["center_square_shortcut"] = center_shortcut;
    // Shows the key that will be checked. The field keeps it even if a later check refuses the
    // save, while `config` itself is put back.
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
    // Accepts a label or a bare type name: a label becomes its type, other text is kept as it
    // stands, and whatever is then no known type turns into "none".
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
      // Without the text area the stored segments are carried over; anything but an array becomes
      // an empty one, so check_collected can walk it.
      const Json& stored = config::member(doc, "center_segments");
      doc["center_segments"] = stored.is_array() ? stored : Json::array();
    }

    const Json& stored_appearance = config::member(doc, "appearance");
    // Starts from the stored appearance, so members without a control reach normalize_appearance
    // too instead of being lost here.
    Json appearance = stored_appearance.is_object() ? stored_appearance : Json::object();
    for (const auto& [key, label] : settings::APPEARANCE_FIELDS) {
      const auto var = appearance_vars.find(std::string(key));
      if (var == appearance_vars.end()) continue;
      const std::string text = text::trim(var->second->get());
      if (overlay::is_appearance_integer_key(key)) {
        // The rule is built in place to carry the field's own label, with 1 as the lower limit and
        // no default number.
        appearance[key] = settings::whole_number_from_field(
            text, {label, std::nullopt, 1, true, std::numeric_limits<std::int64_t>::max(), false});
      } else if (overlay::is_appearance_float_key(key)) {
        appearance[key] = settings::real_number_from_field(text, label, 0.05, 1.0);
      } else {
        if (!overlay::is_hex_color(text)) settings::refuse_field(label, "需要 #RRGGBB 格式颜色", text);
        appearance[key] = text;
      }
    }
    doc["appearance"] = overlay::normalize_appearance(appearance);

    check_collected(doc, automatic);
    // Must happen inside the block: once the guard has run, `config` is the running document again
    // and the collected values are gone.
    collected = std::move(doc);
  }
  return collected;
}

// Runs in stages: collect and check, ask about clashing keys, write the file, then adopt the
// document. Each early return comes before `config` is replaced, so a refused, declined or failed
// save leaves the running settings in force.
void SettingsWindow::save_from_ui() {
  Json collected;
  try {
    collected = collect_ui_config();
  } catch (const std::exception& error) {
    dialogs.message("设置有误", error.what(), "error", root);
    return;
  }
  // Clashing keys are allowed (a key may be meant for two layers); the user decides.
  const std::string clashes = switch_key_clashes(collected);
  if (!clashes.empty() &&
      !dialogs.ask_yes_no("切换键冲突", clashes + "\n这样的键按下时只有其中一个用途生效。仍要保存设置吗？",
                          root)) {
    host.set_status("设置未保存：切换键冲突");
    return;
  }
  std::string outside_change;
  try {
    outside_change = config::save_config(collected);
  } catch (const std::exception& error) {
    // The settings are right; the file could not take them.
    host.set_status(std::string("设置未保存：") + error.what());
    dialogs.message("保存失败", error.what(), "error", root);
    return;
  }
  // The document is adopted only once the file holds it, and before the calls below, which bring
  // the hook state, ring list, preview and trigger into line with it.
  config = std::move(collected);
  host.publish_hook_state();
  refresh_ring_list();
  draw_preview();
  // Read from `config`, because `collected` has been moved from.
  host.arm_hotkey(config::text_form(config::member(config, "hotkey")));
  // True only when the box is ticked and this process lacks the rights; the setting does not raise
  // the running process, hence the wording about the next start.
  const bool asks_for_admin = run_as_admin_var->get_bool() && !app::is_running_as_admin();
  host.set_status(std::string(asks_for_admin ? "设置已保存；下次启动会请求管理员权限" : "设置已保存") +
                  (outside_change.empty() ? "" : "。" + outside_change));
}
