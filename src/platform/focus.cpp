/*
 * Moves keyboard focus between top-level windows and reads or changes a few window properties
 * through the win wrappers. wait_for_foreground repeats focus_window and then compares
 * get_foreground_window with the wanted handle, because a focus request can be refused or take
 * effect late. focus_window attaches the calling thread's input to other threads, makes its
 * activation calls and then detaches, so the calls between must stay inside that bracket. The
 * window-long accessors choose their API pair on each call, and clear_no_activate_style builds on
 * them.
 */
#include "platform/focus.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "config/constants.h"
#include "platform/winapi.h"

namespace platform {

namespace {

win::HWND hwnd_of(std::uint64_t value) {
  return win::to_hwnd(value);
}

// Each detach on its own, so that a failing first one still lets the second undo its attachment.
void detach(win::DWORD current_thread, win::DWORD other_thread) noexcept {
  // An exception leaving a noexcept function would end the process, so it is swallowed here.
  try {
    win::AttachThreadInput(current_thread, other_thread, 0);
  } catch (...) {
  }
}

}  // namespace

std::uint64_t get_foreground_window() {
  return win::handle_value(win::GetForegroundWindow());
}

std::uint64_t get_focus_window_for(std::uint64_t hwnd) {
  if (hwnd == 0) return 0;
  try {
    win::DWORD thread_id = win::GetWindowThreadProcessId(hwnd_of(hwnd), nullptr);
    // GetGUIThreadInfo takes thread 0 to mean the foreground thread, so going on would report the
    // focus of an unrelated window.
    if (thread_id == 0) return 0;
    win::GUITHREADINFO info{};
    // The call fails unless the structure's size is filled in first.
    info.cbSize = sizeof(info);
    if (win::GetGUIThreadInfo(thread_id, &info) != 0 && info.hwndFocus != nullptr &&
        win::IsWindow(info.hwndFocus) != 0) {
      return win::handle_value(info.hwndFocus);
    }
  } catch (...) {
  }
  return 0;
}

void focus_window(std::uint64_t hwnd, std::uint64_t focus_hwnd) {
  if (hwnd == 0) return;
  try {
    const win::HWND target = hwnd_of(hwnd);
    if (win::IsWindow(target) == 0) return;
    win::HWND focus_target = nullptr;
    // A focus handle that is no longer a window is dropped, and the target is still brought to the
    // front.
    if (focus_hwnd != 0 && win::IsWindow(hwnd_of(focus_hwnd)) != 0) focus_target = hwnd_of(focus_hwnd);

    const win::DWORD target_thread = win::GetWindowThreadProcessId(target, nullptr);
    const win::DWORD current_thread = win::GetCurrentThreadId();
    // Read before anything changes the foreground.
    const win::HWND foreground = win::GetForegroundWindow();
    const win::DWORD foreground_thread =
        foreground != nullptr ? win::GetWindowThreadProcessId(foreground, nullptr) : 0;

    // Declared outside the inner try so that the detaching below still runs after a call in it
    // throws.
    bool attached_target = false;
    bool attached_foreground = false;
    try {
      if (target_thread != 0 && target_thread != current_thread) {
        attached_target = win::AttachThreadInput(current_thread, target_thread, 1) != 0;
      }
      // With current thread 10 and both target and foreground on 20, only the target attachment is
      // made, so each attachment has one matching detach.
      if (foreground_thread != 0 && foreground_thread != current_thread &&
          foreground_thread != target_thread) {
        attached_foreground = win::AttachThreadInput(current_thread, foreground_thread, 1) != 0;
      }
      // Restoring only a minimised window matters: SW_RESTORE would also shrink a maximised one.
      if (win::IsIconic(target) != 0) win::ShowWindow(target, win::SW_RESTORE);
      win::BringWindowToTop(target);
      win::SetActiveWindow(target);
      win::SetForegroundWindow(target);
      // SetFocus reaches another thread's window only while the input queues are attached, so it
      // must come before the detaching.
      if (focus_target != nullptr) win::SetFocus(focus_target);
    } catch (...) {
    }
    // Only what the system accepted is undone: the foreground thread first, then the target's.
    if (attached_foreground) detach(current_thread, foreground_thread);
    if (attached_target) detach(current_thread, target_thread);
  } catch (...) {
  }
}

WaitClock real_wait_clock() {
  return {[] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
          },
          [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }};
}

bool wait_for_foreground(std::uint64_t hwnd, std::uint64_t focus_hwnd, double timeout,
                         const WaitClock& clock) {
  if (hwnd == 0) return false;
  // Time spent focusing counts too: 1.2 s with 0.04 s sleeps gives about 30 passes at most.
  const double deadline = clock.now() + timeout;
  while (clock.now() < deadline) {
    // Focus first and look afterwards: the window may still be settling from an earlier pass.
    focus_window(hwnd, focus_hwnd);
    clock.sleep(FOREGROUND_POLL_S);
    if (get_foreground_window() == hwnd) return true;
  }
  // With a zero or negative time-out this is the only look, and nothing has been focused.
  return get_foreground_window() == hwnd;
}

namespace {
bool has_pointer_sized_longs() {
  return win::library_exports(win::Library::user32, "SetWindowLongPtrW");
}
}  // namespace

win::LONG_PTR get_window_long_ptr(std::uint64_t hwnd, int index) {
  if (has_pointer_sized_longs()) return win::GetWindowLongPtrW(hwnd_of(hwnd), index);
  return win::GetWindowLongW(hwnd_of(hwnd), index);
}

win::LONG_PTR set_window_long_ptr(std::uint64_t hwnd, int index, win::LONG_PTR value) {
  if (has_pointer_sized_longs()) return win::SetWindowLongPtrW(hwnd_of(hwnd), index, value);
  return win::SetWindowLongW(hwnd_of(hwnd), index, value);
}

void clear_no_activate_style(std::uint64_t hwnd) {
  if (hwnd == 0) return;
  try {
    win::LONG_PTR style = get_window_long_ptr(hwnd, win::GWL_EXSTYLE);
    // The other style bits are carried over: 0x08000008 becomes 0x00000088.
    style = (style & ~win::WS_EX_NOACTIVATE) | win::WS_EX_TOOLWINDOW;
    set_window_long_ptr(hwnd, win::GWL_EXSTYLE, style);
  } catch (...) {
  }
}

win::HICON load_app_icon_handle(int size) {
  try {
    const std::filesystem::path& file = config::ICON_FILE();
    std::error_code error;
    // With the error code argument, a failed query reads as a missing file instead of throwing.
    if (std::filesystem::exists(file, error)) {
      std::u8string utf8 = file.u8string();
      std::u16string path = win::to_utf16(std::string(utf8.begin(), utf8.end()));
      win::HANDLE icon =
          win::LoadImageW(nullptr, path.c_str(), win::IMAGE_ICON, size, size, win::LR_LOADFROMFILE);
      if (icon != nullptr) return static_cast<win::HICON>(icon);
    }
  } catch (...) {
    // A missing, damaged or unreadable file gives the stock icon.
  }
  // A stock icon is loaded with a null instance and its numeric id passed in place of a name
  // pointer.
  return win::LoadIconW(nullptr,
                        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(win::IDI_APPLICATION)));
}

}  // namespace platform
