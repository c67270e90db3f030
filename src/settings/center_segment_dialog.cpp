// The centre segments' dialog, which builds one item line of a chosen kind, checks it and
// appends it to the text area; and the fallback action's path choosers and record button.
//
// The dialog's widgets have fixed names (CENTER_SEGMENT_DIALOG and the paths below it), so that
// a job scheduled before the dialog waits can find and drive them.
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/errors.h"
#include "config/items.h"
#include "config/text.h"
#include "config/value.h"
#include "config/web_address.h"
#include "settings/form_values.h"
#include "settings/settings_theme.h"
#include "settings/settings_window.h"

namespace {

constexpr const char* kErrorTitle = "添加分区";

std::string dialog_title(const std::string& action_type) {
  static const std::map<std::string, std::string> titles{{"text", "添加文本分区"},
                                                         {"hotkey", "添加快捷键分区"},
                                                         {"open", "添加快捷启动分区"},
                                                         {"url", "添加网址分区"}};
  const auto found = titles.find(action_type);
  return found == titles.end() ? "添加分区" : found->second;
}

}  // namespace

void SettingsWindow::add_center_segment_dialog(const std::string& action_type) {
  tk::Interp& tcl = interp;
  const std::string dialog = CENTER_SEGMENT_DIALOG;
  // Its grab keeps the settings window from asking twice; anything else finds the open one.
  if (tcl.call({"winfo", "exists", dialog}).str() == "1") return;
  tcl.call({"toplevel", dialog});
  tcl.call({"wm", "title", dialog, dialog_title(action_type)});
  tcl.call({"wm", "transient", dialog, root});
  // X11 turns a local grab into a global one while a button is held, and that can fail; the
  // dialog still works, only not modally.
  tcl.try_call({"grab", "set", dialog});
  tcl.call({"wm", "resizable", dialog, 1, 0});

  const std::string body = dialog + ".body";
  tcl.call({"ttk::frame", body, "-padding", 12});
  tcl.call({"pack", body, "-fill", "both", "-expand", 1});
  tcl.call({"grid", "columnconfigure", body, 1, "-weight", 1});
  tk::Var title_var(tcl, "center_segment_title_var", "");
  tk::Var value_var(tcl, "center_segment_value_var", "");
  std::optional<std::string> value_text;
  std::string result_line;
  std::vector<tk::Command> handlers;
  auto command = [&](std::function<void()> fn) {
    handlers.push_back(tcl.create_command([fn = std::move(fn)](const tk::Args&) { fn(); }));
    return handlers.back().name();
  };
  auto row_label = [&](const std::string& name, const std::string& text, int row, const char* sticky) {
    tcl.call({"ttk::label", body + "." + name, "-text", text});
    tcl.call({"grid", body + "." + name, "-row", row, "-column", 0, "-sticky", sticky, "-pady", pad(0, 6)});
  };
  auto place_value = [&](const std::string& widget) {
    tcl.call({"grid", widget, "-row", 1, "-column", 1, "-sticky", "ew", "-pady", pad(0, 6)});
  };

  row_label("title_label", "显示标题", 0, "w");
  const std::string title_entry = body + ".title";
  tcl.call({"ttk::entry", title_entry, "-textvariable", title_var.name(), "-width", 32});
  tcl.call({"grid", title_entry, "-row", 0, "-column", 1, "-sticky", "ew", "-pady", pad(0, 6)});

  const std::string value_row = body + ".value_row";
  if (action_type == "text") {
    row_label("value_label", "子文本", 1, "nw");
    value_text = body + ".value";
    tcl.call({"text", *value_text, "-height", 5, "-width", 42, "-wrap", "word", "-undo", 1});
    place_value(*value_text);
  } else if (action_type == "hotkey") {
    row_label("value_label", "快捷键", 1, "w");
    tcl.call({"ttk::frame", value_row});
    place_value(value_row);
    const std::string entry = value_row + ".value";
    tcl.call({"ttk::entry", entry, "-textvariable", value_var.name(), "-width", 32});
    tcl.call({"pack", entry, "-side", "left", "-fill", "x", "-expand", 1});
    bind_tab_as_key(entry, value_var);
    // The setter writes by name: a recording can outlive this function's variable handle.
    const std::string value_name = "::" + value_var.name();
    tcl.call({"ttk::button", value_row + ".record", "-text", "录制", "-width", 5, "-command",
              command([this, value_name, dialog] {
                record_shortcut(
                    [this, value_name](const std::string& value) {
                      interp.call({"set", value_name, value});
                    },
                    false, dialog);
              })});
    tcl.call({"pack", value_row + ".record", "-side", "left", "-padx", pad(8, 0)});
  } else if (action_type == "url") {
    row_label("value_label", "网址", 1, "w");
    tcl.call({"ttk::entry", body + ".value", "-textvariable", value_var.name(), "-width", 42});
    place_value(body + ".value");
  } else {
    row_label("value_label", "文件/文件夹", 1, "w");
    tcl.call({"ttk::frame", value_row});
    place_value(value_row);
    const std::string entry = value_row + ".value";
    tcl.call({"ttk::entry", entry, "-textvariable", value_var.name()});
    tcl.call({"pack", entry, "-side", "left", "-fill", "x", "-expand", 1});
    auto take_path = [&value_var](const std::optional<std::string>& path) {
      if (path) value_var.set(*path);
    };
    tcl.call({"ttk::button", value_row + ".choose_file", "-text", "选择文件", "-command",
              command([&, take_path] { take_path(dialogs.open_file("", {}, "", dialog)); })});
    tcl.call({"pack", value_row + ".choose_file", "-side", "left", "-padx", pad(8, 0)});
    tcl.call({"ttk::button", value_row + ".choose_folder", "-text", "选择文件夹", "-command",
              command([&, take_path] { take_path(dialogs.choose_folder("", "", dialog)); })});
    tcl.call({"pack", value_row + ".choose_folder", "-side", "left", "-padx", pad(6, 0)});
  }

  // The line the entries make; throws with the message for the user, in the order of the checks.
  auto finished_line = [&]() -> std::string {
    const std::string label = text::trim(title_var.get());
    if (label.empty()) throw ValidationError("显示标题不能为空");
    if (action_type == "text") {
      const std::string value = text::trim(tcl.call({*value_text, "get", "1.0", "end-1c"}).str());
      return config::item_to_line_editor_text(config::make_item_from_editor(label, value));
    }
    const std::string value = text::trim(value_var.get());
    if (action_type == "hotkey") {
      settings::check_key_combination_field("快捷键", value, true);
      // The typed form is kept; only its normal form had to parse.
      return config::item_to_line_editor_text(Json{{"label", label}, {"type", "hotkey"}, {"value", value}});
    }
    if (value.empty()) throw ValidationError("请填写内容");
    if (action_type == "url") {
      std::string address;
      settings::check_field("网址", value, [&] { address = config::normalize_url_value(value); });
      return config::item_to_line_editor_text(Json{{"label", label}, {"type", "url"}, {"value", address}});
    }
    return config::item_to_line_editor_text(Json{{"label", label}, {"type", "open"}, {"value", value}});
  };
  auto ok = [&] {
    try {
      result_line = finished_line();
    } catch (const std::exception& error) {
      // The dialog stays open with everything entered.
      dialogs.message(kErrorTitle, error.what(), "error", dialog);
      return;
    }
    tcl.call({"destroy", dialog});
  };

  const std::string buttons = body + ".buttons";
  tcl.call({"ttk::frame", buttons});
  tcl.call({"grid", buttons, "-row", 2, "-column", 0, "-columnspan", 2, "-sticky", "e", "-pady", pad(8, 0)});
  tcl.call({"ttk::button", buttons + ".ok", "-text", "确定", "-command", command(ok)});
  tcl.call({"pack", buttons + ".ok", "-side", "left", "-padx", pad(0, 8)});
  tcl.call({"ttk::button", buttons + ".cancel", "-text", "取消", "-command", command([&] {
              tcl.call({"destroy", dialog});
            })});
  tcl.call({"pack", buttons + ".cancel", "-side", "left"});

  tcl.call({"focus", title_entry});
  // The event loop keeps running meanwhile; closing the window frame destroys the dialog too.
  tcl.call({"tkwait", "window", dialog});
  if (!result_line.empty()) append_center_segment_line(result_line);
}

void SettingsWindow::append_center_segment_line(const std::string& line) {
  if (!center_segments_text) return;
  const std::string text = text::trim(line);
  if (text.empty()) return;
  const std::string content = interp.call({*center_segments_text, "get", "1.0", "end-1c"}).str();
  if (!text::trim(content).empty()) {
    interp.call({*center_segments_text, "insert", "end", "\n" + text});
  } else {
    interp.call({*center_segments_text, "insert", "1.0", text});
  }
}

namespace {

// A chosen path makes the fallback action an opening one, whatever type it had.
void take_center_path(SettingsWindow& window, const std::optional<std::string>& path) {
  if (!path) return;
  window.center_action_value_var->set(*path);
  window.center_action_type_var->set(std::string(*config::action_label("open")));
}

}  // namespace

void SettingsWindow::pick_center_file() {
  take_center_path(*this, dialogs.open_file("", {}, "", root));
}

void SettingsWindow::pick_center_folder() {
  take_center_path(*this, dialogs.choose_folder("", "", root));
}

void SettingsWindow::update_center_action_record_button() {
  if (!center_action_record_button) return;
  const std::string kind(config::action_type_by_label(center_action_type_var->get()).value_or("none"));
  interp.call(
      {*center_action_record_button, "configure", "-state", kind == "hotkey" ? "normal" : "disabled"});
}
