// The page "词库": the ring list with the commands on whole rings, and the editor of one ring
// (name, switch key, item table). The page only lays the widgets out; the ring editor and the
// item table fill them and react to them.
#include <string>

#include "settings/settings_theme.h"
#include "settings/settings_window.h"

std::string SettingsWindow::build_words_tab(const std::string& parent) {
  tk::Interp& tcl = interp;
  const std::string page = parent + ".words";
  tcl.call({"ttk::frame", page, "-style", "Page.TFrame"});
  const std::string layout = page + ".layout";
  tcl.call({"ttk::frame", layout, "-style", "Page.TFrame"});
  tcl.call({"pack", layout, "-fill", "both", "-expand", 1});
  tcl.call({"grid", "rowconfigure", layout, 0, "-weight", 1});
  tcl.call({"grid", "columnconfigure", layout, 1, "-weight", 1});

  // Card "环层".
  const auto [rings_card, rings] = create_card(layout, "环层");
  tcl.call({"grid", rings_card, "-row", 0, "-column", 0, "-sticky", "ns", "-padx", pad(0, 14)});
  ring_list = rings + ".list";
  tcl.call({"listbox",
            *ring_list,
            "-width",
            16,
            "-height",
            14,
            "-exportselection",
            0,
            "-bg",
            UI_FIELD,
            "-fg",
            UI_TEXT,
            "-selectbackground",
            UI_ACCENT,
            "-selectforeground",
            "#ffffff",
            "-activestyle",
            "none",
            "-borderwidth",
            1,
            "-relief",
            "solid",
            "-highlightthickness",
            1,
            "-highlightbackground",
            UI_BORDER,
            "-highlightcolor",
            UI_ACCENT});
  tcl.call({"pack", *ring_list, "-fill", "y", "-expand", 1, "-pady", pad(0, 10)});
  // The handlers answer "break": the list box's own selection handling never runs.
  const tk::Command& pointer =
      ui_commands.emplace_back(tcl.create_command(tk::CommandFn([this](const tk::Args& args) -> tk::Obj {
        return on_ring_pointer_select(args.empty() ? "" : args[0]);
      })));
  tcl.call({"bind", *ring_list, "<Button-1>",
            "if {[" + tk::Interp::bind_script(pointer, {"%y"}) + "] eq \"break\"} break"});
  const tk::Command& key = ui_commands.emplace_back(tcl.create_command(tk::CommandFn(
      [this](const tk::Args& args) -> tk::Obj { return on_ring_key_select(args.empty() ? "" : args[0]); })));
  const struct {
    const char* sequence;
    const char* movement;
  } keys[] = {{"<Up>", "-1"},   {"<Down>", "1"},   {"<Home>", "home"},
              {"<End>", "end"}, {"<Prior>", "-5"}, {"<Next>", "5"}};
  for (const auto& binding : keys)
    tcl.call({"bind", *ring_list, binding.sequence,
              "if {[" + key.name() + " " + binding.movement + "] eq \"break\"} break"});

  const std::string buttons = rings + ".buttons";
  tcl.call({"ttk::frame", buttons});
  tcl.call({"pack", buttons, "-fill", "x"});
  tcl.call({"grid", "columnconfigure", buttons, 0, "-weight", 1});
  tcl.call({"grid", "columnconfigure", buttons, 1, "-weight", 1});
  const struct {
    const char* name;
    const char* text;
    std::function<void()> command;
    int row;
    int column;
    int span;
  } ring_buttons[] = {
      {"add", "新增", [this] { add_ring(); }, 0, 0, 1},
      {"delete", "删除", [this] { delete_ring(); }, 0, 1, 1},
      {"up", "上移", [this] { move_ring(-1); }, 1, 0, 1},
      {"down", "下移", [this] { move_ring(1); }, 1, 1, 1},
      {"import_files", "导入文件成环", [this] { import_files_as_rings(); }, 2, 0, 2},
      {"import_template", "导入词库模板", [this] { import_library_appearance_template(); }, 3, 0, 2},
      {"export_template", "导出词库模板", [this] { export_library_appearance_template(); }, 4, 0, 2},
  };
  for (const auto& entry : ring_buttons) {
    const std::string button = buttons + "." + entry.name;
    // As wide as their texts: the card stays narrow and leaves the width to the item table.
    tcl.call(
        {"ttk::button", button, "-text", entry.text, "-width", 0, "-command", ui_command(entry.command)});
    std::vector<tk::Obj> place{"grid", button, "-row", entry.row, "-column", entry.column, "-sticky", "ew"};
    if (entry.span > 1) place.insert(place.end(), {"-columnspan", entry.span});
    if (entry.column == 0 && entry.span == 1) place.insert(place.end(), {"-padx", pad(0, 4)});
    if (entry.row > 0) place.insert(place.end(), {"-pady", pad(6, 0)});
    tcl.call(place);
  }

  // Card "词条配置".
  const auto [items_card, items] =
      create_card(layout, "词条配置", "左侧是圆环显示标题，右侧是实际输入内容或动作内容。");
  tcl.call({"grid", items_card, "-row", 0, "-column", 1, "-sticky", "nsew"});
  const std::string fields = items + ".fields";
  tcl.call({"ttk::frame", fields});
  tcl.call({"pack", fields, "-fill", "x", "-pady", pad(0, 14)});
  tcl.call({"grid", "columnconfigure", fields, 1, "-weight", 1});
  tcl.call({"ttk::label", fields + ".name_label", "-text", "环名"});
  tcl.call({"grid", fields + ".name_label", "-row", 0, "-column", 0, "-sticky", "w"});
  tcl.call({"ttk::entry", fields + ".name", "-textvariable", ring_name_var->name(), "-width", 24});
  tcl.call({"grid", fields + ".name", "-row", 0, "-column", 1, "-sticky", "ew", "-padx", pad(8, 20)});
  tcl.call({"ttk::label", fields + ".shortcut_label", "-text", "切换键"});
  tcl.call({"grid", fields + ".shortcut_label", "-row", 0, "-column", 2, "-sticky", "w"});
  ring_shortcut_entry = fields + ".shortcut";
  tcl.call({"ttk::entry", *ring_shortcut_entry, "-textvariable", ring_shortcut_var->name(), "-width", 10});
  tcl.call({"grid", *ring_shortcut_entry, "-row", 0, "-column", 3, "-sticky", "w", "-padx", pad(8, 0)});
  bind_tab_as_key(*ring_shortcut_entry, *ring_shortcut_var);
  ring_shortcut_record_button = fields + ".record";
  tcl.call({"ttk::button", *ring_shortcut_record_button, "-text", "录制", "-width", 5, "-command",
            ui_command([this] {
              record_shortcut([this](const std::string& value) { ring_shortcut_var->set(value); }, true);
            })});
  tcl.call(
      {"grid", *ring_shortcut_record_button, "-row", 0, "-column", 4, "-sticky", "w", "-padx", pad(8, 0)});

  const std::string toolbar = items + ".toolbar";
  tcl.call({"ttk::frame", toolbar});
  tcl.call({"pack", toolbar, "-fill", "x", "-pady", pad(0, 8)});
  const std::string add_item_button = toolbar + ".add";
  const std::string add_item_menu = add_item_button + ".menu";
  tcl.call({"ttk::menubutton", add_item_button, "-text", "添加词条"});
  tcl.call({"menu", add_item_menu, "-tearoff", 0});
  for (const auto& [entry_label, kind] : {std::pair{"文本", "text"}, std::pair{"快捷键", "hotkey"},
                                          std::pair{"快捷启动", "open"}, std::pair{"网址", "url"}}) {
    const std::string row_kind = kind;
    tcl.call({add_item_menu, "add", "command", "-label", entry_label, "-command",
              ui_command([this, row_kind] { add_item_editor_row("", "", row_kind); })});
  }
  tcl.call({add_item_button, "configure", "-menu", add_item_menu});
  tcl.call({"pack", add_item_button, "-side", "left"});
  tcl.call({"ttk::button", toolbar + ".delete_empty", "-text", "删除空行", "-command",
            ui_command([this] { delete_empty_item_rows(); })});
  tcl.call({"pack", toolbar + ".delete_empty", "-side", "left", "-padx", pad(8, 0)});

  // The header shares the canvas's grid column, so it is exactly as wide as the rows; the
  // item table sets the same least column widths in both.
  const std::string table_body = items + ".table";
  tcl.call({"ttk::frame", table_body});
  tcl.call({"pack", table_body, "-fill", "both", "-expand", 1});
  tcl.call({"grid", "columnconfigure", table_body, 0, "-weight", 1});
  tcl.call({"grid", "rowconfigure", table_body, 1, "-weight", 1});
  const std::string header = table_body + ".header";
  tcl.call({"ttk::frame", header});
  tcl.call({"grid", header, "-row", 0, "-column", 0, "-sticky", "ew", "-pady", pad(0, 4)});
  // Two lines, as every row: the title over the value, the type beside the title.
  const struct {
    const char* text;
    int row;
    int column;
    int span;
  } headings[] = {
      {"#", 0, 0, 1}, {"显示标题", 0, 1, 1}, {"类型", 0, 2, 1}, {"子文本 / 快捷键 / 路径 / 网址", 1, 1, 3}};
  int heading_index = 0;
  for (const auto& heading : headings) {
    const std::string label = header + ".c" + std::to_string(heading_index++);
    std::vector<tk::Obj> make{"ttk::label", label, "-text", heading.text};
    if (heading.column == 0) make.insert(make.end(), {"-anchor", "center"});
    tcl.call(make);
    tcl.call({"grid", label, "-row", heading.row, "-column", heading.column, "-columnspan", heading.span,
              "-sticky", "ew", "-padx", pad(0, heading.column == 0 ? 6 : 8)});
  }
  item_table_header = header;

  const std::string canvas = table_body + ".canvas";
  const std::string vertical = table_body + ".yscroll";
  tcl.call({"ttk::scrollbar", vertical, "-orient", "vertical", "-command", tk::Obj::list({canvas, "yview"})});
  tcl.call({"grid", vertical, "-row", 1, "-column", 1, "-sticky", "ns"});
  // Each change of the view also rebinds the rows with widgets to the items now in view.
  const tk::Command& scrolled =
      ui_commands.emplace_back(tcl.create_command([this, vertical](const tk::Args& args) {
        std::vector<tk::Obj> set{vertical, "set"};
        set.insert(set.end(), args.begin(), args.end());
        interp.call(set);
        lay_out_item_rows();
      }));
  tcl.call({"canvas", canvas, "-height", ITEM_TABLE_VIEWPORT_HEIGHT, "-width", 1, "-highlightthickness", 0,
            "-borderwidth", 0, "-bg", UI_FIELD, "-yscrollcommand", scrolled.name()});
  tcl.call({"grid", canvas, "-row", 1, "-column", 0, "-sticky", "nsew"});
  item_table_canvas = canvas;
  // The rows are window items of the canvas itself (the item table places them).
  tcl.call({"bind", canvas, "<Configure>", ui_command([this] { sync_item_rows_scrollregion(); })});
  return page;
}
