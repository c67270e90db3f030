// The integer types, handles, records and callback types the program exchanges with Windows,
// with the field order and natural alignment of the Windows headers. Included by winapi.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace win {

// Pointer-sized integers: 64 bits in the 64-bit process, 32 bits otherwise.
using ULONG_PTR = std::conditional_t<sizeof(void*) == 8, std::uint64_t, std::uint32_t>;
using LONG_PTR = std::conditional_t<sizeof(void*) == 8, std::int64_t, std::int32_t>;

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;  // non-zero is true
using WPARAM = ULONG_PTR;
using LPARAM = LONG_PTR;  // also the result of every callback
using LRESULT = LONG_PTR;
using HRESULT = std::int32_t;

// One UTF-16 code unit. wchar_t is 32 bits on Linux, so our strings are char16_t everywhere
// and the Windows backend reinterprets them as wchar_t.
using WCHAR = char16_t;
using LPCWSTR = const WCHAR*;  // null where no string is given

// Handles: pointer-sized, null means none. Distinct types so that a menu never passes for a
// window; HHOOK and monitor handles are plain HANDLEs, as the system declares them.
using HANDLE = void*;
using HHOOK = HANDLE;
struct HWND__;
using HWND = HWND__*;
struct HICON__;
using HICON = HICON__*;
struct HMENU__;
using HMENU = HMENU__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

// Handles travel through the program as integers; 0 is no window.
inline std::uint64_t handle_value(const void* handle) {
  return reinterpret_cast<std::uintptr_t>(handle);
}
inline HWND to_hwnd(std::uint64_t value) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
}
inline HANDLE to_handle(std::uint64_t value) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
}

struct POINT {
  LONG x;
  LONG y;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct KEYBDINPUT {
  WORD wVk;
  WORD wScan;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};

struct MOUSEINPUT {
  LONG dx;
  LONG dy;
  DWORD mouseData;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};

// Only a member of INPUT_UNION; the program never sends hardware input.
struct HARDWAREINPUT {
  DWORD uMsg;
  WORD wParamL;
  WORD wParamH;
};

union INPUT_UNION {
  MOUSEINPUT mi;
  KEYBDINPUT ki;
  HARDWAREINPUT hi;
};

// The union is anonymous here, as in the headers, so an event reads input.ki / input.mi; it
// has the members, order and layout of INPUT_UNION.
struct INPUT {
  DWORD type;  // INPUT_MOUSE or INPUT_KEYBOARD
  union {
    MOUSEINPUT mi;
    KEYBDINPUT ki;
    HARDWAREINPUT hi;
  };
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct MSLLHOOKSTRUCT {
  POINT pt;
  DWORD mouseData;
  DWORD flags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};

struct KBDLLHOOKSTRUCT {
  DWORD vkCode;
  DWORD scanCode;
  DWORD flags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};

struct GUITHREADINFO {
  DWORD cbSize;
  DWORD flags;
  HWND hwndActive;
  HWND hwndFocus;
  HWND hwndCapture;
  HWND hwndMenuOwner;
  HWND hwndMoveSize;
  HWND hwndCaret;
  RECT rcCaret;
};

struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};

// The shell's wide-character record in its full current size. Where the header has a union of a
// time-out and a version this has the one field uVersion, and guidItem is 16 bytes, not a GUID.
struct NOTIFYICONDATA {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  WCHAR szInfo[256];
  UINT uVersion;
  WCHAR szInfoTitle[64];
  DWORD dwInfoFlags;
  std::int8_t guidItem[16];
  HICON hBalloonIcon;
};

// Procedures Windows calls back. x64 Windows has one calling convention, so no attribute is
// needed. The two hook types are one signature under two names.
using LOWLEVELKEYBOARDPROC = LPARAM (*)(int code, WPARAM message, LPARAM event);
using LOWLEVELMOUSEPROC = LPARAM (*)(int code, WPARAM message, LPARAM event);
using HOOKPROC = LOWLEVELKEYBOARDPROC;
using WNDPROC = LPARAM (*)(HWND hwnd, UINT message, WPARAM w_param, LPARAM l_param);

// The layouts the 64-bit process hands to Windows.
inline constexpr bool kIs64Bit = sizeof(void*) == 8;
static_assert(sizeof(ULONG_PTR) == sizeof(void*) && sizeof(LONG_PTR) == sizeof(void*));
static_assert(sizeof(WCHAR) == 2);
static_assert(sizeof(POINT) == 8 && sizeof(RECT) == 16);
static_assert(!kIs64Bit || sizeof(KEYBDINPUT) == 24);
static_assert(!kIs64Bit || sizeof(MOUSEINPUT) == 32);
static_assert(sizeof(HARDWAREINPUT) == 8);
static_assert(!kIs64Bit || (sizeof(INPUT_UNION) == 32 && sizeof(INPUT) == 40));
static_assert(!kIs64Bit || (offsetof(INPUT, mi) == 8 && offsetof(INPUT, ki) == 8));
static_assert(!kIs64Bit || offsetof(KEYBDINPUT, dwExtraInfo) == 16);
static_assert(!kIs64Bit || offsetof(MOUSEINPUT, dwExtraInfo) == 24);
static_assert(!kIs64Bit ||
              (sizeof(MSG) == 48 && offsetof(MSG, message) == 8 && offsetof(MSG, wParam) == 16 &&
               offsetof(MSG, lParam) == 24 && offsetof(MSG, time) == 32 && offsetof(MSG, pt) == 36));
static_assert(!kIs64Bit || (sizeof(MSLLHOOKSTRUCT) == 32 && offsetof(MSLLHOOKSTRUCT, mouseData) == 8 &&
                            offsetof(MSLLHOOKSTRUCT, flags) == 12 && offsetof(MSLLHOOKSTRUCT, time) == 16 &&
                            offsetof(MSLLHOOKSTRUCT, dwExtraInfo) == 24));
static_assert(!kIs64Bit ||
              (sizeof(KBDLLHOOKSTRUCT) == 24 && offsetof(KBDLLHOOKSTRUCT, flags) == 8 &&
               offsetof(KBDLLHOOKSTRUCT, time) == 12 && offsetof(KBDLLHOOKSTRUCT, dwExtraInfo) == 16));
static_assert(!kIs64Bit ||
              (sizeof(GUITHREADINFO) == 72 && offsetof(GUITHREADINFO, hwndActive) == 8 &&
               offsetof(GUITHREADINFO, hwndFocus) == 16 && offsetof(GUITHREADINFO, rcCaret) == 56));
static_assert(sizeof(MONITORINFO) == 40 && offsetof(MONITORINFO, rcWork) == 20 &&
              offsetof(MONITORINFO, dwFlags) == 36);
static_assert(!kIs64Bit ||
              (sizeof(NOTIFYICONDATA) == 976 && offsetof(NOTIFYICONDATA, hWnd) == 8 &&
               offsetof(NOTIFYICONDATA, uID) == 16 && offsetof(NOTIFYICONDATA, uCallbackMessage) == 24 &&
               offsetof(NOTIFYICONDATA, hIcon) == 32 && offsetof(NOTIFYICONDATA, szTip) == 40 &&
               offsetof(NOTIFYICONDATA, dwState) == 296 && offsetof(NOTIFYICONDATA, szInfo) == 304 &&
               offsetof(NOTIFYICONDATA, uVersion) == 816 && offsetof(NOTIFYICONDATA, szInfoTitle) == 820 &&
               offsetof(NOTIFYICONDATA, dwInfoFlags) == 948 && offsetof(NOTIFYICONDATA, guidItem) == 952 &&
               offsetof(NOTIFYICONDATA, hBalloonIcon) == 968));

}  // namespace win
