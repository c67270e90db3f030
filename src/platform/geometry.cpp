/*
 * Asks the system for cursor, screen and monitor positions through the calls in win, and turns the
 * answers into plain points and rectangles of left, top, width and height. The work-area query
 * builds on the other two: the cursor position stands in for a missing point, and the virtual
 * screen for a failed query.
 */
#include "platform/geometry.h"

#include <cstdint>

#include "platform/winapi.h"

namespace platform {

ScreenPoint get_cursor_pos() {
  win::POINT point{};
  win::GetCursorPos(&point);
  return {point.x, point.y};
}

ScreenRect get_virtual_screen() {
  int left = win::GetSystemMetrics(win::SM_XVIRTUALSCREEN);
  int top = win::GetSystemMetrics(win::SM_YVIRTUALSCREEN);
  int width = win::GetSystemMetrics(win::SM_CXVIRTUALSCREEN);
  int height = win::GetSystemMetrics(win::SM_CYVIRTUALSCREEN);
  return {left, top, width, height};
}

ScreenRect get_monitor_work_area(std::optional<ScreenPoint> point) {
  ScreenPoint at = point ? *point : get_cursor_pos();
  try {
    win::HANDLE monitor = win::MonitorFromPoint(win::POINT{at.x, at.y}, win::MONITOR_DEFAULTTONEAREST);
    win::MONITORINFO info{};
    // GetMonitorInfoW requires cbSize to be set before the call, as it tells which structure is
    // passed.
    info.cbSize = sizeof(info);
    if (monitor != nullptr && win::GetMonitorInfoW(monitor, &info) != 0) {
      const win::RECT& work = info.rcWork;
      std::int64_t width = std::int64_t{work.right} - work.left;
      std::int64_t height = std::int64_t{work.bottom} - work.top;
      if (width > 0 && height > 0) {
        return {work.left, work.top, static_cast<int>(width), static_cast<int>(height)};
      }
    }
  } catch (...) {
    // Any failure of the query falls back to the whole virtual screen.
  }
  return get_virtual_screen();
}

bool point_in_screen_rect(ScreenPoint point, const ScreenRect& rect) {
  // 64-bit sums, so that a rectangle at the edge of the int range cannot overflow.
  std::int64_t right = std::int64_t{rect.left} + rect.width;
  std::int64_t bottom = std::int64_t{rect.top} + rect.height;
  // With left 10 and width 5, x from 10 to 14 is inside and 15 is outside.
  return rect.width > 0 && rect.height > 0 && rect.left <= point.x && point.x < right &&
         rect.top <= point.y && point.y < bottom;
}

}  // namespace platform
