// The process start, the program's main steps, the start-up guard with its error box, and the
// small operations around them: hiding the console, the old log file, elevation and the
// elevated relaunch, DPI awareness and the (switched off) log.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/value.h"

namespace tk {
class Dialogs;
}

namespace app {

inline constexpr std::u16string_view APP_USER_MODEL_ID = u"Orbeck.Revivov";
inline constexpr std::string_view STARTUP_FAILED_TEXT = "软件启动失败。";
inline constexpr std::string_view SIGNAL_REFUSED_TEXT = "Revivov 已在运行，但无法通知它显示设置窗口。";

// Before the module constants: application identity, DLL search order, standard streams bound
// to the null device where missing, TCL_LIBRARY and TK_LIBRARY pointed at the tcl and tk
// folders beside the executable when they are there. Never fails.
void prepare_process();

// The program's main steps; arguments are the command-line words after the program's path.
// Returns normally for every ending with status 0; throws what start-up or the main loop threw.
void run_main(const std::vector<std::string>& arguments);

// The error box: its title and text, shown modally. The default one is a Tk message box that
// needs no window of the program.
using ErrorBox = std::function<void(const std::string& title, const std::string& text)>;
void show_startup_error_box(const std::string& title, const std::string& text);
// The same box through the given dialogs (scripted ones answer it in tests).
void show_startup_error_box_with(tk::Dialogs& dialogs, const std::string& title, const std::string& text);
// The exception's short type name, ": " and its message.
std::string startup_error_detail(const std::exception& error);
// "软件启动失败。", a blank line, then the detail.
std::string startup_error_text(const std::string& detail);
// Runs body; when anything escapes it, shows the error box (its own failure ignored), writes a
// report to the standard error stream and returns 1. Returns 0 when body returns.
int run_with_startup_guard(const std::function<void()>& body, const ErrorBox& box = show_startup_error_box);

// Hides the console window only when this process is its one user: started from a prompt, the
// console is the prompt's.
void hide_own_console_window();
void sanitize_existing_log_file();
bool is_running_as_admin();
// True when an elevated copy was started and this process must end. The copy gets the same
// arguments followed by ADMIN_RELAUNCH_FLAG, and starts in APP_DIR.
bool relaunch_as_admin_if_needed(const Json& config, const std::vector<std::string>& arguments);
void make_dpi_aware();
// Logging is switched off.
void log_event(std::string_view message);

}  // namespace app
