// The page "启动 / 中心": trigger and behaviour, placement, selection mode, centre segments and
// the centre's fallback action. Every control is bound to a variable of the application object.
#include <string>
#include <vector>

#include "config/items.h"
#include "config/value.h"
#include "settings/settings_theme.h"
#include "settings/settings_window.h"

// Builds one settings page under the given parent and returns its widget path without placing it,
// so the caller has to do that. Most controls share their state with Tk variables held by the
// object, which must exist before the call because they are dereferenced here. Widgets that other
// methods change later have their paths stored in members. Where a control depends on a variable,
// a write callback is registered and the matching update method is also called once, since a
// callback alone would leave the starting state unset. The centre segments are instead loaded from
// the configuration as text.
std::string SettingsWindow::build_launch_tab(const std::string& parent) {
  tk::Interp& tcl = interp;
  const std::string page = parent + ".launch";
  tcl.call({"ttk::frame", page, "-style", "Page.TFrame"});

  // The two upper cards get a frame of their own because they stand side by side in a grid, while
  // the page stacks its children with pack. Tk refuses to mix both managers inside one parent.
  const std::string top_grid = page + ".top";
  tcl.call({"ttk::frame", top_grid, "-style", "Page.TFrame"});
  tcl.call({"pack", top_grid, "-fill", "x", "-pady", pad(0, 14)});
  tcl.call({"grid", "columnconfigure", top_grid, 0, "-weight", 1});
  tcl.call({"grid", "columnconfigure", top_grid, 1, "-weight", 1});

  // Card "显示与行为".
  const auto [behaviour_card, behaviour] = create_card(top_grid, "显示与行为");
  // Both cards sit in row 0 and stick to all four sides, so the shorter one stretches to the
  // height of the taller.
  tcl.call({"grid", behaviour_card, "-row", 0, "-column", 0, "-sticky", "nsew", "-padx", pad(0, 12)});
  // These helpers capture locals by reference, which works because they are called only while this
  // method runs. Callbacks that Tk runs later must not capture that way.
  auto label = [&](const std::string& path, const std::string& text, int row, const tk::Obj& pady) {
    tcl.call({"ttk::label", path, "-text", text});
    tcl.call({"grid", path, "-row", row, "-column", 0, "-sticky", "w", "-pady", pady});
  };
  auto check = [&](const std::string& path, const std::string& text, const tk::Var& var, int row,
                   const tk::Obj& pady) {
    tcl.call({"ttk::checkbutton", path, "-text", text, "-variable", var.name()});
    tcl.call({"grid", path, "-row", row, "-column", 0, "-columnspan", 2, "-sticky", "w", "-pady", pady});
  };
  // The width counts characters and is only the requested size. With "ew" the field follows column
  // 1, which takes the card's spare width; with "w" it keeps the size asked for.
  auto entry = [&](const std::string& path, const tk::Var& var, int width, int row, const std::string& sticky,
                   const tk::Obj& pady) {
    tcl.call({"ttk::entry", path, "-textvariable", var.name(), "-width", width});
    tcl.call(
        {"grid", path, "-row", row, "-column", 1, "-sticky", sticky, "-padx", pad(12, 0), "-pady", pady});
  };

  label(behaviour + ".hotkey_label", "唤起快捷键", 0, 6);
  const std::string hotkey_entry = behaviour + ".hotkey";
  entry(hotkey_entry, *hotkey_var, 24, 0, "ew", 6);
  bind_tab_as_key(hotkey_entry, *hotkey_var);
  hotkey_record_button = behaviour + ".hotkey_record";
  // The command runs long after this method has returned, so it captures only the object and no
  // local path. The recorded value is written to the variable, and the entry shows it through its
  // -textvariable.
  tcl.call(
      {"ttk::button", *hotkey_record_button, "-text", "录制", "-width", 5, "-command", ui_command([this] {
         record_shortcut([this](const std::string& value) { hotkey_var->set(value); }, true);
       })});
  tcl.call({"grid", *hotkey_record_button, "-row", 0, "-column", 2, "-sticky", "w", "-padx", pad(8, 0),
            "-pady", 6});
  check(behaviour + ".hide_after_select", "选择后自动隐藏圆环", *hide_after_select_var, 1, pad(8, 0));
  check(behaviour + ".hover_auto", "悬停自动输入", *hover_auto_var, 2, pad(8, 0));
  label(behaviour + ".hover_delay_label", "悬停延迟 ms", 3, pad(12, 6));
  entry(behaviour + ".hover_delay", *hover_delay_var, 12, 3, "w", pad(12, 6));
  label(behaviour + ".suffix_label", "输入后追加", 4, 6);
  entry(behaviour + ".suffix", *insert_suffix_var, 18, 4, "w", 6);
  check(behaviour + ".run_as_admin", "以管理员身份运行", *run_as_admin_var, 5, pad(10, 0));
  label(behaviour + ".presentation_label", "呈现方式", 6, pad(14, 6));
  const std::string presentation = behaviour + ".presentation";
  // The variable holds the visible label, not an internal mode name. selected_presentation_mode()
  // turns "方形输入法" (or "square") into "square" and any other text into "radial", so rewording that
  // label here alone would make the square choice act as the ring.
  tcl.call({"ttk::combobox", presentation, "-textvariable", presentation_mode_var->name(), "-values",
            tk::Obj::list({"圆环", "方形输入法"}), "-state", "readonly", "-width", 14});
  tcl.call({"grid", presentation, "-row", 6, "-column", 1, "-sticky", "w", "-padx", pad(12, 0), "-pady",
            pad(14, 6)});
  label(behaviour + ".per_row_label", "方形每行数量", 7, 6);
  entry(behaviour + ".per_row", *square_items_per_row_var, 8, 7, "w", 6);
  tcl.call({"grid", "columnconfigure", behaviour, 1, "-weight", 1});

  // Card "唤起位置".
  const auto [placement_card, placement] = create_card(top_grid, "唤起位置");
  tcl.call({"grid", placement_card, "-row", 0, "-column", 1, "-sticky", "nsew"});
  const std::string cursor_radio = placement + ".cursor";
  // Both radio buttons write to one variable. The strings "cursor" and "fixed" are compared
  // literally by the placement methods and stored in the configuration, so they must stay the same
  // in all those places.
  tcl.call({"ttk::radiobutton", cursor_radio, "-text", "鼠标指针位置", "-value", "cursor", "-variable",
            placement_mode_var->name()});
  tcl.call({"grid", cursor_radio, "-row", 0, "-column", 0, "-sticky", "w", "-padx", pad(0, 16), "-pady", 6});
  const std::string fixed_radio = placement + ".fixed";
  // Going from "cursor" to "fixed" opens the placement editor once Tk is idle, with "cursor"
  // remembered so that cancelling returns to it. Choosing "fixed" when it is already set opens
  // nothing; the button below is the way to adjust the point again.
  tcl.call({"ttk::radiobutton", fixed_radio, "-text", "固定位置", "-value", "fixed", "-variable",
            placement_mode_var->name()});
  tcl.call({"grid", fixed_radio, "-row", 0, "-column", 1, "-sticky", "w", "-pady", 6});
  // Each label shares its cell with its entry, which is pushed 58 px to the right; six characters
  // hold a coordinate and let the card stand beside the behaviour card at the least window width.
  const std::string fixed_x_entry = placement + ".fixed_x";
  const std::string fixed_y_entry = placement + ".fixed_y";
  // The rows hold references to the path strings and variables, so the named locals above must
  // outlive this array; a temporary path put in its place could dangle.
  const struct {
    const char* name;
    const char* text;
    const std::string& entry;
    const tk::Var& var;
    int column;
  } coordinates[] = {{"fixed_x_label", "固定 X", fixed_x_entry, *fixed_x_var, 0},
                     {"fixed_y_label", "固定 Y", fixed_y_entry, *fixed_y_var, 1}};
  for (const auto& row : coordinates) {
    const std::string caption = placement + "." + row.name;
    tcl.call({"ttk::label", caption, "-text", row.text});
    tcl.call({"grid", caption, "-row", 1, "-column", row.column, "-sticky", "w", "-pady", pad(14, 6)});
    // The field accepts any text, and open_fixed_placement_editor() does the parsing: "12.9"
    // becomes 12. If either coordinate cannot be read, both fields are overwritten with the
    // current mouse position.
    tcl.call({"ttk::entry", row.entry, "-textvariable", row.var.name(), "-width", 6});
    tcl.call({"grid", row.entry, "-row", 1, "-column", row.column, "-sticky", "w", "-padx", pad(58, 0),
              "-pady", pad(14, 6)});
  }
  // Stored before the caption update below, which returns without doing anything while this member
  // is empty.
  capture_position_button = placement + ".capture";
  tcl.call({"ttk::button", *capture_position_button, "-text", "调整固定位置", "-command",
            ui_command([this] { open_fixed_placement_editor(); })});
  tcl.call({"grid", *capture_position_button, "-row", 2, "-column", 0, "-columnspan", 2, "-sticky", "w",
            "-pady", pad(10, 0)});
  // Replaces the caption just given with one that names the chosen presentation: "调整圆环位置" for the
  // ring, "调整方形位置" for the square.
  update_placement_editor_button();
  const std::string placement_hint = placement + ".hint";
  // Wrapped within the width of the coordinates' row.
  tcl.call({"ttk::label", placement_hint, "-style", "Subtle.TLabel", "-wraplength", 220, "-text",
            "默认会实时使用鼠标当前位置；固定位置只在用户主动选择时生效。"});
  tcl.call({"grid", placement_hint, "-row", 3, "-column", 0, "-columnspan", 2, "-sticky", "w", "-pady",
            pad(12, 0)});
  // update_placement_controls() walks this list, so it must be filled before the first call below.
  // The radio buttons are left out on purpose: in "cursor" mode the listed widgets are disabled,
  // and the user still needs a way back to "fixed".
  fixed_position_widgets = {fixed_x_entry, fixed_y_entry, *capture_position_button};
  placement_mode_var->on_write([this] { on_placement_mode_changed(); });
  update_placement_controls();
  // A narrow page narrows the behaviour card, whose trigger entry gives way, and never this card
  // below the width its controls ask for.
  interp.update_idletasks();
  // Tk knows the requested width only after pending layout work has run, hence the flush just
  // before and the position after the card's last row. The width is measured once, so a control
  // added to the card further down would not be counted.
  tcl.call(
      {"grid", "columnconfigure", top_grid, 1, "-minsize", tcl.call({"winfo", "reqwidth", placement_card})});

  // Card "选择方式".
  const auto [selection_card, selection] = create_card(page, "选择方式");
  tcl.call({"pack", selection_card, "-fill", "x", "-pady", pad(0, 14)});
  const std::string selection_check = selection + ".right_hold";
  // No -onvalue or -offvalue is given, so a click stores Tk's defaults, 1 or 0, and not the name
  // of a mode.
  tcl.call({"ttk::checkbutton", selection_check, "-text", "按住鼠标右键唤起，松开右键执行", "-variable",
            selection_mode_var->name()});
  tcl.call({"grid", selection_check, "-row", 0, "-column", 0, "-sticky", "w"});
  const std::string selection_hint = selection + ".hint";
  tcl.call({"ttk::label", selection_hint, "-style", "Subtle.TLabel", "-text",
            "勾选后同时应用于圆环和方形；快速右键仍保持系统原功能。取消勾选后使用唤起键和单击执行。"});
  tcl.call({"grid", selection_hint, "-row", 1, "-column", 0, "-sticky", "w", "-pady", pad(8, 0)});

  // Card "中心圆分区", the one card that grows with the page.
  const auto [segments_card, segments] =
      create_card(page, "中心圆分区", "每一行是一个中心分区；文本、快捷键、快捷启动、网址都可以添加。");
  tcl.call({"pack", segments_card, "-fill", "both", "-expand", 1, "-pady", pad(0, 14)});
  const std::string center_buttons = segments + ".buttons";
  tcl.call({"ttk::frame", center_buttons});
  tcl.call({"pack", center_buttons, "-fill", "x", "-pady", pad(0, 8)});
  const std::string add_segment = center_buttons + ".add";
  // Tk wants a menubutton's menu to be its descendant, so the path extends the button's. The
  // button must therefore exist first, and its -menu option is set only after the menu has been
  // made and filled.
  const std::string add_menu = add_segment + ".menu";
  tcl.call({"ttk::menubutton", add_segment, "-text", "添加分区"});
  tcl.call({"menu", add_menu, "-tearoff", 0});
  const struct {
    const char* label;
    const char* kind;
  } segment_kinds[] = {{"文本", "text"}, {"快捷键", "hotkey"}, {"快捷启动", "open"}, {"网址", "url"}};
  for (const auto& segment_kind : segment_kinds) {
    // Copied into a string that the callback captures by value, so each menu entry keeps its own
    // kind after the loop and the table are gone.
    const std::string kind = segment_kind.kind;
    tcl.call({add_menu, "add", "command", "-label", segment_kind.label, "-command",
              ui_command([this, kind] { add_center_segment_dialog(kind); })});
  }
  tcl.call({add_segment, "configure", "-menu", add_menu});
  tcl.call({"pack", add_segment, "-side", "left"});
  const std::string format_hint = center_buttons + ".hint";
  tcl.call({"ttk::label", format_hint, "-style", "Subtle.TLabel", "-wraplength", 360, "-text",
            "格式示例：保存 => hotkey:ctrl+s，素材 => open:D:\\素材，官网 => url:https://www.example.com"});
  tcl.call({"pack", format_hint, "-side", "left", "-padx", pad(12, 0)});

  const std::string center_square_controls = segments + ".square";
  tcl.call({"ttk::frame", center_square_controls});
  tcl.call({"pack", center_square_controls, "-fill", "x", "-pady", pad(0, 8)});
  const std::string square_label = center_square_controls + ".label";
  tcl.call({"ttk::label", square_label, "-text", "方形模式层快捷键"});
  tcl.call({"pack", square_label, "-side", "left"});
  center_square_shortcut_entry = center_square_controls + ".shortcut";
  tcl.call({"ttk::entry", *center_square_shortcut_entry, "-textvariable", center_square_shortcut_var->name(),
            "-width", 12});
  tcl.call({"pack", *center_square_shortcut_entry, "-side", "left", "-padx", pad(10, 12)});
  bind_tab_as_key(*center_square_shortcut_entry, *center_square_shortcut_var);
  center_square_record_button = center_square_controls + ".record";
  tcl.call({"ttk::button", *center_square_record_button, "-text", "录制", "-width", 5, "-command",
            ui_command([this] {
              record_shortcut([this](const std::string& value) { center_square_shortcut_var->set(value); },
                              true);
            })});
  tcl.call({"pack", *center_square_record_button, "-side", "left", "-padx", pad(0, 12)});
  const std::string square_auto = center_square_controls + ".auto";
  // A checkbutton's -command runs when the user clicks it, not when code writes the variable. Code
  // that changes the automatic setting must call the update method itself, as is done below for
  // the starting state.
  tcl.call({"ttk::checkbutton", square_auto, "-text", "自动使用 N+1", "-variable",
            center_square_shortcut_auto_var->name(), "-command",
            ui_command([this] { update_center_square_shortcut_controls(); })});
  tcl.call({"pack", square_auto, "-side", "left"});
  // Unlike the checkbox command, this fires on writes from any source, so typing in the field and
  // recording a shortcut both reach the handler.
  center_square_shortcut_var->on_write([this] { on_center_square_shortcut_value_changed(); });
  update_center_square_shortcut_controls();

  // A Tk text widget has no -textvariable, so its content is not tied to a variable as the entries
  // are. The path is kept in a member because the edited lines can only be fetched from the widget
  // itself.
  center_segments_text = segments + ".text";
  tcl.call({"text",
            *center_segments_text,
            "-height",
            7,
            "-wrap",
            "word",
            "-undo",
            1,
            "-background",
            UI_FIELD,
            "-foreground",
            UI_TEXT,
            "-insertbackground",
            UI_ACCENT,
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
  // Height gained by the card goes to this widget; the 7 lines set above are only what it asks
  // for.
  tcl.call({"pack", *center_segments_text, "-fill", "both", "-expand", 1});
  std::string lines;
  const Json* center_segments = config::find_member(config, "center_segments");
  // A missing or non-array value leaves the editor blank instead of failing.
  if (center_segments != nullptr && center_segments->is_array()) {
    bool first = true;
    for (const Json& item : *center_segments) {
      // The line break goes before each item except the first, so two items a and b give "a\nb"
      // with no empty line at the end that would look like another segment.
      if (!first) lines += "\n";
      lines += config::item_to_line_editor_text(item);
      first = false;
    }
  }
  tcl.call({*center_segments_text, "insert", "1.0", lines});

  // Card "无分区兜底动作".
  const auto [fallback_card, fallback] = create_card(page, "无分区兜底动作");
  tcl.call({"pack", fallback_card, "-fill", "x"});
  const std::string trigger_label = fallback + ".trigger_label";
  tcl.call({"ttk::label", trigger_label, "-text", "触发键"});
  tcl.call({"grid", trigger_label, "-row", 0, "-column", 0, "-sticky", "w", "-pady", 5});
  const std::string center_trigger_editor = fallback + ".trigger";
  // The entry and its button share a frame so that together they fill one grid cell; the columns
  // after it stay free for the action label and list.
  tcl.call({"ttk::frame", center_trigger_editor});
  tcl.call({"grid", center_trigger_editor, "-row", 0, "-column", 1, "-sticky", "w", "-padx", pad(10, 18),
            "-pady", 5});
  const std::string center_trigger_entry = center_trigger_editor + ".entry";
  tcl.call({"ttk::entry", center_trigger_entry, "-textvariable", center_trigger_var->name(), "-width", 14});
  tcl.call({"pack", center_trigger_entry, "-side", "left"});
  bind_tab_as_key(center_trigger_entry, *center_trigger_var);
  center_trigger_record_button = center_trigger_editor + ".record";
  tcl.call({"ttk::button", *center_trigger_record_button, "-text", "录制", "-width", 5, "-command",
            ui_command([this] {
              record_shortcut([this](const std::string& value) { center_trigger_var->set(value); }, true);
            })});
  tcl.call({"pack", *center_trigger_record_button, "-side", "left", "-padx", pad(8, 0)});
  const std::string action_label = fallback + ".action_label";
  tcl.call({"ttk::label", action_label, "-text", "动作"});
  tcl.call({"grid", action_label, "-row", 0, "-column", 2, "-sticky", "w", "-pady", 5});
  std::vector<tk::Obj> action_labels;
  // The choices come from the shared table in its own order, so an action added there appears here
  // without a change. The bound variable receives the label shown, not the kind behind it.
  for (const auto& kind_label : config::ACTION_LABELS)
    action_labels.emplace_back(std::string(kind_label.label));
  const std::string action_type = fallback + ".action";
  tcl.call({"ttk::combobox", action_type, "-textvariable", center_action_type_var->name(), "-values",
            tk::Obj::list(action_labels), "-state", "readonly", "-width", 16});
  tcl.call({"grid", action_type, "-row", 0, "-column", 3, "-sticky", "w", "-padx", pad(10, 0), "-pady", 5});
  const std::string value_label = fallback + ".value_label";
  tcl.call({"ttk::label", value_label, "-text", "内容"});
  tcl.call({"grid", value_label, "-row", 1, "-column", 0, "-sticky", "w", "-pady", 5});
  const std::string value_entry = fallback + ".value";
  tcl.call({"ttk::entry", value_entry, "-textvariable", center_action_value_var->name()});
  // Spans columns 1 to 3, below the trigger, the action label and the list, and stretches as
  // column 1 takes the spare width.
  tcl.call({"grid", value_entry, "-row", 1, "-column", 1, "-columnspan", 3, "-sticky", "ew", "-padx",
            pad(10, 8), "-pady", 5});
  // The value's buttons on a line of their own below it: beside it they widen the card past the
  // page at the least window size, and the trigger field is squeezed until it cuts its text.
  const std::string value_buttons = fallback + ".value_buttons";
  tcl.call({"ttk::frame", value_buttons});
  tcl.call({"grid", value_buttons, "-row", 2, "-column", 1, "-columnspan", 3, "-sticky", "w", "-padx",
            pad(10, 0), "-pady", pad(0, 5)});
  center_action_record_button = value_buttons + ".record";
  // This is the one recorder on the page that passes false as its last argument; the three that
  // fill trigger or layer shortcuts pass true. Keep the difference when copying these blocks.
  tcl.call({"ttk::button", *center_action_record_button, "-text", "录制", "-width", 5, "-command",
            ui_command([this] {
              record_shortcut([this](const std::string& value) { center_action_value_var->set(value); },
                              false);
            })});
  tcl.call({"pack", *center_action_record_button, "-side", "left"});
  const struct {
    const char* name;
    const char* text;
    void (SettingsWindow::*pick)();
  } pickers[] = {{"pick_file", "选择文件", &SettingsWindow::pick_center_file},
                 {"pick_folder", "选择文件夹", &SettingsWindow::pick_center_folder}};
  for (const auto& picker : pickers) {
    const std::string button = value_buttons + "." + picker.name;
    // The member pointer is copied into the callback because the table it comes from is gone once
    // this method returns.
    tcl.call({"ttk::button", button, "-text", picker.text, "-command",
              ui_command([this, pick = picker.pick] { (this->*pick)(); })});
    tcl.call({"pack", button, "-side", "left", "-padx", pad(8, 0)});
  }
  // The record button depends on the chosen action, so it is updated on each later write and once
  // right away for the action already set.
  center_action_type_var->on_write([this] { update_center_action_record_button(); });
  update_center_action_record_button();
  tcl.call({"grid", "columnconfigure", fallback, 1, "-weight", 1});
  return page;
}
