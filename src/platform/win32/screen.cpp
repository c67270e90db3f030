// Monitors, the virtual screen, the cursor and DPI awareness: forwarded to user32.
#include "platform/win32/native.h"

namespace win {

BOOL GetCursorPos(POINT* point) {
  return ::GetCursorPos(reinterpret_cast<::POINT*>(point));
}
int GetSystemMetrics(int index) {
  return ::GetSystemMetrics(index);
}

HANDLE MonitorFromPoint(POINT point, DWORD flags) {
  return ::MonitorFromPoint(::POINT{point.x, point.y}, flags);
}

BOOL GetMonitorInfoW(HANDLE monitor, MONITORINFO* info) {
  return ::GetMonitorInfoW(static_cast<::HMONITOR>(monitor), reinterpret_cast<::MONITORINFO*>(info));
}

// Missing before Windows 10 1703: then it fails as a missing function would.
BOOL SetProcessDpiAwarenessContext(HANDLE context) {
  using Function = ::BOOL(WINAPI*)(::HANDLE);
  static const auto function =
      native::optional_function<Function>(L"user32.dll", "SetProcessDpiAwarenessContext");
  if (function == nullptr) {
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  return function(context);
}

BOOL SetProcessDPIAware() {
  return ::SetProcessDPIAware();
}

}  // namespace win
