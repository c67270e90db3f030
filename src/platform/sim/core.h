// The simulated desktop's model, shared by the files of the simulated backend. Everything here
// is guarded by Core::mutex unless it says otherwise.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/desktop.h"
#include "platform/winapi.h"

namespace sim::detail {

// Appends to a record that keeps its latest kKeptRecords entries, so that a long run in one
// process does not grow with the desktop's bookkeeping.
template <typename T>
void keep_latest(std::deque<T>& record, T entry) {
  record.push_back(std::move(entry));
  if (record.size() > kKeptRecords) record.pop_front();
}

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

struct Window {
  win::HWND hwnd = nullptr;
  std::string name;
  std::string title;
  win::DWORD thread = 0;
  win::HWND parent = nullptr;       // set for a child control
  win::HWND focus_child = nullptr;  // the control that gets the focus when the window is activated
  bool program = false;             // a window of this process (a Tk window), adopted on first use
  bool visible = true;
  bool iconic = false;
  win::LONG_PTR ex_style = 0;
  win::LONG_PTR wndproc = 0;
  win::LONG_PTR user_data = 0;
  // What a target window received.
  std::string text;
  std::vector<std::string> combos;
  char16_t pending_high_surrogate = 0;
  // A busy window handles a paste this long after its Ctrl+V arrives, and what reaches it
  // meanwhile only after that, in order.
  std::chrono::milliseconds paste_delay{0};
  struct Late {
    Clock::time_point due;
    bool paste = false;
    std::string text;  // typed text, when not a paste
  };
  std::deque<Late> late;
};

// A call of a low-level hook procedure, run by the installing thread inside its message wait.
struct HookCall {
  win::HOOKPROC procedure = nullptr;
  win::WPARAM message = 0;
  win::KBDLLHOOKSTRUCT key{};
  win::MSLLHOOKSTRUCT mouse{};
  bool is_key = true;
  bool done = false;
  win::LPARAM result = 0;
};

struct ThreadRec {
  win::DWORD id = 0;
  bool simulated = false;  // a thread of another application: no real thread behind it
  std::deque<win::MSG> queue;
  std::deque<std::shared_ptr<HookCall>> hook_calls;
  std::unique_ptr<std::condition_variable> wake = std::make_unique<std::condition_variable>();
  void* tcl_thread = nullptr;  // set for a thread that owns Tk windows: woken through Tcl's notifier
  bool tcl_event_pending = false;
  win::HWND active = nullptr;
  win::HWND focus = nullptr;
  bool fail_next_get_message = false;
  // The thread took a message from its queue and has not come back to wait for the next one.
  bool handling = false;
};

struct Hook {
  win::HHOOK handle = nullptr;
  int kind = 0;
  win::HOOKPROC procedure = nullptr;
  win::DWORD thread = 0;
};

// One event on its way through the hook chains.
struct InputEvent {
  bool injected = false;
  bool is_key = true;
  // Keyboard.
  win::DWORD vk = 0;
  win::DWORD scan = 0;
  win::DWORD key_flags = 0;  // LLKHF_*
  bool down = true;
  char16_t unicode = 0;  // VK_PACKET events
  // Mouse.
  win::UINT mouse_message = 0;
  win::POINT point{};
  win::DWORD mouse_data = 0;
  std::string button;  // "left", "right", "middle", "x1", "x2" or empty
  int wheel = 0;
  win::ULONG_PTR extra = 0;
  // The event's time stamp (milliseconds of the desktop's input clock), given when it is queued
  // unless `timed` says it came with one.
  win::DWORD time = 0;
  bool timed = false;
};

struct TrayIcon {
  TrayIconState state;
};

struct Menu {
  std::vector<MenuEntry> entries;
};

// A script of the session language, running on a thread of its own (script.cpp).
struct ScriptLine {
  int number = 0;
  std::string command;
  std::vector<std::string> words;  // after the command
  std::string rest;                // the text after the command, as written
};

struct ScriptRun {
  std::vector<ScriptLine> lines;
  std::unique_ptr<Desktop> desktop;  // a view of the driven desktop
  std::thread thread;
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  bool cancel = false;

  void run();
  void execute(const ScriptLine& line, std::map<std::string, win::HWND>& windows,
               std::vector<Monitor>& monitors);
};

struct Core : std::enable_shared_from_this<Core> {
  explicit Core(DesktopOptions options);
  ~Core();
  // Stops the input road and wakes every waiting thread; the model stays readable.
  void shut_down();

  // Recorded observation: "t" is put first, then the members of event.
  void note(Json event);
  void note_call(const char* name, std::vector<std::int64_t> args, std::int64_t result);
  void fault(const std::string& what);
  std::int64_t elapsed_ms() const;

  // Windows (windows.cpp). find_window adopts an unknown handle of the X11 range as a window of
  // the calling thread.
  Window* find_window(win::HWND hwnd, bool adopt = true);
  ThreadRec& thread_rec(win::DWORD id);
  ThreadRec* existing_thread(win::DWORD id);
  win::DWORD new_simulated_thread();
  win::HWND new_window_handle();
  void set_foreground_locked(win::HWND hwnd);
  win::HWND top_level(win::HWND hwnd);
  bool attached(win::DWORD a, win::DWORD b) const;
  void wake_thread(ThreadRec& rec);
  // Posts to the window's thread, as PostMessageW does.
  bool post(win::HWND hwnd, win::UINT message, win::WPARAM w_param, win::LPARAM l_param);
  void thread_ended(win::DWORD id);

  // Input road (hooks.cpp, input.cpp).
  void enqueue_input(InputEvent event);
  void input_loop();
  // To the foreground window's focused control; a paste reads the clipboard under the lock.
  void deliver_key(const InputEvent& event, std::unique_lock<std::mutex>& lock);
  void apply_key_state(const InputEvent& event);
  void append_received(Window& window, const std::string& text);
  // Clipboard (clipboard.cpp): every copy replaces the whole content and advances the sequence.
  void copy_to_clipboard(std::optional<std::string> text, std::vector<std::string> other_formats,
                         const char* by);
  // Another application holds the clipboard open now (a hold "at the next use" starts here).
  bool clipboard_held_open();
  // A target window reads the clipboard's text for a paste; nullopt when it holds none.
  std::optional<std::string> read_for_paste(const Window& reader);
  // Target windows that handle their input late (target_windows.cpp).
  void late_loop();
  void hand_over_late(Window& window, Window::Late item);
  // Physical events (keys.cpp knows the scan codes).
  InputEvent physical_key(int vk, bool down);
  InputEvent mouse_event(win::UINT message, const std::string& button, win::DWORD data, bool injected,
                         win::ULONG_PTR extra);

  mutable std::mutex mutex;
  DesktopOptions options;
  Clock::time_point start;

  // Screen.
  std::vector<Monitor> monitors;
  win::POINT cursor{};
  bool monitor_info_fails = false;
  bool cursor_pos_fails = false;

  // Windows and threads.
  std::map<std::uint64_t, Window> windows;
  std::set<std::uint64_t> destroyed;
  std::map<win::DWORD, ThreadRec> threads;
  std::set<std::pair<win::DWORD, win::DWORD>> attachments;  // (attach, attach_to)
  std::set<win::DWORD> refused_attach;
  std::uint64_t next_window = 0x10000;
  win::DWORD next_simulated_thread = 0x40000000;
  win::HWND foreground = nullptr;
  bool foreground_refused = false;
  bool foreground_granted = false;  // a click on a tray icon lets its owner take the foreground once
  win::HWND console = nullptr;
  win::DWORD console_processes = 1;  // processes sharing the console, this one included
  std::map<std::u16string, win::UINT> registered_messages;

  // Keyboard and hooks.
  std::array<bool, 256> keys{};
  win::DWORD last_input_time = 0;  // the input clock never goes back
  std::vector<Hook> hooks;         // in installation order
  std::uint64_t next_hook = 0x30000;
  std::optional<win::DWORD> hook_refusal;
  std::deque<InputEvent> input_queue;
  bool input_busy = false;
  bool stopping = false;
  std::condition_variable input_wake;
  std::condition_variable input_idle;
  std::condition_variable hook_done;
  std::optional<win::UINT> send_input_limit;
  std::deque<std::vector<win::INPUT>> send_input_calls;  // the latest kKeptRecords
  std::thread input_thread;

  // Clipboard: plain text and the names of other formats (an image, files, rich text).
  std::optional<std::string> clipboard_text;
  std::vector<std::string> clipboard_formats;
  win::DWORD clipboard_sequence = 1;
  bool clipboard_busy = false;                                      // another application holds it open
  Clock::time_point clipboard_open_from{}, clipboard_open_until{};  // held open in this span too
  std::optional<std::chrono::milliseconds> clipboard_open_at_next_use;
  bool clipboard_too_large = false;  // the program's copy of its text runs out of memory
  bool clipboard_offered = false;    // the program's text is rendered at its first read
  win::ClipboardOffer clipboard_offer;

  // Late target windows' input waits for this thread.
  std::condition_variable late_wake;
  std::thread late_thread;

  // Shell and process.
  std::int64_t shell_result = 42;
  std::set<std::string> unassociated_extensions;  // lower case, with the dot
  std::vector<ShellRequest> shell_requests;
  bool admin = false;
  bool elevation_accepted = true;
  std::set<std::string> missing_exports;
  std::optional<std::string> module_file_name;
  bool dpi_awareness_set = false;
  std::string app_user_model_id;
  std::map<std::string, win::DWORD> kernel_object_failures;  // by object name
  std::function<ChildOutcome(const ChildCall&)> child_stand_in;
  std::vector<ChildCall> child_calls;

  // Notification area and menus.
  std::vector<TrayIcon> tray;
  bool tray_add_refused = false;
  std::map<std::uint64_t, Menu> menus;
  std::uint64_t next_menu = 0x20000;
  std::deque<std::string> menu_choices;
  std::vector<MenuShown> menus_shown;

  // Record.
  std::deque<Json> transcript;   // the latest kKeptRecords
  bool keep_transcript = false;  // a test's desktop keeps it in memory; the default only writes the log
  std::ofstream log;
  bool log_closed = false;  // the exit line is written: nothing follows it
  bool recording_calls = false;
  std::vector<Call> calls;
  std::vector<std::string> faults;
};

// The desktop the product's calls reach: the one a test created, else the process's default.
std::shared_ptr<Core> current();
// The calling thread's simulated id; also registers the thread for its clean-up at exit.
win::DWORD this_thread_id();
// Takes the calling thread's queue and hooks off core when the thread ends.
void register_thread_with(const std::shared_ptr<Core>& core);
// Runs the window messages and hook calls queued for the calling thread (a Tk thread).
void dispatch_thread_messages();
// Runs one hook call on the calling thread, which installed the hook, and reports its result.
void run_hook_call(Core& core, const std::shared_ptr<HookCall>& call);
// The calling thread is inside a low-level hook procedure.
bool inside_hook_procedure();
void set_last_error(win::DWORD code);

// Keys (keys.cpp, input.cpp).
win::DWORD side_specific(win::DWORD vk);
std::optional<int> vk_from_name(const std::string& name);
std::string vk_name(int vk);
win::DWORD scan_code(int vk, bool* extended);
// The character a key types on the US layout with Shift up or down; 0 for none.
char16_t typed_char(int vk, bool shift);
short us_vk_scan(char16_t ch);

// The rectangle around every monitor.
win::RECT virtual_screen(const std::vector<Monitor>& monitors);

// Notes that are not tied to the current desktop.
std::string hwnd_text(win::HWND hwnd);
// The lower-case extension of a path of either slash, with its dot; "" when it has none.
std::string extension_of(const std::string& file);

}  // namespace sim::detail
