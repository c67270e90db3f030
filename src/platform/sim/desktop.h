// The control side of the simulated desktop, for tests only: no product file includes this.
// A test creates a Desktop in its fixture; while it lives, every win:: call of the product
// reaches it. Without one, the calls reach a default desktop of the process (which also runs
// REVIVOV_SIM_SCRIPT and writes REVIVOV_SIM_LOG, see docs/simulated-desktop.md).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi.h"

namespace sim {

namespace detail {
struct Core;
struct ScriptRun;
}  // namespace detail

enum class Button { left, right, middle, x1, x2 };
enum class TrayClick { left, right, double_left };

struct Monitor {
  win::RECT area;
  win::RECT work;
};

struct DesktopOptions {
  // Named mutexes and events live in a fresh folder that only this desktop and the child
  // processes it starts share (REVIVOV_SIM_NAMESPACE is set for them); off: the user's folder.
  bool private_namespace = true;
  // Also write the transcript as JSON Lines to this file.
  std::filesystem::path log_path;
};

// The transcript and the SendInput calls keep this many of their latest entries.
inline constexpr std::size_t kKeptRecords = 4096;

struct ShellRequest {
  std::string verb;
  std::string file;
  std::string params;
  std::string dir;
  int show = 0;
  std::int64_t result = 0;
};

struct TrayIconState {
  win::HWND hwnd = nullptr;
  win::UINT id = 0;
  win::UINT flags = 0;
  win::UINT callback_message = 0;
  win::HICON icon = nullptr;
  std::string tip;
  win::UINT version = 0;
  win::DWORD cb_size = 0;
};

struct MenuEntry {
  win::UINT flags = 0;
  win::ULONG_PTR id = 0;
  std::string text;  // empty for a separator
};

struct MenuShown {
  std::vector<MenuEntry> entries;
  std::string chosen;  // empty when dismissed
  win::UINT result = 0;
  win::POINT at{};
};

struct ChildCall {
  std::string program;
  std::vector<std::string> arguments;
  std::chrono::milliseconds timeout{0};
};

// What the stand-in of a child process does. hang: it never ends, so the runner ends it at its
// time-out. not_found: the program cannot be started.
struct ChildOutcome {
  win::DWORD exit_code = 0;
  std::string output;
  std::string errors;
  bool hang = false;
  bool not_found = false;
};

// One recorded platform call, its arguments as integers (handles by value).
struct Call {
  std::string name;
  std::vector<std::int64_t> args;
  std::int64_t result = 0;
};

class Desktop {
 public:
  // One primary monitor of 1920x1080 with the work area 1920x1040, the cursor at (960, 540).
  explicit Desktop(DesktopOptions options = {});
  // A view of a desktop that already exists (the scripted session drives the default one so).
  explicit Desktop(std::shared_ptr<detail::Core> core);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // --- screen ---
  void set_monitors(std::vector<Monitor> monitors);  // the first one is the primary
  void set_cursor(int x, int y);                     // moves the cursor without an input event
  win::POINT cursor() const;
  void fail_monitor_info(bool fail);  // GetMonitorInfoW fails
  void fail_cursor_pos(bool fail);    // GetCursorPos fails

  // --- windows ---
  struct WindowSpec {
    std::string name;
    std::string title;
    bool focused_child = true;  // an edit control inside that takes the focus
    bool iconic = false;
    win::LONG_PTR ex_style = 0;
    // A busy window (or a remote session): it reads the clipboard for a Ctrl+V this long after
    // the keys arrive, and handles what reaches it meanwhile only after that, in order.
    std::chrono::milliseconds paste_delay{0};
  };
  // A target window of another application, on a thread of its own; not yet in front.
  win::HWND create_window(const WindowSpec& spec);
  win::HWND create_window(const std::string& name, const std::string& title = {});
  // The user brings the window to the front (no foreground lock applies).
  void activate(win::HWND hwnd);
  void destroy_window(win::HWND hwnd);
  void set_iconic(win::HWND hwnd, bool iconic);
  bool is_iconic(win::HWND hwnd) const;
  bool is_visible(win::HWND hwnd) const;
  win::LONG_PTR ex_style(win::HWND hwnd) const;
  win::HWND focused_child(win::HWND hwnd) const;
  win::DWORD thread_of(win::HWND hwnd) const;
  win::HWND foreground() const;
  win::HWND focus_of_thread(win::DWORD thread) const;
  win::HWND console_window() const;
  void set_console_window(bool present);
  // How many processes GetConsoleProcessList reports (1: this one alone; 2: started from a prompt).
  void set_console_processes(win::DWORD count);
  bool attached(win::DWORD thread, win::DWORD to) const;
  void refuse_foreground(bool refuse);                 // SetForegroundWindow fails
  void refuse_attach(win::DWORD thread, bool refuse);  // AttachThreadInput to or from it fails

  // What a target window received: typed and pasted text (Enter as "\n", Tab as "\t"), and the
  // keys pressed with Ctrl, Alt or Win held, as combinations such as "ctrl+v".
  std::string received_text(win::HWND hwnd) const;
  std::vector<std::string> received_combos(win::HWND hwnd) const;
  void set_paste_delay(win::HWND hwnd, std::chrono::milliseconds delay);
  // A late window has input that it has not handled yet.
  bool handling_late_input(win::HWND hwnd) const;

  // --- physical input: queued, then it travels the hook chains like real input ---
  void key_down(int vk);
  void key_up(int vk);
  // The key goes down and is held while the keyboard repeats its key-down `repeats` times, then
  // comes up. The events go in at once, stamped as a keyboard with Windows' default settings makes
  // them: the first repeat KEY_REPEAT_DELAY_MS after the press, then one every
  // KEY_REPEAT_INTERVAL_MS, the key-up one interval after the last. Later input is stamped after it.
  static constexpr win::DWORD KEY_REPEAT_DELAY_MS = 500;
  static constexpr win::DWORD KEY_REPEAT_INTERVAL_MS = 33;
  void hold_key(int vk, int repeats);
  // Presses the modifiers in order, then the key, and releases them in reverse: "ctrl+alt+space".
  // Names: ctrl/alt/shift/win (the left keys), lctrl rctrl lalt ralt lshift rshift lwin rwin,
  // the key names of the key-name table and single characters.
  void press(const std::string& combo);
  void move_mouse(int x, int y);
  void button_down(Button button);
  void button_up(Button button);
  void click(Button button);
  void wheel(int delta);
  // Waits until every queued event has passed the hooks and reached its window. Call it from a
  // thread that runs no hook. False when that did not happen within a generous bound.
  bool settle();
  bool key_is_down(int vk) const;
  // SendInput accepts at most this many events of each call from now on; nullopt: all of them.
  void limit_send_input(std::optional<win::UINT> max_accepted);
  // The latest kKeptRecords calls, oldest first.
  std::vector<std::vector<win::INPUT>> send_input_calls() const;
  // SetWindowsHookExW fails with this error code from now on; nullopt: hooks install again.
  void refuse_hooks(std::optional<win::DWORD> error_code);
  // The next GetMessageW of that thread returns -1.
  void fail_next_get_message(win::DWORD thread);
  std::size_t hook_count(int kind) const;

  // --- clipboard, shared with the program; Ctrl+V in a target window pastes its text ---
  // Another application copies: the text alone (none: it empties the clipboard), or content
  // with formats other than plain text ("image", "files", "rich text"), with or without text.
  // Either replaces the whole content and advances win::GetClipboardSequenceNumber.
  void set_clipboard_text(std::optional<std::string> text);
  void set_clipboard_content(std::optional<std::string> text, std::vector<std::string> other_formats);
  std::optional<std::string> clipboard_text() const;
  std::vector<std::string> clipboard_formats() const;
  // Another application holds the clipboard open: the program can neither read nor set it.
  void set_clipboard_busy(bool busy);
  // The same for span only: from `after` on, or from the program's next opening of the clipboard
  // (its read or set) on, as a clipboard manager that reads every change does.
  void hold_clipboard_open(std::chrono::milliseconds span, std::chrono::milliseconds after = {});
  void hold_clipboard_open_at_next_use(std::chrono::milliseconds span);
  // Another application copied a text too large for the program to take in: the program's read
  // runs out of memory (std::bad_alloc), as the real backend's copy of it would.
  void set_clipboard_too_large(bool too_large);
  // A text the program offers (win::offer_clipboard_text) is read, and so rendered, by the first
  // Ctrl+V of a target window; the transcript's clipboard_read records it.

  // --- shell, elevation, process ---
  void set_shell_result(std::int64_t result);
  // No program is registered for files with this extension (".md"): opening one fails as Windows
  // does, with SE_ERR_NOASSOC.
  void remove_file_association(const std::string& extension);
  std::vector<ShellRequest> shell_requests() const;
  void set_admin(bool admin);
  void set_elevation_answer(bool accept);  // the prompt of a "runas" request
  void remove_export(win::Library library, const std::string& function);
  void set_module_file_name(const std::string& path);
  std::string app_user_model_id() const;
  // CreateMutexW and CreateEventW of this name fail with the code (for example access denied).
  void fail_kernel_object(const std::string& name, win::DWORD error_code);
  bool dpi_awareness_set() const;
  void set_child_process_stand_in(std::function<ChildOutcome(const ChildCall&)> stand_in);
  std::vector<ChildCall> child_calls() const;

  // --- notification area and popup menus ---
  std::vector<TrayIconState> tray_icons() const;
  void refuse_tray_add(bool refuse);
  // A click on the first icon: its callback messages are posted to its window, whose thread
  // runs them through the window procedure when it next handles events.
  void tray_click(TrayClick click);
  // The next popup menu returns the entry with this text; without a choice it is dismissed.
  void choose_menu_entry(const std::string& text);
  std::vector<MenuShown> menus_shown() const;

  // --- scripted sessions (the language of docs/simulated-desktop.md) ---
  // Runs the script on a thread of its own; throws std::invalid_argument for a bad script.
  void start_script(const std::string& script);
  // Waits until the started script ran its last line; false after a generous bound.
  bool wait_script();

  // --- record ---
  // The latest kKeptRecords entries, oldest first.
  std::vector<nlohmann::ordered_json> transcript() const;
  std::vector<nlohmann::ordered_json> transcript(std::string_view event) const;
  void record_calls(bool on);
  std::vector<Call> calls() const;
  std::vector<Call> calls(std::string_view name) const;
  void clear_calls();
  // Exceptions that escaped a hook or window procedure, hook calls that timed out.
  std::vector<std::string> faults() const;
  const std::filesystem::path& namespace_dir() const;

 private:
  void stop_script();

  std::shared_ptr<detail::Core> core_;
  bool owner_ = true;
  std::filesystem::path namespace_dir_;
  std::unique_ptr<detail::ScriptRun> script_;
};

// For a helper program run with REVIVOV_SIM_SCRIPT: waits until the script ran its last line.
bool wait_for_scripted_session();

}  // namespace sim
