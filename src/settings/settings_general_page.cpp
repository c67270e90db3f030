// The page "设置": which version runs, where its files are, and the common commands.
#include <filesystem>
#include <string>

#include "config/constants.h"
#include "settings/settings_window.h"

namespace {

// Builds one page from two cards, a table of program facts and a row of command buttons, and
// returns the page's widget path. The page frame is not packed here; build_body keeps the path in
// its page map. Button clicks go through ui_command to the host, except the restore command, which
// is the window's own.
std::string path_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string SettingsWindow::build_settings_tab(const std::string& parent) {
  tk::Interp& tcl = interp;
  const std::string page = parent + ".settings";
  tcl.call({"ttk::frame", page, "-style", "Page.TFrame"});

  const auto [app_card, app_body] = create_card(page, "应用");
  tcl.call({"pack", app_card, "-fill", "x", "-pady", tk::Obj::list({0, 14})});
  // The texts are read once, while the page is built; the labels hold plain copies and do not
  // follow later changes.
  const std::string rows[3][2] = {
      {"版本", std::string(config::APP_VERSION)},
      {"安装目录", path_text(config::APP_DIR())},
      {"配置文件", path_text(config::CONFIG_FILE())},
  };
  for (int row = 0; row < 3; ++row) {
    const std::string caption = app_body + ".caption" + std::to_string(row);
    const std::string value = app_body + ".value" + std::to_string(row);
    tcl.call({"ttk::label", caption, "-text", rows[row][0]});
    tcl.call({"grid", caption, "-row", row, "-column", 0, "-sticky", "w", "-pady", 5});
    tcl.call({"ttk::label", value, "-text", rows[row][1], "-style", "Subtle.TLabel"});
    tcl.call({"grid", value, "-row", row, "-column", 1, "-sticky", "w", "-padx", tk::Obj::list({12, 0}),
              "-pady", 5});
  }
  tcl.call({"grid", "columnconfigure", app_body, 0, "-weight", 0});
  // Column 1 takes all the spare width, so the captions stay as narrow as their longest text.
  tcl.call({"grid", "columnconfigure", app_body, 1, "-weight", 1});

  const auto [actions_card, actions_body] = create_card(page, "常用操作");
  tcl.call({"pack", actions_card, "-fill", "x"});
  struct Action {
    const char* name;
    const char* text;
    std::function<void()> command;
  };
  // The commands capture this, so the window has to outlive the buttons. The name becomes the last
  // part of the widget path and must be unique within the card.
  const Action actions[] = {
      {"open_dir", "打开安装目录", [this] { host.open_app_dir(); }},
      {"readme", "使用说明", [this] { host.open_readme(); }},
      {"hide", "后台隐藏", [this] { host.hide_to_tray(); }},
      {"about", "关于", [this] { host.show_about(); }},
      {"restore", "恢复安装默认设置", [this] { restore_install_defaults(); }},
  };
  for (const Action& action : actions) {
    const std::string button = actions_body + "." + action.name;
    tcl.call({"ttk::button", button, "-text", action.text, "-command", ui_command(action.command)});
    const std::string name = action.name;
    // The first button has no gap before it, and the restore button sits alone at the right edge,
    // away from the everyday commands. The others follow from the left with 8 pixels between them.
    if (name == "open_dir")
      tcl.call({"pack", button, "-side", "left"});
    else if (name == "restore")
      tcl.call({"pack", button, "-side", "right"});
    else
      tcl.call({"pack", button, "-side", "left", "-padx", tk::Obj::list({8, 0})});
  }
  return page;
}
