// The item table of the words page. The items are held as data (item_entries); only the rows
// in view, and a few around them, have widgets (index, title, type, value box, action buttons,
// delete), and those are rebound to other items as the table scrolls, so a ring of any length
// loads in the time of a screenful. Also the conversion between rows and stored items.
#include <algorithm>
#include <cmath>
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
constexpr long long kRowGap = 6;      // px between two rows
constexpr long long kRowsAround = 4;  // rows kept ready beyond each edge of the view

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

// A row's title, kind and value from a label, a value and a kind (or none: the label and the
// value read as an editor line pair).
ItemEntry entry_of(const std::string& label, const std::string& subtext,
                   const std::optional<std::string>& action_type) {
  Json action;
  if (action_type) {
    action = Json{{"label", label}, {"type", *action_type}, {"value", subtext}};
  } else {
    action = config::parse_item_action(subtext.empty() ? Json(label)
                                                       : config::make_item_from_editor(label, subtext));
  }
  ItemEntry entry;
  entry.parsed = true;
  entry.kind = string_member(action, "type");
  if (entry.kind.empty() || entry.kind == "none" || !config::action_label(entry.kind)) entry.kind = "text";
  entry.title = text::trim(string_member(action, "label"));
  if (entry.title.empty()) entry.title = text::trim(label);
  entry.value = text::trim(string_member(action, "value"));
  if (entry.kind == "text" && entry.value == entry.title) entry.value.clear();
  return entry;
}

// The row a stored item loads as.
ItemEntry parsed_entry(const ItemEntry& entry) {
  if (entry.parsed) return entry;
  const Json action = config::parse_item_action(entry.stored);
  const std::string kind = string_member(action, "type");
  ItemEntry row =
      entry_of(string_member(action, "label"), string_member(action, "value"), kind.empty() ? "text" : kind);
  row.stored = entry.stored;
  return row;
}

// A stored text of blanks only, which reads back as nothing.
bool blank_stored(const Json& stored) {
  return stored.is_string() && text::trim(stored.get_ref<const std::string&>()).empty();
}

// Characters enough for the type box to show its longest label whole.
int type_box_width(tk::Interp& tcl, const std::vector<tk::Obj>& labels) {
  long long widest = 0;
  for (const tk::Obj& label : labels)
    widest = std::max(widest, tcl.call({"font", "measure", "TkTextFont", label}).to_int());
  const long long digit = std::max(1LL, tcl.call({"font", "measure", "TkTextFont", "0"}).to_int());
  return static_cast<int>((widest + digit - 1) / digit) + 1;
}

// Shared handlers, in the order of item_row_commands.
enum RowCommand { kRecord, kFile, kFolder, kDelete, kTab, kRowCommandCount };

}  // namespace

ItemRow* SettingsWindow::find_item_row(int serial) {
  for (const std::unique_ptr<ItemRow>& row : item_rows)
    if (row->serial == serial) return row.get();
  return nullptr;
}

ItemRow* SettingsWindow::item_row_shown(size_t item) {
  for (const std::unique_ptr<ItemRow>& row : item_rows)
    if (row->item == static_cast<long long>(item)) return row.get();
  return nullptr;
}

std::string SettingsWindow::item_row_value(const ItemRow& row) const {
  if (row.subtext.empty()) return {};
  try {
    return interp.call({row.subtext, "get", "1.0", "end-1c"}).str();
  } catch (const tk::TclError&) {
    return {};
  }
}

void SettingsWindow::set_item_value(size_t item, const std::string& value) {
  if (item >= item_entries.size()) return;
  ItemEntry& entry = item_entries[item];
  entry = parsed_entry(entry);
  entry.value = value;
  entry.stored = nullptr;
  if (ItemRow* row = item_row_shown(item)) {
    interp.call({row->subtext, "delete", "1.0", "end"});
    interp.call({row->subtext, "insert", "1.0", value});
  }
}

ItemRow& SettingsWindow::make_item_row() {
  tk::Interp& tcl = interp;
  if (item_row_commands.empty()) {
    // Each handler acts on the entry its row shows when it runs.
    auto row_command = [this](auto fn) {
      return interp.create_command([this, fn](const tk::Args& args) {
        ItemRow* row = args.empty() ? nullptr : find_item_row(std::atoi(args[0].c_str()));
        if (row != nullptr && row->item >= 0) fn(static_cast<size_t>(row->item));
      });
    };
    item_row_commands.resize(kRowCommandCount);
    item_row_commands[kRecord] = row_command([this](size_t item) {
      // The recorder is modal: the rows stay as they are until it hands the value over.
      record_shortcut([this, item](const std::string& value) { set_item_value(item, value); }, false);
    });
    item_row_commands[kFile] = row_command([this](size_t item) {
      const std::optional<std::string> path = dialogs.open_file("", {}, "", root);
      if (path && !path->empty()) set_item_value(item, *path);
    });
    item_row_commands[kFolder] = row_command([this](size_t item) {
      const std::optional<std::string> path = dialogs.choose_folder("", "", root);
      if (path && !path->empty()) set_item_value(item, *path);
    });
    item_row_commands[kDelete] = row_command([this](size_t item) { delete_item_editor_row(item); });
    item_row_commands[kTab] = interp.create_command(tk::CommandFn([this](const tk::Args& args) -> tk::Obj {
      ItemRow* row = args.empty() ? nullptr : find_item_row(std::atoi(args[0].c_str()));
      if (row == nullptr || row->item < 0 || row->shown_kind != "hotkey") return tk::Obj("");
      set_item_value(static_cast<size_t>(row->item), "tab");
      return tk::Obj("break");
    }));
  }

  auto made = std::make_unique<ItemRow>();
  ItemRow& row = *made;
  row.serial = ++item_row_serial;
  const std::string serial = std::to_string(row.serial);
  const std::string frame = *item_table_canvas + ".row" + serial;
  row.frame = frame;
  tcl.call({"ttk::frame", frame});
  row.window_item = tcl.call({*item_table_canvas, "create", "window", 0, 0, "-window", frame, "-anchor", "nw",
                              "-state", "hidden"})
                        .str();
  configure_item_columns(frame);

  row.index_label = frame + ".index";
  tcl.call({"ttk::label", row.index_label, "-anchor", "center"});
  tcl.call({"grid", row.index_label, "-row", 0, "-column", 0, "-rowspan", 2, "-sticky", "new", "-padx",
            pad(0, 6)});
  row.title_var = std::make_unique<tk::Var>(tcl, "item_title_" + serial, "");
  tcl.call({"ttk::entry", frame + ".title", "-textvariable", row.title_var->name(), "-width", 4});
  tcl.call({"grid", frame + ".title", "-row", 0, "-column", 1, "-sticky", "new", "-padx", pad(0, 8)});
  row.type_var = std::make_unique<tk::Var>(tcl, "item_type_" + serial, label_of("text"));
  std::vector<tk::Obj> labels;
  for (const char* row_kind : kRowKinds) labels.emplace_back(label_of(row_kind));
  tcl.call({"ttk::combobox", frame + ".type", "-textvariable", row.type_var->name(), "-values",
            tk::Obj::list(labels), "-state", "readonly", "-width", type_box_width(tcl, labels)});
  tcl.call({"grid", frame + ".type", "-row", 0, "-column", 2, "-sticky", "new", "-padx", pad(0, 8)});
  row.subtext = frame + ".value";
  tcl.call({"text",
            row.subtext,
            "-height",
            3,
            "-width",
            4,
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
  tcl.call({"grid", row.subtext, "-row", 1, "-column", 1, "-columnspan", 2, "-sticky", "new", "-padx",
            pad(0, 8), "-pady", pad(4, 0)});

  row.path_buttons = frame + ".buttons";
  tcl.call({"ttk::frame", row.path_buttons});
  tcl.call({"grid", row.path_buttons, "-row", 1, "-column", 3, "-sticky", "nw", "-pady", pad(4, 0)});
  const auto command = [&](RowCommand which) {
    return tk::Obj::list({item_row_commands[which].name(), serial});
  };
  row.record_button = row.path_buttons + ".record";
  row.file_button = row.path_buttons + ".file";
  row.folder_button = row.path_buttons + ".folder";
  tcl.call({"ttk::button", row.record_button, "-text", "录制", "-width", 5, "-command", command(kRecord)});
  tcl.call({"ttk::button", row.file_button, "-text", "文件", "-width", 5, "-command", command(kFile)});
  tcl.call({"ttk::button", row.folder_button, "-text", "文件夹", "-width", 5, "-command", command(kFolder)});
  const std::string tab_script =
      "if {[" + item_row_commands[kTab].name() + " " + serial + "] eq \"break\"} break";
  for (const char* sequence : {"<Tab>", "<Shift-Tab>", "<ISO_Left_Tab>", "<Control-Tab>"})
    tcl.call({"bind", row.subtext, sequence, tab_script});
  tcl.call({"ttk::button", frame + ".delete", "-text", "删", "-width", 3, "-command", command(kDelete)});
  tcl.call({"grid", frame + ".delete", "-row", 0, "-column", 3, "-sticky", "nw"});

  // The title lives in the entry's variable; the entry follows each keystroke.
  row.title_var->on_write([this, serial = row.serial] {
    ItemRow* changed = find_item_row(serial);
    if (changed == nullptr || changed->item < 0) return;
    ItemEntry& entry = item_entries[static_cast<size_t>(changed->item)];
    const std::string title = changed->title_var->get();
    if (entry.parsed && entry.title == title) return;
    entry = parsed_entry(entry);
    entry.title = title;
    entry.stored = nullptr;
  });
  row.type_var->on_write([this, serial = row.serial] {
    if (ItemRow* changed = find_item_row(serial)) on_item_row_type_changed(*changed);
  });
  show_item_row_controls(row, "text");
  item_rows.push_back(std::move(made));
  return row;
}

void SettingsWindow::show_item_row_controls(ItemRow& row, const std::string& kind) {
  if (row.shown_kind == kind) return;
  row.shown_kind = kind;
  interp.try_call({row.subtext, "configure", "-height", kind == "text" ? 3 : 1});
  interp.call({"pack", "forget", row.record_button, row.file_button, row.folder_button});
  if (kind == "hotkey") {
    interp.call({"pack", row.record_button, "-anchor", "w"});
  } else if (kind == "open") {
    interp.call({"pack", row.file_button, "-anchor", "w"});
    interp.call({"pack", row.folder_button, "-anchor", "w", "-pady", pad(4, 0)});
  }
}

void SettingsWindow::on_item_row_type_changed(ItemRow& row) {
  if (row.item < 0) return;
  const std::string kind = kind_of_label(row.type_var->get());
  ItemEntry& entry = item_entries[static_cast<size_t>(row.item)];
  if (!entry.parsed || entry.kind != kind) {
    entry = parsed_entry(entry);
    entry.kind = kind;
    entry.stored = nullptr;
  }
  show_item_row_controls(row, kind);
}

// Writes what the user typed into the value box back to the entry the row shows.
void SettingsWindow::store_item_row(ItemRow& row) {
  if (row.item < 0) return;
  ItemEntry& entry = item_entries[static_cast<size_t>(row.item)];
  const std::string value = item_row_value(row);
  if (value == entry.value) return;
  entry.value = value;
  entry.stored = nullptr;
}

void SettingsWindow::bind_item_row(ItemRow& row, size_t item) {
  ItemEntry& entry = item_entries[item];
  entry = parsed_entry(entry);
  row.item = static_cast<long long>(item);
  row.title_var->set(entry.title);
  row.type_var->set(label_of(entry.kind));
  show_item_row_controls(row, entry.kind);
  interp.call({row.subtext, "delete", "1.0", "end"});
  if (!entry.value.empty()) interp.call({row.subtext, "insert", "1.0", entry.value});
  // Undo stays within the item the box shows.
  interp.call({row.subtext, "edit", "reset"});
}

void SettingsWindow::unbind_item_rows() {
  for (const std::unique_ptr<ItemRow>& row : item_rows) {
    if (row->item < 0) continue;
    row->item = -1;
    interp.try_call({*item_table_canvas, "itemconfigure", row->window_item, "-state", "hidden"});
  }
}

// The least widths of the table's four columns (index; title above the value; type; the
// delete button above the action buttons), the same in the header and in every row, so each
// heading stands over its column.
void SettingsWindow::configure_item_columns(const std::string& frame) {
  if (item_column_sizes.empty()) return;
  for (size_t column = 0; column < item_column_sizes.size(); ++column) {
    // The title, and the value below it, take the width the fixed columns leave.
    interp.call({"grid", "columnconfigure", frame, column, "-minsize", item_column_sizes[column], "-weight",
                 column == 1 ? 1 : 0});
  }
}

// Measures a row of each kind once: the pitch every row stands at (the tallest row and the
// gap) and the columns' widths, which the header and every row then share.
long long SettingsWindow::item_row_pitch() {
  if (item_row_pitch_px > 0) return item_row_pitch_px;
  settings::FlagGuard measuring(item_rows_laying_out);
  ItemRow& probe = item_rows.empty() ? make_item_row() : *item_rows.front();
  const std::string shown = probe.shown_kind;
  const auto width = [&](const std::string& widget) {
    return interp.call({"winfo", "reqwidth", widget}).to_int();
  };
  // Wide enough for the largest position a ring can hold.
  interp.call({probe.index_label, "configure", "-text", "000000"});
  long long tallest = 0;
  long long buttons = 0;
  for (const char* kind : kRowKinds) {
    show_item_row_controls(probe, kind);
    interp.update_idletasks();
    tallest = std::max(tallest, interp.call({"winfo", "reqheight", probe.frame}).to_int());
    buttons = std::max(buttons, width(probe.path_buttons));
  }
  show_item_row_controls(probe, shown);
  item_row_pitch_px = tallest + kRowGap;

  const auto heading = [&](int column) {
    return item_table_header ? width(*item_table_header + ".c" + std::to_string(column)) : 0;
  };
  std::vector<long long> sizes(4);
  sizes[0] = std::max(width(probe.index_label), heading(0)) + 6;
  sizes[1] = heading(1) + 8;
  sizes[2] = std::max(width(probe.frame + ".type"), heading(2)) + 8;
  sizes[3] = std::max(buttons, width(probe.frame + ".delete"));
  item_column_sizes = sizes;
  if (item_table_header) configure_item_columns(*item_table_header);
  for (const std::unique_ptr<ItemRow>& row : item_rows) configure_item_columns(row->frame);
  return item_row_pitch_px;
}

void SettingsWindow::lay_out_item_rows() {
  if (!item_table_canvas || item_rows_laying_out) return;
  settings::FlagGuard laying_out(item_rows_laying_out);
  const std::string& canvas = *item_table_canvas;
  const long long count = static_cast<long long>(item_entries.size());
  const long long pitch = item_row_pitch();
  long long view_height = interp.call({"winfo", "height", canvas}).to_int();
  if (view_height <= 1) view_height = ITEM_TABLE_VIEWPORT_HEIGHT;
  long long width = interp.call({"winfo", "width", canvas}).to_int();
  if (width <= 1) width = interp.call({"winfo", "reqwidth", canvas}).to_int();
  const double view_top = std::max(0.0, interp.call({canvas, "canvasy", 0}).to_double());
  const long long first = std::max(0LL, static_cast<long long>(view_top) / pitch - kRowsAround);
  const long long last =
      std::min(count, static_cast<long long>(std::ceil((view_top + static_cast<double>(view_height)) /
                                                       static_cast<double>(pitch))) +
                          kRowsAround);

  // Rows whose entry left the range are stored and freed; the focus leaves with them.
  const std::string focused = interp.call({"focus"}).str();
  std::vector<ItemRow*> free;
  std::vector<bool> shown(static_cast<size_t>(std::max(0LL, last - first)), false);
  for (const std::unique_ptr<ItemRow>& row : item_rows) {
    if (row->item >= first && row->item < last) {
      shown[static_cast<size_t>(row->item - first)] = true;
      continue;
    }
    store_item_row(*row);
    free.push_back(row.get());
  }
  for (long long item = first; item < last; ++item) {
    if (shown[static_cast<size_t>(item - first)]) continue;
    ItemRow* row = nullptr;
    if (free.empty()) {
      row = &make_item_row();
    } else {
      row = free.back();
      free.pop_back();
    }
    if (focused.starts_with(row->frame + ".")) interp.call({"focus", canvas});
    bind_item_row(*row, static_cast<size_t>(item));
  }
  for (ItemRow* row : free) {
    if (focused.starts_with(row->frame + ".")) interp.call({"focus", canvas});
    row->item = -1;
    interp.call({canvas, "itemconfigure", row->window_item, "-state", "hidden"});
  }
  for (const std::unique_ptr<ItemRow>& row : item_rows) {
    if (row->item < 0) continue;
    interp.call({canvas, "coords", row->window_item, 0, row->item * pitch});
    interp.call({canvas, "itemconfigure", row->window_item, "-width", width, "-state", "normal"});
    interp.call({row->index_label, "configure", "-text", row->item + 1});
  }
}

void SettingsWindow::add_item_editor_row(const std::string& label, const std::string& subtext,
                                         const std::optional<std::string>& action_type) {
  if (!item_table_canvas) return;
  item_entries.push_back(entry_of(label, subtext, action_type));
  sync_item_rows_scrollregion();
}

void SettingsWindow::delete_item_editor_row(size_t item) {
  if (item < item_entries.size()) {
    for (const std::unique_ptr<ItemRow>& row : item_rows) store_item_row(*row);
    item_entries.erase(item_entries.begin() + static_cast<std::ptrdiff_t>(item));
    // The rows below move up by one; the row that showed it is free for another.
    for (const std::unique_ptr<ItemRow>& row : item_rows) {
      if (row->item == static_cast<long long>(item)) {
        row->item = -1;
        interp.try_call({*item_table_canvas, "itemconfigure", row->window_item, "-state", "hidden"});
      } else if (row->item > static_cast<long long>(item)) {
        --row->item;
      }
    }
  }
  if (item_entries.empty()) item_entries.push_back(entry_of("", "", std::nullopt));
  sync_item_rows_scrollregion();
}

void SettingsWindow::delete_empty_item_rows() {
  for (const std::unique_ptr<ItemRow>& row : item_rows) store_item_row(*row);
  std::vector<ItemEntry> kept;
  for (ItemEntry& entry : item_entries) {
    const ItemEntry row = parsed_entry(entry);
    if (!text::trim(row.title).empty() || !text::trim(row.value).empty()) kept.push_back(std::move(entry));
  }
  if (kept.size() == item_entries.size()) return;
  item_entries = std::move(kept);
  unbind_item_rows();
  if (item_entries.empty()) item_entries.push_back(entry_of("", "", std::nullopt));
  sync_item_rows_scrollregion();
}

void SettingsWindow::clear_item_editor_rows() {
  item_entries.clear();
  if (!item_table_canvas) return;
  unbind_item_rows();
  sync_item_rows_scrollregion();
}

void SettingsWindow::set_item_editor_rows(const Json& items) {
  item_entries.clear();
  if (items.is_array()) {
    item_entries.reserve(items.size());
    for (const Json& item : items) item_entries.emplace_back().stored = item;
  }
  if (!item_table_canvas) return;
  unbind_item_rows();
  if (item_entries.empty()) item_entries.push_back(entry_of("", "", std::nullopt));
  sync_item_rows_scrollregion();
}

Json SettingsWindow::get_item_editor_items() const {
  // The values typed into the rows in view, by entry.
  std::vector<std::pair<long long, std::string>> typed;
  for (const std::unique_ptr<ItemRow>& row : item_rows)
    if (row->item >= 0) typed.emplace_back(row->item, item_row_value(*row));
  Json items = Json::array();
  for (size_t i = 0; i < item_entries.size(); ++i) {
    const ItemEntry& entry = item_entries[i];
    const auto in_box = std::find_if(typed.begin(), typed.end(),
                                     [i](const auto& t) { return t.first == static_cast<long long>(i); });
    const bool retyped = in_box != typed.end() && in_box->second != entry.value;
    // An item the user left as it was is written back as it was stored.
    if (!entry.stored.is_null() && !retyped) {
      if (!blank_stored(entry.stored)) items.push_back(entry.stored);
      continue;
    }
    std::string title = text::trim(entry.title);
    const std::string value = text::trim(retyped ? in_box->second : entry.value);
    if (title.empty() && value.empty()) continue;
    if (title.empty()) {
      const std::vector<std::string> lines = config::split_lines(value);
      title = lines.empty() ? std::string() : text::trim(lines.front());
    }
    if (entry.kind == "text") {
      // A text row stays text whatever it holds: a title alone, or a value such as
      // "open:C:\a.exe", is typed as it stands and never turns into an action.
      items.push_back(value.empty() ? settings::literal_text_item(title) : settings::text_item(title, value));
    } else {
      items.push_back(Json{{"label", title}, {"type", entry.kind}, {"value", value}});
    }
  }
  return items;
}

void SettingsWindow::sync_item_rows_scrollregion() {
  if (!item_table_canvas) return;
  const std::string& canvas = *item_table_canvas;
  try {
    const long long pitch = item_row_pitch();
    long long width = interp.call({"winfo", "width", canvas}).to_int();
    if (width <= 1) width = interp.call({"winfo", "reqwidth", canvas}).to_int();
    const long long height = std::max(0LL, static_cast<long long>(item_entries.size()) * pitch - kRowGap);
    interp.call({canvas, "configure", "-scrollregion", tk::Obj::list({0, 0, width, height}),
                 "-yscrollincrement", pitch});
    lay_out_item_rows();
    resize_item_table_canvas();
  } catch (const tk::TclError&) {
    // A canvas that is being torn down has nothing to fit.
  }
}

void SettingsWindow::resize_item_table_canvas() {
  if (item_table_canvas)
    interp.try_call({*item_table_canvas, "configure", "-height", ITEM_TABLE_VIEWPORT_HEIGHT});
}
