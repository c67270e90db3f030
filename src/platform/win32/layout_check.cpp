// Compile-time checks that our declarations match the Windows headers: the record layouts and
// the constant values. Our constants are captured before <windows.h> turns their names into
// macros, then compared with those macros.
#include <cstddef>

#include "platform/winapi.h"

// One list, expanded twice with a different macro as X, so both passes cover the same names. A
// constant added here must exist in namespace win and in the Windows headers, or one of the two
// expansions does not compile.
#define REVIVOV_CONSTANTS(X)                                                                                           \
  X(WM_NULL)                                                                                                           \
  X(WM_QUIT) X(WM_CONTEXTMENU) X(WM_KEYDOWN) X(WM_KEYUP) X(WM_CHAR) X(WM_SYSKEYDOWN) X(WM_SYSKEYUP) X(                 \
      WM_MOUSEMOVE) X(WM_LBUTTONDOWN) X(WM_LBUTTONUP) X(WM_LBUTTONDBLCLK) X(WM_RBUTTONDOWN) X(WM_RBUTTONUP)            \
      X(WM_MBUTTONDOWN) X(WM_MBUTTONUP) X(WM_MOUSEWHEEL) X(WM_XBUTTONDOWN) X(WM_XBUTTONUP) X(                          \
          WM_MOUSEHWHEEL) X(WM_USER) X(WH_KEYBOARD_LL) X(WH_MOUSE_LL) X(HC_ACTION) X(LLKHF_EXTENDED)                   \
          X(LLKHF_INJECTED) X(LLKHF_ALTDOWN) X(LLKHF_UP) X(LLMHF_INJECTED) X(XBUTTON1) X(XBUTTON2) X(                  \
              WHEEL_DELTA) X(INPUT_MOUSE) X(INPUT_KEYBOARD) X(INPUT_HARDWARE) X(KEYEVENTF_EXTENDEDKEY)                 \
              X(KEYEVENTF_KEYUP) X(KEYEVENTF_UNICODE) X(KEYEVENTF_SCANCODE) X(MOUSEEVENTF_MOVE) X(                     \
                  MOUSEEVENTF_LEFTDOWN) X(MOUSEEVENTF_LEFTUP) X(MOUSEEVENTF_RIGHTDOWN)                                 \
                  X(MOUSEEVENTF_RIGHTUP) X(MOUSEEVENTF_MIDDLEDOWN) X(MOUSEEVENTF_MIDDLEUP) X(                          \
                      MOUSEEVENTF_XDOWN) X(MOUSEEVENTF_XUP) X(MOUSEEVENTF_WHEEL) X(MOUSEEVENTF_HWHEEL)                 \
                      X(MOUSEEVENTF_ABSOLUTE) X(VK_LBUTTON) X(VK_RBUTTON) X(VK_MBUTTON) X(VK_XBUTTON1) X(              \
                          VK_XBUTTON2) X(VK_BACK) X(VK_TAB) X(VK_RETURN) X(VK_SHIFT) X(VK_CONTROL)                     \
                          X(VK_MENU) X(VK_ESCAPE) X(VK_SPACE) X(VK_LWIN) X(VK_RWIN) X(VK_F10) X(                       \
                              VK_LSHIFT) X(VK_RSHIFT) X(VK_LCONTROL) X(VK_RCONTROL) X(VK_LMENU) X(VK_RMENU)            \
                              X(VK_PACKET) X(MOD_ALT) X(MOD_CONTROL) X(MOD_SHIFT) X(MOD_WIN) X(NIM_ADD) X(             \
                                  NIM_MODIFY) X(NIM_DELETE) X(NIM_SETVERSION)                                          \
                                  X(NIF_MESSAGE) X(NIF_ICON) X(NIF_TIP) X(NOTIFYICON_VERSION_4) X(                     \
                                      IMAGE_ICON) X(LR_LOADFROMFILE) X(GWLP_WNDPROC)                                   \
                                      X(GWL_EXSTYLE) X(WS_EX_TOOLWINDOW) X(WS_EX_NOACTIVATE) X(                        \
                                          MF_STRING) X(MF_SEPARATOR) X(TPM_RIGHTBUTTON) X(TPM_RETURNCMD)               \
                                          X(SW_HIDE) X(                                                                \
                                              SW_SHOWNORMAL) X(SW_SHOWMINIMIZED) X(SW_SHOW) X(SW_MINIMIZE)             \
                                              X(SW_RESTORE) X(SM_CXSCREEN) X(                                          \
                                                  SM_CYSCREEN) X(SM_XVIRTUALSCREEN) X(SM_YVIRTUALSCREEN)               \
                                                  X(SM_CXVIRTUALSCREEN) X(SM_CYVIRTUALSCREEN) X(                       \
                                                      MONITOR_DEFAULTTONULL) X(MONITOR_DEFAULTTOPRIMARY)               \
                                                      X(                                                               \
                                                          MONITOR_DEFAULTTONEAREST) X(MONITORINFOF_PRIMARY)            \
                                                          X(PM_NOREMOVE) X(                                            \
                                                              PM_REMOVE) X(WAIT_OBJECT_0)                              \
                                                              X(WAIT_ABANDONED) X(WAIT_TIMEOUT) X(                     \
                                                                  WAIT_FAILED) X(INFINITE) X(ERROR_SUCCESS)            \
                                                                  X(ERROR_FILE_NOT_FOUND) X(                           \
                                                                      ERROR_ACCESS_DENIED) X(ERROR_INVALID_HANDLE)     \
                                                                      X(ERROR_INVALID_PARAMETER) X(                    \
                                                                          ERROR_INSUFFICIENT_BUFFER)                   \
                                                                          X(ERROR_PROC_NOT_FOUND) X(                   \
                                                                              ERROR_ALREADY_EXISTS) X(ERROR_NOT_OWNER) \
                                                                              X(ERROR_CANCELLED) X(                    \
                                                                                  ERROR_INVALID_WINDOW_HANDLE)         \
                                                                                  X(ERROR_INVALID_MENU_HANDLE) X(      \
                                                                                      ERROR_INVALID_HOOK_HANDLE)       \
                                                                                      X(ERROR_INVALID_THREAD_ID)       \
                                                                                          X(SE_ERR_ACCESSDENIED)

namespace ours {
// WM_QUIT, for example, becomes ours::WM_QUIT_value with the value 18. The suffix makes a new name
// that the headers' macros leave alone. The wide signed type holds both GWL_EXSTYLE, -20, and
// INFINITE, 4294967295, without wrapping, so a constant declared with the wrong sign does not slip
// through.
#define REVIVOV_CAPTURE(name) constexpr auto name##_value = static_cast<long long>(win::name);
// Must stay above the include of native.h. After it, the preprocessor would replace the name
// behind win:: with a number, and the line would no longer compile.
REVIVOV_CONSTANTS(REVIVOV_CAPTURE)
#undef REVIVOV_CAPTURE
}  // namespace ours

#include "platform/win32/native.h"

// The preprocessor does not expand an argument next to ## or #, so the captured name and the
// message keep the constant's name, while the plain use in the cast becomes the headers' value.
// For WM_QUIT this compares ours::WM_QUIT_value with 0x0012.
#define REVIVOV_CHECK(name) static_assert(ours::name##_value == static_cast<long long>(name), #name);
// The list puts no semicolons between its entries, so REVIVOV_CHECK brings its own; the layout
// macros below leave it to their user.
REVIVOV_CONSTANTS(REVIVOV_CHECK)
#undef REVIVOV_CHECK
static_assert(sizeof(win::WCHAR) == sizeof(wchar_t));

// Equal size and alignment do not show that the fields are in the same order: two swapped fields
// of one type would pass. The offset checks cover that for chosen fields.
#define REVIVOV_SAME_LAYOUT(ours_type, native_type)                                                     \
  static_assert(sizeof(ours_type) == sizeof(native_type) && alignof(ours_type) == alignof(native_type), \
                #ours_type)
// The adjacent strings join into one message, such as "win::INPUT.ki", which names the field that
// moved.
#define REVIVOV_SAME_OFFSET(ours_type, native_type, field) \
  static_assert(offsetof(ours_type, field) == offsetof(native_type, field), #ours_type "." #field)

// POINT and RECT are also parts of larger records below, so a mismatch here would show up there as
// well.
REVIVOV_SAME_LAYOUT(win::POINT, ::POINT);
REVIVOV_SAME_LAYOUT(win::RECT, ::RECT);
REVIVOV_SAME_LAYOUT(win::KEYBDINPUT, ::KEYBDINPUT);
REVIVOV_SAME_OFFSET(win::KEYBDINPUT, ::KEYBDINPUT, dwFlags);
// This field has the size of a pointer and is aligned to it: it sits at offset 16 in a 64-bit
// build, after four bytes of padding, and at 12 in a 32-bit one. It carries the marker by which
// the hooks know the program's own events.
REVIVOV_SAME_OFFSET(win::KEYBDINPUT, ::KEYBDINPUT, dwExtraInfo);
REVIVOV_SAME_LAYOUT(win::MOUSEINPUT, ::MOUSEINPUT);
// mouseData holds the wheel distance or the X button, depending on the flags, and follows the two
// coordinates at offset 8.
REVIVOV_SAME_OFFSET(win::MOUSEINPUT, ::MOUSEINPUT, mouseData);
REVIVOV_SAME_OFFSET(win::MOUSEINPUT, ::MOUSEINPUT, dwExtraInfo);
// Needed for the size of INPUT, whose union holds this record beside the mouse and keyboard ones.
REVIVOV_SAME_LAYOUT(win::HARDWAREINPUT, ::HARDWAREINPUT);
// SendInput casts an array of ours to the system's type, so the element size must match exactly,
// 40 bytes in a 64-bit build; otherwise each event after the first would be read from the wrong
// place.
REVIVOV_SAME_LAYOUT(win::INPUT, ::INPUT);
// ki and mi share the union, so both start at the same offset: 8 in a 64-bit build, where the
// union is aligned for a pointer, and 4 in a 32-bit one.
REVIVOV_SAME_OFFSET(win::INPUT, ::INPUT, ki);
REVIVOV_SAME_OFFSET(win::INPUT, ::INPUT, mi);
REVIVOV_SAME_LAYOUT(win::MSG, ::MSG);
// In a 64-bit build four bytes of padding follow the message number, which puts wParam at 16.
REVIVOV_SAME_OFFSET(win::MSG, ::MSG, wParam);
REVIVOV_SAME_OFFSET(win::MSG, ::MSG, pt);
// The system hands a hook procedure the address of its own record in lParam, so reading it through
// our type depends on these offsets.
REVIVOV_SAME_LAYOUT(win::MSLLHOOKSTRUCT, ::MSLLHOOKSTRUCT);
REVIVOV_SAME_OFFSET(win::MSLLHOOKSTRUCT, ::MSLLHOOKSTRUCT, flags);
REVIVOV_SAME_OFFSET(win::MSLLHOOKSTRUCT, ::MSLLHOOKSTRUCT, dwExtraInfo);
REVIVOV_SAME_LAYOUT(win::KBDLLHOOKSTRUCT, ::KBDLLHOOKSTRUCT);
// The flags sit at 8 here but at 12 in the mouse record, so one record cannot be read as the
// other.
REVIVOV_SAME_OFFSET(win::KBDLLHOOKSTRUCT, ::KBDLLHOOKSTRUCT, flags);
REVIVOV_SAME_OFFSET(win::KBDLLHOOKSTRUCT, ::KBDLLHOOKSTRUCT, dwExtraInfo);
// Its user must set cbSize to the record's size before the call, and the system refuses a size it
// does not know.
REVIVOV_SAME_LAYOUT(win::GUITHREADINFO, ::GUITHREADINFO);
REVIVOV_SAME_OFFSET(win::GUITHREADINFO, ::GUITHREADINFO, hwndFocus);
// Six window handles come before the caret rectangle, so a missing one would move it; in a 64-bit
// build it starts at 56.
REVIVOV_SAME_OFFSET(win::GUITHREADINFO, ::GUITHREADINFO, rcCaret);
REVIVOV_SAME_LAYOUT(win::MONITORINFO, ::MONITORINFO);
// rcMonitor and rcWork have the same type, so swapping them would keep the size; the offset, 20,
// catches it.
REVIVOV_SAME_OFFSET(win::MONITORINFO, ::MONITORINFO, rcWork);
// The shell tells the variants of this record apart by cbSize, which TrayIcon::install takes from
// our type. A wrong size could make it refuse the icon or misread the later fields.
REVIVOV_SAME_LAYOUT(win::NOTIFYICONDATA, ::NOTIFYICONDATAW);
// The text arrays make up most of the record, so checking the fields around them would reveal a
// wrong array length: szInfo, for one, starts right after two state words that follow szTip.
REVIVOV_SAME_OFFSET(win::NOTIFYICONDATA, ::NOTIFYICONDATAW, szTip);
REVIVOV_SAME_OFFSET(win::NOTIFYICONDATA, ::NOTIFYICONDATAW, szInfo);
// NIM_SETVERSION reads the version from here; the headers declare the field in a union with a
// timeout.
REVIVOV_SAME_OFFSET(win::NOTIFYICONDATA, ::NOTIFYICONDATAW, uVersion);
REVIVOV_SAME_OFFSET(win::NOTIFYICONDATA, ::NOTIFYICONDATAW, szInfoTitle);
REVIVOV_SAME_OFFSET(win::NOTIFYICONDATA, ::NOTIFYICONDATAW, guidItem);
// The last field, so its offset also confirms the total length of what comes before it.
REVIVOV_SAME_OFFSET(win::NOTIFYICONDATA, ::NOTIFYICONDATAW, hBalloonIcon);
// These integers carry pointers, such as the window procedure that TrayIcon saves and restores, so
// they must be as wide as the system's.
static_assert(sizeof(win::ULONG_PTR) == sizeof(::ULONG_PTR) && sizeof(win::LONG_PTR) == sizeof(::LONG_PTR));
// SetWindowsHookExW casts a procedure of our type to the system's, which works just when the
// parameters and the result have the same width.
static_assert(sizeof(win::WPARAM) == sizeof(::WPARAM) && sizeof(win::LPARAM) == sizeof(::LPARAM));
