// Windows, focus and the foreground: forwarded to user32.
#include "platform/win32/native.h"

namespace win {

// Forwards window, focus and window-procedure calls to the system, turning handles into native
// ones on the way in and back into ours on the way out. Nothing is stored or checked here, so
// results and the last error are the system's own. GUITHREADINFO is filled in place through a
// cast: its layout must match the native one, and the caller sets its size field first.
BOOL IsWindow(HWND hwnd) {
  return ::IsWindow(native::hwnd(hwnd));
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  ::DWORD pid = 0;
  const ::DWORD thread = ::GetWindowThreadProcessId(native::hwnd(hwnd), &pid);
  // The id goes through a local that starts at 0, so the caller may pass null and reads 0, not a
  // stale value, when the call writes nothing.
  if (process_id != nullptr) *process_id = pid;
  return thread;
}

HWND GetForegroundWindow() {
  return native::ours(::GetForegroundWindow());
}
BOOL SetForegroundWindow(HWND hwnd) {
  return ::SetForegroundWindow(native::hwnd(hwnd));
}
BOOL BringWindowToTop(HWND hwnd) {
  return ::BringWindowToTop(native::hwnd(hwnd));
}
HWND SetActiveWindow(HWND hwnd) {
  return native::ours(::SetActiveWindow(native::hwnd(hwnd)));
}
HWND SetFocus(HWND hwnd) {
  return native::ours(::SetFocus(native::hwnd(hwnd)));
}

BOOL GetGUIThreadInfo(DWORD thread_id, GUITHREADINFO* info) {
  return ::GetGUIThreadInfo(thread_id, reinterpret_cast<::GUITHREADINFO*>(info));
}

BOOL AttachThreadInput(DWORD attach, DWORD attach_to, BOOL do_attach) {
  return ::AttachThreadInput(attach, attach_to, do_attach);
}

BOOL IsIconic(HWND hwnd) {
  return ::IsIconic(native::hwnd(hwnd));
}
BOOL ShowWindow(HWND hwnd, int command) {
  return ::ShowWindow(native::hwnd(hwnd), command);
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  return ::GetWindowLongPtrW(native::hwnd(hwnd), index);
}
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  return ::SetWindowLongPtrW(native::hwnd(hwnd), index, value);
}
LONG_PTR GetWindowLongW(HWND hwnd, int index) {
  return ::GetWindowLongW(native::hwnd(hwnd), index);
}
LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value) {
  // Only the low 32 bits of value are passed on; the old value comes back widened with its sign.
  return ::SetWindowLongW(native::hwnd(hwnd), index, static_cast<::LONG>(value));
}

// The integer is turned back into a procedure but still called through the system, because it may
// be a special handle rather than a plain function address.
LPARAM CallWindowProcW(LONG_PTR previous, HWND hwnd, UINT message, WPARAM w_param, LPARAM l_param) {
  return ::CallWindowProcW(reinterpret_cast<::WNDPROC>(previous), native::hwnd(hwnd), message, w_param,
                           l_param);
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  return ::RegisterWindowMessageW(native::wide(name));
}

HWND GetConsoleWindow() {
  return native::ours(::GetConsoleWindow());
}

}  // namespace win
