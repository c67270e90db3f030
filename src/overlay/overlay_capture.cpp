// The overlay's input capture as the hook threads ask it: two atomic flags and the published
// work-area rectangle, no Tk.
#include "overlay/radial_overlay.h"
#include "platform/geometry.h"

bool RadialOverlay::is_input_capture_active() const {
  return visible.load() && !capture_paused.load();
}

bool RadialOverlay::contains_screen_point(std::optional<overlay::ScreenPoint> point) const {
  // The cursor is asked only when no point is given.
  const overlay::ScreenPoint at = point ? *point : platform::get_cursor_pos();
  return platform::point_in_screen_rect(at, screen.get());
}
