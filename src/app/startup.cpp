/*
 * Takes the process from its first calls to the main loop and turns a failed start into something
 * the user can see. run_main loads the settings, may hand over to an elevated copy, and then needs
 * the single-instance guard before it builds the application. What escapes from it reaches
 * run_with_startup_guard, which tries the error box, writes to the console and gives status 1. The
 * optional steps swallow their own exceptions, so that a missing system function does not stop the
 * start.
 */
#include "app/startup.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/command_line.h"
#include "app/single_instance.h"
#include "config/config_store.h"
#include "config/constants.h"
#include "config/errors.h"
#include "controller/radial_input_app.h"
#include "platform/winapi.h"
#include "tk/dialogs.h"
#include "tk/interp.h"

namespace app {
namespace {

std::string utf8_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The null device of the system the program runs on ("NUL:" on Windows).
const char* null_device() {
  // The error code form does not throw; a failed check counts as absent and gives "NUL:".
  std::error_code error;
  return std::filesystem::exists("/dev/null", error) ? "/dev/null" : "NUL:";
}

bool stream_is_missing(std::FILE* stream) {
  // A stream without a descriptor gives a negative number here, while a descriptor that is closed
  // underneath makes fstat fail. Both count as missing.
  const int fd = fileno(stream);
  struct stat info {};
  return fd < 0 || fstat(fd, &info) != 0;
}

void set_environment(const std::string& name, const std::string& value) {
  win::set_environment_variable(name, value);
}

void point_tk_at_library_folders() {
  std::filesystem::path dir;
  try {
    dir = config::executable_path().parent_path();
  } catch (...) {
    // Without the executable's folder both variables stay as they were, and Tcl and Tk search for
    // their libraries in their own way.
    return;
  }
  std::error_code error;
  if (std::filesystem::is_directory(dir / "tcl", error))
    set_environment("TCL_LIBRARY", utf8_path(dir / "tcl"));
  if (std::filesystem::is_directory(dir / "tk", error)) set_environment("TK_LIBRARY", utf8_path(dir / "tk"));
}

std::string executable_path_text() {
  // GetModuleFileNameW cuts a path that does not fit and then returns the buffer size. A length
  // equal to the size therefore means another try with twice the room: 260, 520, 1040 and so on. A
  // length of 0 is failure and gives an empty string.
  std::u16string buffer(260, u'\0');
  for (;;) {
    const win::DWORD size = static_cast<win::DWORD>(buffer.size());
    const win::DWORD length = win::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return {};
    if (length < size) return win::from_utf16(std::u16string_view(buffer.data(), length));
    buffer.resize(buffer.size() * 2);
  }
}

const char* type_name_of(const std::exception& error) {
  if (dynamic_cast<const tk::TclError*>(&error) != nullptr) return "TclError";
  return error_type_name(error);
}

}  // namespace

void prepare_process() {
  try {
    if (win::library_exports(win::Library::shell32, "SetCurrentProcessExplicitAppUserModelID"))
      win::SetCurrentProcessExplicitAppUserModelID(APP_USER_MODEL_ID.data());
    win::SetDllDirectoryW(u"");
  } catch (...) {
  }
  // After this, reading a missing input meets the end of the file and writing to a missing output
  // is discarded, instead of either failing.
  if (stream_is_missing(stdin)) (void)std::freopen(null_device(), "r", stdin);
  if (stream_is_missing(stdout)) (void)std::freopen(null_device(), "w", stdout);
  if (stream_is_missing(stderr)) (void)std::freopen(null_device(), "w", stderr);
  point_tk_at_library_folders();
}

void run_main(const std::vector<std::string>& arguments) {
  hide_own_console_window();
  sanitize_existing_log_file();
  config::LoadedConfig loaded = config::load_config_with_notice();
  // This comes before the guard: a mutex held here could make the elevated copy take this process
  // for a running instance and exit.
  if (relaunch_as_admin_if_needed(loaded.config, arguments)) return;
  auto guard = std::make_unique<SingleInstanceGuard>();
  if (!guard->acquire()) {
    // A refused signal would leave the user with nothing happening at all: say so.
    if (!guard->signal_existing()) {
      log_event("second instance could not signal the existing app");
      // The guard's fields tell which call failed. For SetEvent with code 5 the text ends in
      // "（SetEvent 错误 5）", and the exception goes on to the start-up guard's error box.
      throw OsError(std::string(SIGNAL_REFUSED_TEXT) + "（" + guard->signal_call + " 错误 " +
                        std::to_string(guard->signal_error) + "）",
                    guard->signal_call, guard->signal_error);
    }
    // Started from a terminal, the user learns why nothing new opens.
    win::write_console_text(std::string(config::APP_NAME) +
                            " 已在运行：已让它显示设置窗口，本次启动退出。\n");
    log_event("second instance signaled existing app and exited");
    guard->close();
    return;
  }
  // The application takes over the guard, so the mutex is held for as long as the application
  // keeps it.
  RadialInputApp application(std::move(guard), std::move(loaded.notice));
  try {
    application.run();
  } catch (const std::exception& error) {
    log_event(std::string("fatal error: ") + error.what());
    throw;
  }
}

void show_startup_error_box_with(tk::Dialogs& dialogs, const std::string& title, const std::string& text) {
  dialogs.message(title, text, "error", ".");
}

void show_startup_error_box(const std::string& title, const std::string& text) {
  // The box gets an interpreter of its own, because a failed start may have left none to use.
  tk::Interp interp;
  // The box needs a parent, not a visible main window.
  interp.call({"wm", "withdraw", "."});
  tk::Dialogs dialogs(interp);
  show_startup_error_box_with(dialogs, title, text);
}

std::string startup_error_detail(const std::exception& error) {
  return std::string(type_name_of(error)) + ": " + error.what();
}

std::string startup_error_text(const std::string& detail) {
  return std::string(STARTUP_FAILED_TEXT) + "\n\n" + detail;
}

int run_with_startup_guard(const std::function<void()>& body, const ErrorBox& box) {
  // The text is copied out of the exception, which ends with its handler, so that both the box and
  // the console report can use it afterwards.
  std::string detail;
  try {
    body();
    return 0;
  } catch (const std::exception& error) {
    detail = startup_error_detail(error);
  } catch (...) {
    detail = "UnknownError: ";
  }
  try {
    box(std::string(config::APP_DISPLAY_NAME), startup_error_text(detail));
  } catch (...) {
    // The report below still tells what happened.
  }
  win::write_console_text(std::string(config::APP_NAME) + ": " + detail + "\n");
  return 1;
}

void hide_own_console_window() {
  try {
    // A console shared with the prompt that started us is the prompt's window: leave it.
    win::DWORD ids[2] = {};
    // The call returns the number of processes on the console, or 0 on failure, so everything but
    // 1 leaves the window alone. Two slots are enough to tell one process from several.
    if (win::GetConsoleProcessList(ids, 2) != 1) return;
    if (win::HWND console = win::GetConsoleWindow(); console != nullptr)
      win::ShowWindow(console, win::SW_HIDE);
  } catch (...) {
  }
}

void sanitize_existing_log_file() {
  try {
    std::error_code ignored;
    // The old log is deleted whole, not edited. A file that is absent or locked is ignored through
    // the error code.
    std::filesystem::remove(config::LOG_FILE(), ignored);
  } catch (...) {
  }
}

bool is_running_as_admin() {
  try {
    return win::IsUserAnAdmin() != 0;
  } catch (...) {
    return false;
  }
}

bool relaunch_as_admin_if_needed(const Json& config, const std::vector<std::string>& arguments) {
  if (config::is_missing(config::find_member(config, "run_as_admin"))) return false;
  if (is_running_as_admin()) return false;
  // The flag marks a copy that was already started for elevation. If that copy is still not
  // elevated it carries on as it is, which prevents an endless chain of relaunches.
  for (const std::string& argument : arguments)
    if (argument == config::ADMIN_RELAUNCH_FLAG) return false;
  try {
    std::vector<std::string> relaunch_arguments = arguments;
    relaunch_arguments.emplace_back(config::ADMIN_RELAUNCH_FLAG);
    // The three strings are kept in variables because the call receives bare pointers into them.
    const std::u16string file = win::to_utf16(executable_path_text());
    const std::u16string parameters = win::to_utf16(join_windows_command_line(relaunch_arguments));
    const std::u16string directory = win::to_utf16(utf8_path(config::APP_DIR()));
    const win::HINSTANCE result = win::ShellExecuteW(nullptr, u"runas", file.c_str(), parameters.c_str(),
                                                     directory.c_str(), win::SW_SHOW);
    // ShellExecuteW reports success by a value above 32. A declined elevation prompt gives a
    // smaller one, so the result is false and the caller continues without elevation.
    return static_cast<std::int64_t>(win::handle_value(result)) > 32;
  } catch (...) {
    return false;
  }
}

void make_dpi_aware() {
  try {
    // The per-monitor call is looked up first because older Windows versions do not export it. The
    // system-wide call below is reached when it is absent or throws.
    if (win::library_exports(win::Library::user32, "SetProcessDpiAwarenessContext")) {
      win::SetProcessDpiAwarenessContext(
          win::to_handle(static_cast<std::uint64_t>(win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)));
      return;
    }
  } catch (...) {
  }
  try {
    win::SetProcessDPIAware();
  } catch (...) {
  }
}

void log_event(std::string_view) {}

}  // namespace app
