// The ring list and the ring editor of the words page: the list shows the configuration's
// rings, the editor holds a working copy of one ring (name, switch key, item table) that goes
// back into the configuration before anything reads or replaces the whole list.
#include <algorithm>
#include <string>

#include "config/defaults.h"
#include "config/text.h"
#include "config/value.h"
#include "settings/flag_guard.h"
#include "settings/settings_window.h"

namespace {

// The rings as the editor reads them: none when the key is missing or holds no list.
const Json* rings_of(const Json& config) {
  const Json* rings = config::find_member(config, "rings");
  return rings != nullptr && rings->is_array() && !rings->empty() ? rings : nullptr;
}

int ring_count(const Json& config) {
  const Json* rings = rings_of(config);
  return rings == nullptr ? 0 : static_cast<int>(rings->size());
}

int clamp_index(int index, int count) {
  return std::clamp(index, 0, std::max(0, count - 1));
}

std::string member_text(const Json& ring, const char* key) {
  const Json* value = config::find_member(ring, key);
  return value == nullptr || value->is_null() ? std::string() : config::text_form(*value);
}

std::string default_shortcut(int index) {
  return config::default_ring_shortcut(static_cast<size_t>(index));
}

// "3 · 环3 · 4项": switch key, name, number of items; a ring without a switch key has no first part.
std::string ring_entry_text(const Json& ring, int index) {
  std::string name = member_text(ring, "name");
  if (name.empty()) name = "环" + std::to_string(index + 1);
  std::string shortcut = member_text(ring, "shortcut");
  if (shortcut.empty()) shortcut = default_shortcut(index);
  const Json* items = config::find_member(ring, "items");
  const size_t count = items != nullptr && items->is_array() ? items->size() : 0;
  return (shortcut.empty() ? "" : shortcut + " · ") + name + " · " + std::to_string(count) + "项";
}

}  // namespace

void SettingsWindow::load_ring_editor(int index) {
  const int count = ring_count(config);
  if (count == 0) return;
  {
    settings::FlagGuard loading(loading_ring);
    selected_ring_index = clamp_index(index, count);
    editor_ring_index = selected_ring_index;
    set_ring_list_selection(selected_ring_index);
    // Read in place: a long ring is copied once, into the item table.
    const Json& ring = config["rings"][static_cast<size_t>(selected_ring_index)];
    const Json* name = config::find_member(ring, "name");
    ring_name_var->set(name == nullptr ? "环" + std::to_string(selected_ring_index + 1)
                                       : member_text(ring, "name"));
    const Json* shortcut = config::find_member(ring, "shortcut");
    ring_shortcut_var->set(shortcut == nullptr ? default_shortcut(selected_ring_index)
                                               : member_text(ring, "shortcut"));
    if (item_table_canvas) {
      const Json* items = config::find_member(ring, "items");
      // At the top first: the table then makes widgets only for the ring's first rows.
      interp.call({*item_table_canvas, "yview", "moveto", 0.0});
      set_item_editor_rows(items != nullptr ? *items : Json::array());
    }
  }
  schedule_preview_redraw();
}

void SettingsWindow::save_ring_editor() {
  if (loading_ring) return;
  const int index = editor_ring_index;
  const int count = ring_count(config);
  if (count == 0 || index < 0 || index >= count) return;
  if (!item_table_canvas) return;
  Json items = get_item_editor_items();
  if (items.empty()) items = Json::array({"词条1"});
  std::string name = text::trim(ring_name_var->get());
  if (name.empty()) name = "环" + std::to_string(index + 1);
  std::string shortcut = text::trim(ring_shortcut_var->get());
  if (shortcut.empty()) shortcut = default_shortcut(index);
  config["rings"][static_cast<size_t>(index)] =
      Json{{"name", name}, {"shortcut", shortcut}, {"items", std::move(items)}};
  schedule_preview_redraw();
}

void SettingsWindow::refresh_ring_list() {
  refresh_center_square_shortcut();
  {
    settings::FlagGuard refreshing(ring_list_refreshing);
    if (ring_list) {
      interp.call({*ring_list, "delete", 0, "end"});
      if (const Json* rings = rings_of(config)) {
        int index = 0;
        for (const Json& ring : *rings)
          interp.call({*ring_list, "insert", "end", ring_entry_text(ring, index++)});
      }
    }
    const int count = ring_count(config);
    if (count > 0) {
      // The highlight stays on the editor's ring: a layer switch of the square overlay moves
      // selected_ring_index alone, and the ring buttons act on the editor's ring.
      selected_ring_index = clamp_index(selected_ring_index, count);
      set_ring_list_selection(clamp_index(editor_ring_index, count));
    }
  }
  schedule_preview_redraw();
}

void SettingsWindow::set_ring_list_selection(int index) {
  const int count = ring_count(config);
  if (count == 0 || !ring_list) return;
  const int target = clamp_index(index, count);
  interp.call({*ring_list, "selection", "clear", 0, "end"});
  interp.call({*ring_list, "selection", "set", target});
  interp.call({*ring_list, "activate", target});
  interp.call({*ring_list, "see", target});
}

void SettingsWindow::select_ring_editor(int index) {
  const int count = ring_count(config);
  if (count == 0 || loading_ring || ring_switching || ring_list_refreshing) return;
  const int target = clamp_index(index, count);
  if (target == editor_ring_index) {
    selected_ring_index = target;
    set_ring_list_selection(target);
    return;
  }
  {
    settings::FlagGuard switching(ring_switching);
    save_ring_editor();
    selected_ring_index = target;
    set_ring_list_selection(target);
    load_ring_editor(target);
  }
  schedule_preview_redraw();
}

std::string SettingsWindow::on_ring_pointer_select(const std::string& y) {
  if (loading_ring || ring_switching || ring_list_refreshing || !ring_list) return "break";
  int target = 0;
  int press_y = 0;
  std::vector<tk::Obj> bounds;
  try {
    interp.call({"focus", *ring_list});
    press_y = static_cast<int>(tk::Obj(y).to_int());
    target = static_cast<int>(interp.call({*ring_list, "nearest", press_y}).to_int());
    bounds = interp.call({*ring_list, "bbox", target}).elements();
  } catch (const tk::TclError&) {
    return "break";
  }
  if (bounds.size() < 4) return "break";  // an empty list, or the entry is not shown
  const long long top = bounds[1].to_int();
  const long long height = bounds[3].to_int();
  if (top <= press_y && press_y < top + height) select_ring_editor(target);
  return "break";
}

std::string SettingsWindow::on_ring_key_select(const std::string& movement) {
  const int count = ring_count(config);
  if (count == 0) return "break";
  const int current = clamp_index(editor_ring_index, count);
  int target = current;
  if (movement == "home") {
    target = 0;
  } else if (movement == "end") {
    target = count - 1;
  } else {
    try {
      target = clamp_index(current + static_cast<int>(tk::Obj(movement).to_int()), count);
    } catch (const tk::TclError&) {
      return "break";
    }
  }
  select_ring_editor(target);
  return "break";
}

void SettingsWindow::add_ring() {
  save_ring_editor();
  if (!config.contains("rings") || !config["rings"].is_array()) config["rings"] = Json::array();
  Json& rings = config["rings"];
  const std::string n = std::to_string(rings.size() + 1);
  rings.push_back(Json{{"name", "新环" + n},
                       {"shortcut", config::default_ring_shortcut(rings.size())},
                       {"items", {"词条1", "词条2", "词条3", "词条4"}}});
  selected_ring_index = static_cast<int>(rings.size()) - 1;
  refresh_ring_list();
  load_ring_editor(selected_ring_index);
  schedule_preview_redraw();
}

void SettingsWindow::delete_ring() {
  const int count = ring_count(config);
  if (count <= 1) {
    dialogs.message("圆环快捷输入", "至少保留一个环。", "info", root);
    return;
  }
  // The ring the user sees: a layer switch of the square overlay may have moved
  // selected_ring_index elsewhere, and deleting that ring would drop the editor's edits.
  selected_ring_index = clamp_index(editor_ring_index, count);
  config["rings"].erase(static_cast<size_t>(selected_ring_index));
  selected_ring_index = std::max(0, selected_ring_index - 1);
  refresh_ring_list();
  load_ring_editor(selected_ring_index);
  schedule_preview_redraw();
}

void SettingsWindow::move_ring(int direction) {
  save_ring_editor();
  const int count = ring_count(config);
  if (count == 0) return;
  // As for deleting: the ring shown in the editor is the one that moves.
  selected_ring_index = clamp_index(editor_ring_index, count);
  const int target = selected_ring_index + direction;
  if (target < 0 || target >= count) return;
  Json& rings = config["rings"];
  std::swap(rings[static_cast<size_t>(selected_ring_index)], rings[static_cast<size_t>(target)]);
  selected_ring_index = target;
  refresh_ring_list();
  load_ring_editor(selected_ring_index);
  schedule_preview_redraw();
}
