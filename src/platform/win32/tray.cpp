// The notification area, popup menus and icons: forwarded to shell32 and user32.
#include "platform/win32/native.h"

namespace win {

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATA* data) {
  return ::Shell_NotifyIconW(message, reinterpret_cast<::NOTIFYICONDATAW*>(data));
}

HMENU CreatePopupMenu() {
  return reinterpret_cast<HMENU>(::CreatePopupMenu());
}

BOOL AppendMenuW(HMENU menu, UINT flags, ULONG_PTR id, LPCWSTR text) {
  return ::AppendMenuW(native::menu(menu), flags, id, native::wide(text));
}

// With TPM_RETURNCMD the BOOL result carries the chosen command identifier.
UINT TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const void* rect) {
  return static_cast<UINT>(::TrackPopupMenu(native::menu(menu), flags, x, y, reserved, native::hwnd(owner),
                                            static_cast<const ::RECT*>(rect)));
}

BOOL DestroyMenu(HMENU menu) {
  return ::DestroyMenu(native::menu(menu));
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR file, UINT type, int width, int height, UINT flags) {
  return ::LoadImageW(native::instance(instance), native::wide(file), type, width, height, flags);
}

HICON LoadIconW(HINSTANCE instance, const void* name) {
  return reinterpret_cast<HICON>(::LoadIconW(native::instance(instance), static_cast<const wchar_t*>(name)));
}

}  // namespace win
