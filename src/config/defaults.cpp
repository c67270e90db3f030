/*
 * Supplies the document that loaded configurations are merged over, and derives the square layers
 * and their switch keys from a document. A defaults file is used only if it has rings and a trial
 * preparation against it succeeds; otherwise the built-in document takes its place whole, with no
 * mixing of the two. The derived parts accept rings as an array, an object or a string, and throw
 * ValidationError for kinds they can neither count nor walk.
 */
#include "config/defaults.h"

#include <exception>

#include "config/config_store.h"
#include "config/constants.h"
#include "config/errors.h"
#include "config/text.h"

namespace config {

Json builtin_default_config() {
  Json appearance = Json::object();
  appearance["inner_radius"] = 58;
  appearance["first_ring_radius"] = 126;
  appearance["ring_thickness"] = 58;
  appearance["ring_gap"] = 8;
  appearance["line_color"] = "#f5f5f5";
  appearance["line_opacity"] = 1.0;
  appearance["ring_opacity"] = 1.0;
  appearance["line_width"] = 2;
  appearance["active_fill"] = "#f7f7f8";
  appearance["inactive_fill"] = "#303136";
  appearance["hover_fill"] = "#ffffff";
  appearance["text_color"] = "#f4f4f5";
  appearance["dim_text_color"] = "#a8a8ad";
  appearance["ring_name_color"] = "#ffffff";
  appearance["divider_color"] = "#777a82";
  appearance["center_color"] = "#101114";

  auto ring = [](const char* name, const char* shortcut, std::initializer_list<const char*> items) {
    Json r = Json::object();
    r["name"] = name;
    r["shortcut"] = shortcut;
    r["items"] = Json::array();
    for (const char* item : items) r["items"].push_back(item);
    return r;
  };

  Json doc = Json::object();
  doc["config_version"] = APP_VERSION;
  doc["hotkey"] = "ctrl+alt+space";
  doc["hide_after_select"] = true;
  doc["hide_after_select_default_version"] = HIDE_AFTER_SELECT_DEFAULT_VERSION;
  doc["hover_auto_input"] = false;
  doc["hover_delay_ms"] = 700;
  doc["insert_suffix"] = "";
  doc["run_as_admin"] = false;
  doc["presentation_mode"] = "radial";
  doc["square_items_per_row"] = 5;
  doc["placement"] = {{"mode", "cursor"}, {"fixed_x", 960}, {"fixed_y", 540}};
  doc["selection_mode"] = "right_hold_release";
  doc["selection_mode_default_version"] = SELECTION_MODE_DEFAULT_VERSION;
  doc["center_action"] = {{"trigger", "left"}, {"type", "none"}, {"value", ""}};
  doc["center_segments"] = Json::array();
  // With the three rings below, default_ring_shortcut(3) gives "4"; another number of rings here
  // needs another key.
  doc["center_square_shortcut"] = "4";
  doc["center_square_shortcut_auto"] = true;
  doc["appearance"] = std::move(appearance);
  doc["rings"] = Json::array({ring("景别", "1", {"大特写", "特写", "近景", "中景", "全景", "远景"}),
                              ring("焦段", "2", {"广角", "24mm", "35mm", "50mm", "85mm", "长焦"}),
                              ring("运镜", "3", {"推镜", "拉镜", "横移", "跟拍", "摇镜", "俯拍"})});
  return doc;
}

namespace {

// Whether a candidate defaults document can serve as the base of preparation: a document
// with none of its own members must prepare against it.
bool usable_as_defaults(const Json& candidate) {
  if (!member(candidate, "rings").is_array()) return false;
  if (!member(candidate, "appearance").is_object()) return false;
  try {
    // An empty loaded object leaves the candidate's own values to be prepared, so a bad value in
    // the file shows up here and not at each later load.
    prepare_loaded_config(Json::object(), candidate);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace

Json build_default_config(const std::filesystem::path& default_config_file) {
  std::optional<Json> file = read_config_dict(default_config_file);
  if (!file || is_missing(find_member(*file, "rings"))) return builtin_default_config();
  Json candidate = std::move(*file);
  // Stamped and completed before the trial, so that the document tested is exactly the one
  // returned.
  candidate["config_version"] = APP_VERSION;
  if (!candidate.contains("action_collections")) candidate["action_collections"] = Json::array();
  if (!usable_as_defaults(candidate)) return builtin_default_config();
  return candidate;
}

std::string default_ring_shortcut(std::size_t index) {
  return index < 9 ? std::to_string(index + 1) : std::string();
}

// The number of rings doubles as the zero-based index of the layer after them: three rings hold
// indexes 0 to 2, so the centre gets index 3 and the key "4".
std::string default_center_square_shortcut(const Json& config) {
  const Json& rings = member(config, "rings");
  std::size_t count = 0;
  if (is_missing(rings)) {
    count = 0;
  } else if (rings.is_array() || rings.is_object()) {
    count = rings.size();
  } else if (rings.is_string()) {
    // Characters, not bytes, because square_layers_from_config makes one layer of each character.
    count = text::length(rings.get_ref<const std::string&>());
  } else {
    throw ValidationError("配置中的 rings 不是列表");
  }
  return default_ring_shortcut(count);
}

Json square_layers_from_config(const Json& config) {
  Json layers = Json::array();
  const Json& rings = member(config, "rings");
  if (rings.is_array()) {
    for (const Json& ring : rings) layers.push_back(ring);
  } else if (rings.is_object()) {
    // An object contributes its names, not its values, so these layers are plain strings, like
    // those made from a string below.
    for (auto it = rings.begin(); it != rings.end(); ++it) layers.push_back(it.key());
  } else if (rings.is_string()) {
    for (char32_t cp : text::to_u32(rings.get_ref<const std::string&>())) {
      layers.push_back(text::to_utf8(std::u32string(1, cp)));
    }
  } else if (is_set(rings)) {
    throw ValidationError("配置中的 rings 不是列表");
  }
  const Json& segments = member(config, "center_segments");
  if (is_set(segments)) {
    std::string shortcut = text::trim(text_form(find_member(config, "center_square_shortcut")));
    // A shortcut that is empty after trimming gives way to the derived key, which is itself empty
    // from nine rings on.
    if (shortcut.empty()) shortcut = default_center_square_shortcut(config);
    Json layer = Json::object();
    layer["name"] = SQUARE_CENTER_LAYER_NAME;
    layer["shortcut"] = shortcut;
    layer["items"] = segments;
    // This mark is what is_square_center_layer looks for. The name would not do, since a ring in
    // the document may bear the same one.
    layer[std::string(SQUARE_CENTER_LAYER_KEY)] = true;
    layers.push_back(std::move(layer));
  }
  return layers;
}

bool is_square_center_layer(const Json& layer) {
  return is_set(find_member(layer, SQUARE_CENTER_LAYER_KEY));
}

}  // namespace config
