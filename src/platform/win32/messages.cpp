// Thread message queues: forwarded to user32.
#include "platform/win32/native.h"

namespace win {

// Hands its arguments to the system function of the same name and returns that result unchanged.
// The leading :: matters, since a bare name would find the wrapper itself. MSG pointers are
// reinterpreted, not copied, so both MSG layouts must match.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  return ::GetMessageW(reinterpret_cast<::MSG*>(msg), native::hwnd(hwnd), filter_min, filter_max);
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  return ::PeekMessageW(reinterpret_cast<::MSG*>(msg), native::hwnd(hwnd), filter_min, filter_max, remove);
}

BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM w_param, LPARAM l_param) {
  return ::PostThreadMessageW(thread_id, message, w_param, l_param);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM w_param, LPARAM l_param) {
  return ::PostMessageW(native::hwnd(hwnd), message, w_param, l_param);
}

DWORD GetCurrentThreadId() {
  return ::GetCurrentThreadId();
}

}  // namespace win
