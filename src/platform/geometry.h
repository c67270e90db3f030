// Cursor, virtual-screen and monitor work-area geometry. Free functions without state: they
// also run on the mouse hook thread, inside its swallow decisions, so they take no lock and
// touch no Tk.
#pragma once

#include <optional>

namespace platform {

// Pixels of the virtual screen; left of or above the primary monitor is negative.
struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// Always (left, top, width, height), never right and bottom.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// (0, 0) when the system cannot tell.
ScreenPoint get_cursor_pos();
ScreenRect get_virtual_screen();
// The work area (without the task bar) of the monitor nearest to point, by default the
// cursor's; the virtual screen when the monitor cannot be asked or its work area is empty.
ScreenRect get_monitor_work_area(std::optional<ScreenPoint> point = std::nullopt);
// Left and top edges inside, right and bottom outside; an empty rectangle holds no point.
bool point_in_screen_rect(ScreenPoint point, const ScreenRect& rect);

}  // namespace platform
