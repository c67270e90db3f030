// Low-level hooks: forwarded to user32.
#include "platform/win32/native.h"

namespace win {

// Windows calls a low-level hook on the thread that installed it, so that thread must keep a
// message loop running or the procedure is not called in time.
HHOOK SetWindowsHookExW(int hook_kind, HOOKPROC procedure, HINSTANCE module, DWORD thread_id) {
  return ::SetWindowsHookExW(hook_kind, reinterpret_cast<::HOOKPROC>(procedure), native::instance(module),
                             thread_id);
}

LPARAM CallNextHookEx(HHOOK hook, int code, WPARAM w_param, LPARAM l_param) {
  return ::CallNextHookEx(static_cast<::HHOOK>(hook), code, w_param, l_param);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  return ::UnhookWindowsHookEx(static_cast<::HHOOK>(hook));
}

}  // namespace win
