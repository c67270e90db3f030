// The commands of the notification-area menu and the settings window, and the orderly end.
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "config/constants.h"
#include "config/errors.h"
#include "config/path_text.h"
#include "controller/radial_input_app.h"
#include "platform/winapi.h"

namespace {

std::string utf8_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::int64_t shell_execute(const char16_t* verb, const std::string& file,
                           const std::string& parameters = {}) {
  const std::u16string wide_file = win::to_utf16(file);
  const std::u16string wide_parameters = win::to_utf16(parameters);
  return static_cast<std::int64_t>(win::handle_value(win::ShellExecuteW(
      nullptr, verb, wide_file.c_str(), parameters.empty() ? nullptr : wide_parameters.c_str(), nullptr,
      win::SW_SHOWNORMAL)));
}

OsError open_failure(std::int64_t result, const std::string& target) {
  return OsError("Windows 无法打开目标（错误 " + std::to_string(result) + "）：" + config::shown_text(target),
                 "ShellExecuteW", static_cast<std::uint32_t>(result));
}

// The shell's default action for a file or folder.
void shell_open_default(const std::filesystem::path& target) {
  const std::string text = utf8_path(target);
  const std::int64_t result = shell_execute(nullptr, text);
  if (result <= 32) throw open_failure(result, text);
}

// Notepad ships with every Windows and reads the guide as it is.
void open_in_notepad(const std::filesystem::path& file) {
  const std::int64_t result =
      shell_execute(u"open", "notepad.exe", app::quote_windows_argument(utf8_path(file)));
  if (result <= 32) throw open_failure(result, "notepad.exe");
}

void cancel_job(std::optional<tk::Job>& job) {
  if (!job) return;
  try {
    job->cancel();
  } catch (...) {
  }
  job.reset();
}

}  // namespace

void RadialInputApp::run_tray_command(win::UINT command) {
  switch (command) {
    case platform::MENU_SHOW_SETTINGS:
      show_settings();
      break;
    case platform::MENU_TEST_OVERLAY:
      settings_->test_overlay();
      break;
    case platform::MENU_HIDE_OVERLAY:
      overlay_->hide();
      break;
    case platform::MENU_OPEN_README:
      open_readme();
      break;
    case platform::MENU_OPEN_APP_DIR:
      open_app_dir();
      break;
    case platform::MENU_ABOUT:
      show_about();
      break;
    case platform::MENU_EXIT:
      exit_app();
      break;
    default:
      break;
  }
}

void RadialInputApp::show_settings() {
  interp_->call({"wm", "deiconify", root_});
  interp_->try_call({"wm", "state", root_, "normal"});
  interp_->call({"raise", root_});
  interp_->call({"focus", "-force", root_});
  set_status("设置窗口已打开");
}

void RadialInputApp::hide_to_tray() {
  overlay_->hide();
  interp_->call({"wm", "withdraw", root_});
  set_status("已在后台运行");
}

void RadialInputApp::open_readme() {
  std::error_code missing;
  const bool has_readme = std::filesystem::exists(config::README_FILE(), missing);
  try {
    shell_open_default(has_readme ? config::README_FILE() : config::APP_DIR());
    set_status(has_readme ? "已打开使用说明" : "使用说明不存在，已打开安装目录");
    return;
  } catch (const std::exception& error) {
    if (!has_readme) {
      set_status(std::string("打开使用说明失败：") + error.what());
      return;
    }
    // A stock Windows has no program for .md files.
    try {
      open_in_notepad(config::README_FILE());
      set_status("已用记事本打开使用说明");
    } catch (const std::exception& notepad_error) {
      set_status(std::string("打开使用说明失败：") + error.what() + "；用记事本打开也失败：" +
                 notepad_error.what());
    }
  }
}

void RadialInputApp::open_app_dir() {
  try {
    shell_open_default(config::APP_DIR());
    set_status("已打开安装目录");
  } catch (const std::exception& error) {
    set_status(std::string("打开安装目录失败：") + error.what());
  }
}

void RadialInputApp::show_about() {
  const std::string name(config::APP_DISPLAY_NAME);
  const std::string text = name + " " + std::string(config::APP_VERSION) + "\n\n安装目录：" +
                           utf8_path(config::APP_DIR()) + "\n配置文件：" + utf8_path(config::CONFIG_FILE()) +
                           "\n\n关闭设置窗口会隐藏到托盘；退出请使用托盘右键菜单。";
  dialogs_->message("关于 " + name, text, "info", root_);
}

void RadialInputApp::cancel_event_pump() {
  cancel_job(event_pump_job_);
}

void RadialInputApp::exit_app() {
  if (exiting_) return;
  exiting_ = true;
  close();
}

void RadialInputApp::close() {
  settings_->close();
  cancel_right_hold_job();
  right_hold_pending_ = false;
  right_hold_active_ = false;
  cancel_job(event_pump_job_);
  cancel_job(start_notice_job_);
  stop_event_wake();
  if (overlay_) {
    overlay_->cancel_warm_up();
    overlay_->hide();
  }
  // No trigger is taken any more: meanwhile the buttons and keys go to the windows. The keyboard
  // listener stays for the keys held until the chosen text is out.
  if (hotkey_listener_) hotkey_listener_->stop();
  if (mouse_listener_) mouse_listener_->stop();
  // A choice already made still reaches its window, and the user's clipboard comes back after
  // it; the rest of the end waits for that (the Tk loop goes on meanwhile).
  insertion_->finish([this](const std::vector<std::string>& given_up) { finish_close(given_up); });
}

void RadialInputApp::finish_close(const std::vector<std::string>& given_up) {
  insertion_->close();  // before the root goes: the user's clipboard is not lost at exit
  stop_hook_listeners();
  insertion_->key_hold()->release();  // keys held at the end still reach their window
  if (tray_) tray_->remove();
  if (single_instance_) {
    single_instance_->close();
    single_instance_.reset();
  }
  if (!given_up.empty()) {
    std::string texts;
    for (const std::string& text : given_up) texts += (texts.empty() ? "" : "、") + text;
    try {
      dialogs_->message(std::string(config::APP_DISPLAY_NAME), "退出前未能输入：" + texts, "warning", root_);
    } catch (...) {
      // The end goes on whatever the box does.
    }
  }
  interp_->try_call({"destroy", root_});
}
