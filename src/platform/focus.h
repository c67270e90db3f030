// Returning to the window that was in front before the overlay opened, the window-long values,
// the overlay window's extended style and the application icon. Free functions without state,
// called on the user-interface thread. Window handles travel as integers; 0 is no window.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/winapi_types.h"

namespace platform {

std::uint64_t get_foreground_window();
// The focused control of the GUI thread that owns hwnd (not necessarily a child of hwnd); 0 when
// there is none or the query fails.
std::uint64_t get_focus_window_for(std::uint64_t hwnd);
// Brings hwnd to the front and gives focus_hwnd the keyboard focus when it is a window, with the
// calling thread's input attached to the target's and the foreground window's threads for the
// duration of the call. Reports nothing and never throws.
void focus_window(std::uint64_t hwnd, std::uint64_t focus_hwnd = 0);

// The monotonic clock and the sleep that wait_for_foreground waits with, in seconds.
struct WaitClock {
  std::function<double()> now;
  std::function<void(double)> sleep;
};
// The steady clock and a real sleep of the calling thread.
WaitClock real_wait_clock();

inline constexpr double FOREGROUND_TIMEOUT_S = 1.2;
inline constexpr double FOREGROUND_POLL_S = 0.04;
// Focuses, sleeps one poll interval and looks, until hwnd is in front or the time-out has run
// out; blocks the caller meanwhile. A positive time-out runs at least one pass.
bool wait_for_foreground(std::uint64_t hwnd, std::uint64_t focus_hwnd = 0,
                         double timeout = FOREGROUND_TIMEOUT_S, const WaitClock& clock = real_wait_clock());

// The pointer-sized pair when user32 has it, else the 32-bit pair; the result is unchecked.
win::LONG_PTR get_window_long_ptr(std::uint64_t hwnd, int index);
win::LONG_PTR set_window_long_ptr(std::uint64_t hwnd, int index, win::LONG_PTR value);
// Lets the overlay window take the focus (clears WS_EX_NOACTIVATE) while keeping it off the task
// bar (sets WS_EX_TOOLWINDOW). Failures are ignored.
void clear_no_activate_style(std::uint64_t hwnd);
// ICON_FILE at size x size, else the system's stock application icon; null only when both fail.
// The handle is never destroyed.
win::HICON load_app_icon_handle(int size = 32);

}  // namespace platform
