// The page "动作集合": a read-only list of the configuration's action collections. Nothing runs
// an action collection yet; the page's two buttons only say that the entry is reserved.
#include <string>
#include <vector>

#include "config/value.h"
#include "settings/settings_window.h"

namespace {

// Builds the page as a card holding a button row above a table, then fills the table from config.
// build_action_collections_tab creates the widgets, stores the table's path in
// action_collection_tree and calls refresh_action_collection_list, which returns at once while
// that path is unset. A refresh empties the table and rebuilds its rows, so it can run again
// whenever config changes. Both buttons lead to show_action_collection_placeholder, which opens a
// message and touches neither table nor config.
struct Column {
  const char* key;
  const char* heading;
  int width;
};

// The order here must match the value list in refresh_action_collection_list, because the table
// assigns a row's values to columns by position.
constexpr Column kColumns[] = {
    {"name", "名称", 240}, {"trigger", "触发方式", 180}, {"steps", "动作数量", 100}, {"status", "状态", 120}};

// A text member shown as it stands; any other value in its text form.
std::string shown_text(const Json& collection, std::string_view key, const std::string& fallback) {
  const Json* value = config::find_member(collection, key);
  return value == nullptr ? fallback : config::text_form(*value);
}

}  // namespace

std::string SettingsWindow::build_action_collections_tab(const std::string& parent) {
  tk::Interp& tcl = interp;
  const std::string page = parent + ".actions";
  tcl.call({"ttk::frame", page, "-style", "Page.TFrame"});
  const auto [card, body] = create_card(page, "动作集合");
  tcl.call({"pack", card, "-fill", "both", "-expand", 1});

  const std::string toolbar = body + ".toolbar";
  tcl.call({"ttk::frame", toolbar});
  tcl.call({"pack", toolbar, "-fill", "x", "-pady", tk::Obj::list({0, 10})});
  const struct {
    const char* name;
    const char* text;
  } buttons[] = {{"new", "新建动作集合"}, {"import", "导入脚本"}};
  bool first = true;
  for (const auto& button : buttons) {
    const std::string path = toolbar + "." + button.name;
    const std::string operation = button.text;
    // The handler runs long after the loop has ended, so it holds its own copy of operation.
    tcl.call({"ttk::button", path, "-text", operation, "-command",
              ui_command([this, operation] { show_action_collection_placeholder(operation); })});
    if (first)
      tcl.call({"pack", path, "-side", "left"});
    else
      tcl.call({"pack", path, "-side", "left", "-padx", tk::Obj::list({8, 0})});
    first = false;
  }

  const std::string tree = body + ".tree";
  std::vector<tk::Obj> keys;
  for (const Column& column : kColumns) keys.emplace_back(column.key);
  tcl.call({"ttk::treeview", tree, "-columns", tk::Obj::list(keys), "-show", "headings", "-height", 12,
            "-selectmode", "browse"});
  for (const Column& column : kColumns) {
    tcl.call({tree, "heading", column.key, "-text", column.heading});
    tcl.call({tree, "column", column.key, "-width", column.width, "-minwidth", 80, "-anchor", "w"});
  }
  tcl.call({"pack", tree, "-fill", "both", "-expand", 1});
  // Must be set before the refresh below, which would otherwise return without adding a row.
  action_collection_tree = tree;
  refresh_action_collection_list();
  return page;
}

void SettingsWindow::refresh_action_collection_list() {
  if (!action_collection_tree) return;
  tk::Interp& tcl = interp;
  const std::string& tree = *action_collection_tree;
  // The empty item name stands for the table's root, so this deletes all rows. It comes before the
  // list check so that a config without a list shows an empty table, not the previous rows.
  tcl.call({tree, "delete", tcl.call({tree, "children", ""})});
  const Json& collections = config::member(config, "action_collections");
  // A value that is no list (an object, a text, a number) has no collections to walk.
  if (!collections.is_array()) return;
  for (size_t position = 0; position < collections.size(); ++position) {
    const Json& collection = collections[position];
    if (!collection.is_object()) continue;
    const Json& steps = config::member(collection, "steps");
    // The fallback number is the place in the stored list, counting skipped entries: in [5, {}]
    // the object is shown as "动作集合 2".
    const std::string name = shown_text(collection, "name", "动作集合 " + std::to_string(position + 1));
    const std::string trigger = shown_text(collection, "trigger", "");
    // Steps that are not a list count as 0.
    const long long step_count = steps.is_array() ? static_cast<long long>(steps.size()) : 0;
    const bool enabled = config::is_truthy(config::member(collection, "enabled"));
    tcl.call({tree, "insert", "", "end", "-values",
              tk::Obj::list({name, trigger, step_count, enabled ? "已启用" : "未启用"})});
  }
}

void SettingsWindow::show_action_collection_placeholder(const std::string& operation) {
  dialogs.message(
      "动作集合",
      operation + "入口已经预留。本测试版暂不执行宏或外部脚本，避免未经确认的自动操作影响当前软件。", "info",
      root);
}
