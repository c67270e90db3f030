// Simulated screen: monitors with their work areas, the virtual screen, the cursor, DPI
// awareness.
#include <algorithm>
#include <limits>

#include "platform/sim/core.h"

namespace sim::detail {
namespace {

// Answers the Win32 screen, cursor and DPI calls from the monitor list, cursor position and flags
// in the shared core, which a test sets through Desktop. Each win function takes the core's mutex,
// works out its result and notes the call with that result, failures included. The first monitor
// in the list is the primary one. MonitorFromPoint encodes a list position as a handle and
// GetMonitorInfoW decodes it, so an old handle describes whatever monitor holds that position
// after set_monitors replaced the list.
constexpr std::uint64_t kMonitorBase = 0x60000;

// Right and bottom edges are exclusive: with monitors spanning 0..1920 and 1920..3840, x = 1920
// lies only in the second.
bool contains(const win::RECT& r, win::POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Squared distance to the nearest pixel inside the rectangle, which orders monitors like the true
// distance without a root. The + 1 follows from the exclusive edge: with right = 1920, x = 1920 is
// one pixel away from 1919.
std::int64_t distance(const win::RECT& r, win::POINT p) {
  const std::int64_t dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
  const std::int64_t dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
  return dx * dx + dy * dy;
}

}  // namespace

// Bounding box of the monitors; the list must not be empty. {0,0,1920,1080} and {-1280,0,0,1024}
// give {-1280,0,1920,1080}.
win::RECT virtual_screen(const std::vector<Monitor>& monitors) {
  win::RECT r = monitors.front().area;
  for (const auto& m : monitors) {
    r.left = std::min(r.left, m.area.left);
    r.top = std::min(r.top, m.area.top);
    r.right = std::max(r.right, m.area.right);
    r.bottom = std::max(r.bottom, m.area.bottom);
  }
  return r;
}

}  // namespace sim::detail

namespace win {

using sim::detail::current;
using sim::detail::set_last_error;

BOOL GetCursorPos(POINT* point) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  BOOL result = 0;
  // A null pointer and a failure chosen by the test end in the same error, and the caller's point
  // stays untouched.
  if (point == nullptr || core->cursor_pos_fails) {
    set_last_error(ERROR_ACCESS_DENIED);
  } else {
    *point = core->cursor;
    result = 1;
  }
  core->note_call("GetCursorPos", {}, result);
  return result;
}

int GetSystemMetrics(int index) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  const RECT screen = sim::detail::virtual_screen(core->monitors);
  const RECT& primary = core->monitors.front().area;
  int result = 0;
  switch (index) {
    case SM_XVIRTUALSCREEN:
      result = screen.left;
      break;
    case SM_YVIRTUALSCREEN:
      result = screen.top;
      break;
    case SM_CXVIRTUALSCREEN:
      result = screen.right - screen.left;
      break;
    case SM_CYVIRTUALSCREEN:
      result = screen.bottom - screen.top;
      break;
    case SM_CXSCREEN:
      result = primary.right - primary.left;
      break;
    case SM_CYSCREEN:
      result = primary.bottom - primary.top;
      break;
    // An index not simulated here yields 0 and is still noted.
    default:
      break;
  }
  core->note_call("GetSystemMetrics", {index}, result);
  return result;
}

HANDLE MonitorFromPoint(POINT point, DWORD flags) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  std::optional<std::size_t> index;
  // Stops at the first hit, so where monitors overlap the earlier one wins.
  for (std::size_t i = 0; i < core->monitors.size() && !index; ++i)
    if (sim::detail::contains(core->monitors[i].area, point)) index = i;
  if (!index && flags == MONITOR_DEFAULTTOPRIMARY) index = 0;
  // The strict comparison below keeps the earlier monitor on a tie. With any flag other than these
  // two, a point outside all monitors gives a null handle.
  if (!index && flags == MONITOR_DEFAULTTONEAREST) {
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < core->monitors.size(); ++i) {
      const auto d = sim::detail::distance(core->monitors[i].area, point);
      if (d < best) {
        best = d;
        index = i;
      }
    }
  }
  // Positions count from 1, so the base itself is never a handle: the first monitor is 0x60010,
  // the second 0x60020.
  HANDLE monitor = index ? to_handle(sim::detail::kMonitorBase + (*index + 1) * 0x10) : nullptr;
  core->note_call("MonitorFromPoint", {point.x, point.y, flags},
                  static_cast<std::int64_t>(handle_value(monitor)));
  return monitor;
}

BOOL GetMonitorInfoW(HANDLE monitor, MONITORINFO* info) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  const std::uint64_t value = handle_value(monitor);
  // For a value below the base this unsigned subtraction wraps around, so the test against
  // kMonitorBase must stay beside the slot tests.
  const std::uint64_t slot = (value - sim::detail::kMonitorBase) / 0x10;
  BOOL result = 0;
  if (core->monitor_info_fails || info == nullptr || info->cbSize != sizeof(MONITORINFO) ||
      value <= sim::detail::kMonitorBase || slot == 0 || slot > core->monitors.size()) {
    set_last_error(ERROR_INVALID_PARAMETER);
  } else {
    const auto& m = core->monitors[slot - 1];
    info->rcMonitor = m.area;
    info->rcWork = m.work;
    info->dwFlags = slot == 1 ? MONITORINFOF_PRIMARY : 0;
    result = 1;
  }
  core->note_call("GetMonitorInfoW", {static_cast<std::int64_t>(value)}, result);
  return result;
}

BOOL SetProcessDpiAwarenessContext(HANDLE context) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  const auto value = static_cast<LONG_PTR>(handle_value(context));
  BOOL result = 0;
  // The order decides the error: a removed export comes first, then a context outside -5..-1, then
  // an awareness already set.
  if (core->missing_exports.count("user32:SetProcessDpiAwarenessContext") != 0) {
    set_last_error(ERROR_PROC_NOT_FOUND);
  } else if (value > -1 || value < -5) {
    set_last_error(ERROR_INVALID_PARAMETER);
  } else if (core->dpi_awareness_set) {
    set_last_error(ERROR_ACCESS_DENIED);  // the awareness is set once per process
  } else {
    core->dpi_awareness_set = true;
    result = 1;
  }
  core->note_call("SetProcessDpiAwarenessContext", {value}, result);
  return result;
}

// Succeeds even when the awareness is already set, and makes a later valid context call fail with
// ERROR_ACCESS_DENIED.
BOOL SetProcessDPIAware() {
  auto core = current();
  std::lock_guard lock(core->mutex);
  core->dpi_awareness_set = true;
  core->note_call("SetProcessDPIAware", {}, 1);
  return 1;
}

}  // namespace win

namespace sim {

void Desktop::set_monitors(std::vector<Monitor> monitors) {
  // Upholds what virtual_screen and GetSystemMetrics rely on when they call front().
  if (monitors.empty()) throw std::invalid_argument("a desktop needs at least one monitor");
  std::lock_guard lock(core_->mutex);
  core_->monitors = std::move(monitors);
}

// Only places the cursor; no event is noted.
void Desktop::set_cursor(int x, int y) {
  std::lock_guard lock(core_->mutex);
  core_->cursor = {x, y};
}

win::POINT Desktop::cursor() const {
  std::lock_guard lock(core_->mutex);
  return core_->cursor;
}

void Desktop::fail_monitor_info(bool fail) {
  std::lock_guard lock(core_->mutex);
  core_->monitor_info_fails = fail;
}

void Desktop::fail_cursor_pos(bool fail) {
  std::lock_guard lock(core_->mutex);
  core_->cursor_pos_fails = fail;
}

bool Desktop::dpi_awareness_set() const {
  std::lock_guard lock(core_->mutex);
  return core_->dpi_awareness_set;
}

}  // namespace sim
