// The Windows functions the program calls, under the types it calls them with. Everything above
// the platform layer calls only these declarations; src/platform/win32/ forwards them to Windows
// and src/platform/sim/ answers them from a simulated desktop.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi_constants.h"
#include "platform/winapi_types.h"

namespace win {

// --- user32: hooks and message queues -------------------------------------------------------
// Departs from the header: the procedure is typed (both low-level hook types share one signature).
// Null on failure; GetLastError gives the reason.
HHOOK SetWindowsHookExW(int hook_kind, HOOKPROC procedure, HINSTANCE module, DWORD thread_id);
LPARAM CallNextHookEx(HHOOK hook, int code, WPARAM w_param, LPARAM l_param);
BOOL UnhookWindowsHookEx(HHOOK hook);
// 0 for WM_QUIT, -1 on failure. Low-level hook procedures of this thread run inside the wait.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max);
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM w_param, LPARAM l_param);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM w_param, LPARAM l_param);

// --- user32: input -------------------------------------------------------------------------------
// Returns how many events were inserted into the input stream.
UINT SendInput(UINT count, INPUT* inputs, int input_size);
// Negative (bit 0x8000) while the key is down.
short GetAsyncKeyState(int vk);
// Low byte: virtual key; high byte: shift state (1 Shift, 2 Ctrl, 4 Alt); -1 when no key types it.
short VkKeyScanW(WCHAR ch);

// --- user32: screen ----------------------------------------------------------------------------
BOOL GetCursorPos(POINT* point);
int GetSystemMetrics(int index);
HANDLE MonitorFromPoint(POINT point, DWORD flags);
BOOL GetMonitorInfoW(HANDLE monitor, MONITORINFO* info);

// --- user32: windows and focus ---------------------------------------------------------------
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
BOOL BringWindowToTop(HWND hwnd);
HWND SetActiveWindow(HWND hwnd);
HWND SetFocus(HWND hwnd);
BOOL GetGUIThreadInfo(DWORD thread_id, GUITHREADINFO* info);
// The owning thread's id; 0 for a handle that is no window.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);
BOOL AttachThreadInput(DWORD attach, DWORD attach_to, BOOL do_attach);
BOOL IsWindow(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);
// Both pairs take and give pointer-sized values; the 32-bit pair is the fallback for a user32
// without the pointer-sized one (library_exports tells which exists).
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongW(HWND hwnd, int index);
LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value);
// previous: the integer the window-long call returned when the procedure was replaced.
LPARAM CallWindowProcW(LONG_PTR previous, HWND hwnd, UINT message, WPARAM w_param, LPARAM l_param);
UINT RegisterWindowMessageW(LPCWSTR name);

// --- user32: icons and menus -------------------------------------------------------------------
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR file, UINT type, int width, int height, UINT flags);
// name carries a resource number such as IDI_APPLICATION as a pointer value.
HICON LoadIconW(HINSTANCE instance, const void* name);
HMENU CreatePopupMenu();
BOOL AppendMenuW(HMENU menu, UINT flags, ULONG_PTR id, LPCWSTR text);
// Departs from the header: read as the chosen command identifier (with TPM_RETURNCMD), 0 for none.
UINT TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const void* rect);
BOOL DestroyMenu(HMENU menu);

// --- user32: DPI awareness ------------------------------------------------------------------
// context: a DPI_AWARENESS_CONTEXT_* value as a handle. Missing before Windows 10 1703.
BOOL SetProcessDpiAwarenessContext(HANDLE context);
BOOL SetProcessDPIAware();

// --- kernel32 ---------------------------------------------------------------------------------
HANDLE CreateMutexW(void* security, BOOL initial_owner, LPCWSTR name);
HANDLE CreateEventW(void* security, BOOL manual_reset, BOOL initial_state, LPCWSTR name);
BOOL SetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms);
BOOL ReleaseMutex(HANDLE mutex);
BOOL CloseHandle(HANDLE handle);
DWORD GetLastError();
HWND GetConsoleWindow();
DWORD GetCurrentThreadId();
BOOL SetDllDirectoryW(LPCWSTR path);
// module null: the running executable. Returns the length copied, size when truncated.
DWORD GetModuleFileNameW(HINSTANCE module, WCHAR* buffer, DWORD size);
UINT GetSystemDirectoryW(WCHAR* buffer, UINT size);
// Gives the free pages of the heap back to the system. Fonts realised and dropped on the way to
// idle (a realised CJK font holds about a megabyte) leave holes that would stay resident.
void release_free_heap();

// --- kernel32 and shell32: the process's console, command line and named objects -------------
// How many processes share this process's console (this one included), with up to count ids
// written; 0 on failure or without a console.
DWORD GetConsoleProcessList(DWORD* process_ids, DWORD count);
// A message for whoever started the program (a second start, a failed start): to the standard
// error stream where it is a file or a pipe (as UTF-8), else to the console of the process that
// started this one, attached to once, in UTF-16 so that a Chinese text reads as it should. False
// where there is neither (started from Explorer).
bool write_console_text(std::string_view utf8);
LPCWSTR GetCommandLineW();
// The words of a command line as the C runtime splits them; the array is freed with LocalFree.
// Null on failure.
WCHAR** CommandLineToArgvW(LPCWSTR command_line, int* count);
HANDLE LocalFree(HANDLE memory);
// Security for the named objects of one user's logon: the user alone may use them (full access),
// and their label is medium integrity, so that an elevated creator's objects can still be opened
// and signalled by the same user's unelevated processes. attributes() is what CreateMutexW and
// CreateEventW take, null (the process's default) when the descriptor could not be built.
class SameUserSecurity {
 public:
  SameUserSecurity();
  SameUserSecurity(const SameUserSecurity&) = delete;
  SameUserSecurity& operator=(const SameUserSecurity&) = delete;
  ~SameUserSecurity();
  void* attributes() const { return attributes_; }
  DWORD error() const { return error_; }  // why the descriptor could not be built
  // The access list and label as built, in the descriptor language below; empty without one.
  std::string description() const;

 private:
  void* attributes_ = nullptr;
  void* descriptor_ = nullptr;
  DWORD error_ = 0;
};
// The object's integrity label and access list in the system's descriptor language (for example
// "D:P(A;;GA;;;S-1-5-21-...)S:(ML;;NW;;;ME)"); empty when they cannot be read.
std::string object_security_text(HANDLE object);

// --- shell32 ----------------------------------------------------------------------------------
// Departs from the header only in the record's declared type: always the full-size record.
BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATA* data);
BOOL IsUserAnAdmin();
// Read as an integer: above 32 means success.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int show);
// Missing before Windows 7.
HRESULT SetCurrentProcessExplicitAppUserModelID(LPCWSTR id);

// --- presence of optional functions -------------------------------------------------------------
enum class Library { user32, kernel32, shell32 };
// Whether the library exports the function (for the few the program looks up before calling).
bool library_exports(Library library, const char* function);

// --- child processes ----------------------------------------------------------------------------
struct ChildProcessResult {
  DWORD exit_code = 0;
  bool timed_out = false;  // the child was ended after the time-out; exit_code is then meaningless
  std::string output;      // standard output, UTF-8 with undecodable bytes replaced
  std::string errors;      // standard error, the same
};
// Runs program with arguments (joined into one command line by the Windows quoting rules), with
// the program's working folder, environment, console and standard input; captures output and
// error; ends the child once timeout has passed. Throws OsError when the child cannot start.
// On the simulated desktop a stand-in chosen by the test answers instead.
ChildProcessResult run_child_process(const std::string& program, const std::vector<std::string>& arguments,
                                     std::chrono::milliseconds timeout);

// --- the process environment (UTF-8 names and values) ----------------------------------------
// Names compare without regard to letter case, as Windows does. Nothing when the name is not set.
std::optional<std::string> get_environment_variable(std::string_view name);
// Sets (or, with no value, removes) a variable for this process and the libraries it loads.
bool set_environment_variable(std::string_view name, std::optional<std::string_view> value);

// --- files the program writes ------------------------------------------------------------------
// Why a file operation failed, in the few kinds the user is told about.
enum class FileFailure { other, read_only, access_denied, disk_full, not_found, is_directory };
struct NewFileResult {
  bool ok = false;
  bool already_exists = false;  // the name was taken; nothing was touched
  const char* call = "";        // the failing step
  DWORD error = 0;              // its system error code
  FileFailure kind = FileFailure::other;
  std::string message;  // the system's text for it
};
using FileResult = NewFileResult;
// Creates path exclusively, writes bytes, forces them to the disk and closes the file. A failure
// after the creation removes the file again, so no half-written file is left behind.
NewFileResult write_new_file_flushed(const std::filesystem::path& path, std::string_view bytes);
// Renames from to to, both in one folder, and makes the rename itself durable (Linux: the folder
// is synced after the rename; Windows: MoveFileExW with MOVEFILE_WRITE_THROUGH). With replace an
// existing to is replaced in the same step; without it an existing to makes the move fail with
// already_exists and nothing changes.
FileResult move_file_durably(const std::filesystem::path& from, const std::filesystem::path& to,
                             bool replace);

// --- processes by id and start time ------------------------------------------------------------
// A process id with its start time tells a live process from a later one that got the same id.
struct ProcessStamp {
  std::uint64_t id = 0;
  std::uint64_t start = 0;  // in the system's own unit (Linux: clock ticks since boot; Windows: FILETIME)
};
ProcessStamp current_process_stamp();
// False only when no process with this id and start time runs; true when that cannot be told.
bool process_is_running(const ProcessStamp& process);

// --- user32: the clipboard ----------------------------------------------------------------------
// Advances with every change of the clipboard's content, by any application.
DWORD GetClipboardSequenceNumber();
// What the clipboard holds, read in one opening of it.
enum class ClipboardKind {
  unreadable,  // another application holds it open, or its text could not be read
  empty,       // no format at all
  text,        // plain text only (the text formats and their locale)
  other,       // anything else as well: an image, files, rich text, a private format
};
struct ClipboardReading {
  ClipboardKind kind = ClipboardKind::unreadable;
  std::string text;  // for ClipboardKind::text
};
ClipboardReading read_clipboard();
// Replaces the clipboard's content with the text alone, owned by the window (one of the calling
// thread's). False when the clipboard could not be opened or set.
bool set_clipboard_text(HWND owner, std::string_view text);
// Puts the text on the clipboard for a paste, rendered only when an application first reads it
// (delayed rendering): a window of the backend's own, made on the calling thread, answers that
// read, so the thread's loop must go on handling its messages. False when the clipboard could
// not be opened or set.
bool offer_clipboard_text(std::string_view text);
struct ClipboardOffer {
  bool read = false;   // an application has read the last offered text
  DWORD sequence = 0;  // the clipboard's sequence number while it holds that text
};
ClipboardOffer clipboard_offer();
// The offered text, if still on the clipboard, is handed over in full, so that it stays there
// without the window that would render it (at the program's end).
void complete_clipboard_offer();

// --- UTF-16 at the boundary -----------------------------------------------------------------------
// Invalid UTF-8 and unpaired surrogates become U+FFFD.
std::u16string to_utf16(std::string_view utf8);
std::string from_utf16(std::u16string_view utf16);
// A null-terminated array: the text up to its first 0.
std::string from_utf16(const WCHAR* text);

}  // namespace win
