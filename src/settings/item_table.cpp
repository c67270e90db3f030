// The item table of the words page: one row of real widgets per item (index, title, type,
// value box, action buttons, delete), the conversion between rows and stored items, and the
// stacking, width and scroll region of the rows on the canvas that shows them.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/items.h"
#include "config/text.h"
#include "settings/flag_guard.h"
#include "settings/imported_items.h"
#include "settings/settings_theme.h"
#include "settings/settings_window.h"

namespace {

// The row types a user can choose, in the type box's order.
constexpr const char* kRowKinds[] = {"text", "hotkey", "open", "url"};

std::string label_of(std::string_view kind) {
  return std::string(config::action_label(kind).value_or("输入文字"));
}

// The kind of a type label; a label the table lacks counts as "text".
std::string kind_of_label(std::string_view label) {
  return std::string(config::action_type_by_label(label).value_or("text"));
}

std::string string_member(const Json& object, const char* key) {
  const Json* value = config::find_member(object, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// Shared handlers, in the order of item_row_commands.
enum RowCommand { kRecord, kFile, kFolder, kDelete, kTab, kRowCommandCount };

}  // namespace

ItemRow* SettingsWindow::find_item_row(int serial) {
  for (const std::unique_ptr<ItemRow>& row : item_rows)
    if (row->serial == serial) return row.get();
  return nullptr;
}

std::string SettingsWindow::item_row_type(const ItemRow& row) const {
  return kind_of_label(row.type_var ? row.type_var->get() : label_of("text"));
}

std::string SettingsWindow::item_row_value(const ItemRow& row) const {
  if (row.subtext.empty()) return {};
  try {
    return interp.call({row.subtext, "get", "1.0", "end-1c"}).str();
  } catch (const tk::TclError&) {
    return {};
  }
}

void SettingsWindow::set_item_row_value(const ItemRow& row, const std::string& value) {
  interp.call({row.subtext, "delete", "1.0", "end"});
  interp.call({row.subtext, "insert", "1.0", value});
}

void SettingsWindow::add_item_editor_row(const std::string& label, const std::string& subtext,
                                         const std::optional<std::string>& action_type) {
  if (!item_table_canvas) return;
  tk::Interp& tcl = interp;
  if (item_row_commands.empty()) {
    auto row_command = [this](auto fn) {
      return interp.create_command([this, fn](const tk::Args& args) {
        ItemRow* row = args.empty() ? nullptr : find_item_row(std::atoi(args[0].c_str()));
        if (row != nullptr) fn(*row);
      });
    };
    item_row_commands.resize(kRowCommandCount);
    item_row_commands[kRecord] = row_command([this](ItemRow& row) {
      // The setter holds the widget's name: the row may be gone when the recording ends.
      const std::string box = row.subtext;
      record_shortcut(
          [this, box](const std::string& value) {
            if (!interp.call({"winfo", "exists", box}).to_bool()) return;
            interp.call({box, "delete", "1.0", "end"});
            interp.call({box, "insert", "1.0", value});
          },
          false);
    });
    item_row_commands[kFile] = row_command([this](ItemRow& row) {
      const int serial = row.serial;
      const std::optional<std::string> path = dialogs.open_file("", {}, "", root);
      ItemRow* still = find_item_row(serial);
      if (path && !path->empty() && still != nullptr) set_item_row_value(*still, *path);
    });
    item_row_commands[kFolder] = row_command([this](ItemRow& row) {
      const int serial = row.serial;
      const std::optional<std::string> path = dialogs.choose_folder("", "", root);
      ItemRow* still = find_item_row(serial);
      if (path && !path->empty() && still != nullptr) set_item_row_value(*still, *path);
    });
    item_row_commands[kDelete] = row_command([this](ItemRow& row) { delete_item_editor_row(&row); });
    item_row_commands[kTab] = interp.create_command(tk::CommandFn([this](const tk::Args& args) -> tk::Obj {
      ItemRow* row = args.empty() ? nullptr : find_item_row(std::atoi(args[0].c_str()));
      if (row == nullptr || item_row_type(*row) != "hotkey") return tk::Obj("");
      set_item_row_value(*row, "tab");
      return tk::Obj("break");
    }));
  }

  Json action;
  if (action_type) {
    action = Json{{"label", label}, {"type", *action_type}, {"value", subtext}};
  } else {
    action = config::parse_item_action(subtext.empty() ? Json(label)
                                                       : config::make_item_from_editor(label, subtext));
  }
  std::string kind = string_member(action, "type");
  if (kind.empty() || kind == "none" || !config::action_label(kind)) kind = "text";
  std::string title = text::trim(string_member(action, "label"));
  if (title.empty()) title = text::trim(label);
  std::string value = text::trim(string_member(action, "value"));
  if (kind == "text" && value == title) value.clear();

  auto row = std::make_unique<ItemRow>();
  row->serial = ++item_row_serial;
  const std::string serial = std::to_string(row->serial);
  const std::string frame = *item_table_canvas + ".row" + serial;
  row->frame = frame;
  tcl.call({"ttk::frame", frame});
  // Hidden until sync_item_rows_scrollregion has stacked it below the rows before it: shown at
  // (0, 0) first, every row of a long ring would be mapped there once.
  row->window_item = tcl.call({*item_table_canvas, "create", "window", 0, 0, "-window", frame, "-anchor",
                               "nw", "-state", "hidden"})
                         .str();
  tcl.call({"grid", "rowconfigure", frame, 0, "-weight", 1});
  tcl.call({"grid", "columnconfigure", frame, 1, "-weight", 1, "-uniform", "item_columns"});
  tcl.call({"grid", "columnconfigure", frame, 2, "-weight", 0});
  tcl.call({"grid", "columnconfigure", frame, 3, "-weight", 5, "-uniform", "item_columns"});

  row->index_label = frame + ".index";
  tcl.call({"ttk::label", row->index_label, "-text", static_cast<int>(item_rows.size()) + 1, "-width", 4,
            "-anchor", "center"});
  tcl.call({"grid", row->index_label, "-row", 0, "-column", 0, "-sticky", "nsew", "-padx", pad(0, 6)});
  row->title_var = std::make_unique<tk::Var>(tcl, "item_title_" + serial, title);
  tcl.call({"ttk::entry", frame + ".title", "-textvariable", row->title_var->name(), "-width", 16});
  tcl.call({"grid", frame + ".title", "-row", 0, "-column", 1, "-sticky", "ew", "-padx", pad(0, 8)});
  row->type_var = std::make_unique<tk::Var>(tcl, "item_type_" + serial, label_of(kind));
  std::vector<tk::Obj> labels;
  for (const char* row_kind : kRowKinds) labels.emplace_back(label_of(row_kind));
  tcl.call({"ttk::combobox", frame + ".type", "-textvariable", row->type_var->name(), "-values",
            tk::Obj::list(labels), "-state", "readonly", "-width", 13});
  tcl.call({"grid", frame + ".type", "-row", 0, "-column", 2, "-sticky", "ew", "-padx", pad(0, 8)});
  row->subtext = frame + ".value";
  tcl.call({"text",
            row->subtext,
            "-height",
            3,
            "-wrap",
            "char",
            "-undo",
            1,
            "-bg",
            UI_FIELD,
            "-fg",
            UI_TEXT,
            "-insertbackground",
            UI_ACCENT,
            "-bd",
            1,
            "-relief",
            "solid",
            "-highlightthickness",
            1,
            "-highlightbackground",
            UI_BORDER,
            "-highlightcolor",
            UI_ACCENT});
  if (!value.empty()) tcl.call({row->subtext, "insert", "1.0", value});
  tcl.call({"grid", row->subtext, "-row", 0, "-column", 3, "-sticky", "ew"});

  row->path_buttons = frame + ".buttons";
  tcl.call({"ttk::frame", row->path_buttons});
  tcl.call({"grid", row->path_buttons, "-row", 0, "-column", 4, "-sticky", "n", "-padx", pad(8, 0)});
  const auto command = [&](RowCommand which) {
    return tk::Obj::list({item_row_commands[which].name(), serial});
  };
  row->record_button = row->path_buttons + ".record";
  row->file_button = row->path_buttons + ".file";
  row->folder_button = row->path_buttons + ".folder";
  const std::string tab_script =
      "if {[" + item_row_commands[kTab].name() + " " + serial + "] eq \"break\"} break";
  for (const char* sequence : {"<Tab>", "<Shift-Tab>", "<ISO_Left_Tab>", "<Control-Tab>"})
    tcl.call({"bind", row->subtext, sequence, tab_script});

  ItemRow& placed = *row;
  item_rows.push_back(std::move(row));
  placed.type_var->on_write([this, serial = placed.serial] {
    if (ItemRow* changed = find_item_row(serial)) update_item_row_controls(*changed);
  });
  update_item_row_controls(placed);
  tcl.call({"ttk::button", frame + ".delete", "-text", "删", "-width", 4, "-command", command(kDelete)});
  tcl.call({"grid", frame + ".delete", "-row", 0, "-column", 5, "-sticky", "n", "-padx", pad(8, 0)});

  if (item_rows_filling) return;  // the fill numbers and measures once, at its end
  renumber_item_rows();
  sync_item_rows_scrollregion();
}

void SettingsWindow::update_item_row_controls(const ItemRow& row) {
  const std::string kind = item_row_type(row);
  interp.try_call({row.subtext, "configure", "-height", kind == "text" ? 3 : 1});
  // Made on first use: most rows are text rows, and a long ring builds thousands of rows.
  const std::string serial = std::to_string(row.serial);
  const auto button = [&](const std::string& path, const char* text, RowCommand which) {
    if (interp.call({"winfo", "exists", path}).to_bool()) return;
    interp.call({"ttk::button", path, "-text", text, "-width", 5, "-command",
                 tk::Obj::list({item_row_commands[which].name(), serial})});
  };
  const std::vector<tk::Obj> shown = interp.call({"pack", "slaves", row.path_buttons}).elements();
  if (!shown.empty()) {
    std::vector<tk::Obj> forget{"pack", "forget"};
    forget.insert(forget.end(), shown.begin(), shown.end());
    interp.call(forget);
  }
  if (kind == "hotkey") {
    button(row.record_button, "录制", kRecord);
    interp.call({"pack", row.record_button, "-anchor", "w"});
  } else if (kind == "open") {
    button(row.file_button, "文件", kFile);
    button(row.folder_button, "文件夹", kFolder);
    interp.call({"pack", row.file_button, "-anchor", "w"});
    interp.call({"pack", row.folder_button, "-anchor", "w", "-pady", pad(4, 0)});
  }
  if (!item_rows_filling) sync_item_rows_scrollregion();
}

namespace {

// Destroys a row's widgets and forgets its variables.
void discard_row(tk::Interp& tcl, const std::optional<std::string>& canvas, ItemRow& row) {
  if (canvas && !row.window_item.empty()) tcl.try_call({*canvas, "delete", row.window_item});
  if (!row.frame.empty()) tcl.try_call({"destroy", row.frame});
  for (std::unique_ptr<tk::Var>* var : {&row.title_var, &row.type_var}) {
    if (!*var) continue;
    const std::string name = (*var)->name();
    var->reset();
    tcl.try_call({"unset", "-nocomplain", name});
  }
}

}  // namespace

void SettingsWindow::delete_item_editor_row(const ItemRow* row) {
  const auto found = std::find_if(item_rows.begin(), item_rows.end(),
                                  [row](const std::unique_ptr<ItemRow>& held) { return held.get() == row; });
  if (found != item_rows.end()) {
    std::unique_ptr<ItemRow> gone = std::move(*found);
    item_rows.erase(found);
    discard_row(interp, item_table_canvas, *gone);
  }
  renumber_item_rows();
  if (item_rows.empty()) add_item_editor_row();
  sync_item_rows_scrollregion();
}

void SettingsWindow::delete_empty_item_rows() {
  std::vector<const ItemRow*> empty;
  for (const std::unique_ptr<ItemRow>& row : item_rows) {
    const std::string title = row->title_var ? text::trim(row->title_var->get()) : std::string();
    if (title.empty() && text::trim(item_row_value(*row)).empty()) empty.push_back(row.get());
  }
  for (const ItemRow* row : empty) delete_item_editor_row(row);
}

void SettingsWindow::clear_item_editor_rows() {
  std::vector<std::unique_ptr<ItemRow>> rows = std::move(item_rows);
  item_rows.clear();
  for (const std::unique_ptr<ItemRow>& row : rows) discard_row(interp, item_table_canvas, *row);
  sync_item_rows_scrollregion();
}

void SettingsWindow::set_item_editor_rows(const Json& items) {
  clear_item_editor_rows();
  {
    settings::FlagGuard filling(item_rows_filling);
    if (items.is_array()) {
      for (const Json& item : items) {
        const Json action = config::parse_item_action(item);
        const std::string kind = string_member(action, "type");
        add_item_editor_row(string_member(action, "label"), string_member(action, "value"),
                            kind.empty() ? "text" : kind);
      }
    }
  }
  if (item_rows.empty()) {
    add_item_editor_row();
    return;
  }
  renumber_item_rows();
  sync_item_rows_scrollregion();
}

Json SettingsWindow::get_item_editor_items() const {
  Json items = Json::array();
  for (const std::unique_ptr<ItemRow>& row : item_rows) {
    std::string title = row->title_var ? text::trim(row->title_var->get()) : std::string();
    const std::string kind = item_row_type(*row);
    const std::string value = text::trim(item_row_value(*row));
    if (title.empty() && value.empty()) continue;
    if (title.empty()) {
      const std::vector<std::string> lines = config::split_lines(value);
      title = lines.empty() ? std::string() : text::trim(lines.front());
    }
    if (kind == "text") {
      // A text row stays text whatever it holds: a title alone, or a value such as
      // "open:C:\a.exe", is typed as it stands and never turns into an action.
      items.push_back(value.empty() ? settings::literal_text_item(title) : settings::text_item(title, value));
    } else {
      items.push_back(Json{{"label", title}, {"type", kind}, {"value", value}});
    }
  }
  return items;
}

void SettingsWindow::renumber_item_rows() {
  int position = 0;
  for (const std::unique_ptr<ItemRow>& row : item_rows) {
    ++position;
    if (!row->index_label.empty()) interp.try_call({row->index_label, "configure", "-text", position});
  }
}

void SettingsWindow::sync_item_rows_scrollregion() {
  if (!item_table_canvas) return;
  const std::string& canvas = *item_table_canvas;
  try {
    interp.update_idletasks();
    long long width = std::max(static_cast<long long>(ITEM_TABLE_MIN_WIDTH),
                               interp.call({"winfo", "width", canvas}).to_int());
    for (const std::unique_ptr<ItemRow>& row : item_rows)
      width = std::max(width, interp.call({"winfo", "reqwidth", row->frame}).to_int());
    // Each row on a line of its own, in list order, 6 px apart. The canvas maps only the rows
    // in view, so its coordinates, not one tall window, carry the table's height.
    long long top = 0;
    for (const std::unique_ptr<ItemRow>& row : item_rows) {
      interp.call({canvas, "coords", row->window_item, 0, top});
      interp.call({canvas, "itemconfigure", row->window_item, "-width", width, "-state", "normal"});
      top += interp.call({"winfo", "reqheight", row->frame}).to_int() + 6;
    }
    // An empty table still scrolls sideways over the least width.
    const tk::Obj box =
        item_rows.empty() ? tk::Obj::list({0, 0, width, 0}) : interp.call({canvas, "bbox", "all"});
    interp.call({canvas, "configure", "-scrollregion", box});
    resize_item_table_canvas();
  } catch (const tk::TclError&) {
    // A canvas that is being torn down has nothing to fit.
  }
}

void SettingsWindow::resize_item_table_canvas() {
  if (item_table_canvas)
    interp.try_call({*item_table_canvas, "configure", "-height", ITEM_TABLE_VIEWPORT_HEIGHT});
}
