/*
 * Checks how monitor, cursor and rectangle geometry is worked out on a simulated desktop with two
 * monitors, one of them at negative coordinates. The desktop describes monitors by their four
 * edges while the functions under test answer with a corner and a size, so the expected values are
 * differences of edges. Failures of the system calls are switched on in the desktop to reach the
 * fallbacks.
 */
#include "platform/geometry.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sim/desktop.h"

namespace platform {
// Has to stand in the namespace of its type: GoogleTest finds PrintTo through argument-dependent
// lookup and would otherwise print the raw bytes.
void PrintTo(const ScreenRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << ")";
}
void PrintTo(const ScreenPoint& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}
}  // namespace platform

namespace {

using platform::ScreenPoint;
using platform::ScreenRect;

// A primary monitor with its task bar at the bottom and a second one to its left, its top edge
// 100 px higher.
const sim::Monitor kPrimary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
// Edges run left, top, right, bottom, so this work area becomes a width of 0 - (-1280) = 1280 and
// a height of 884 - (-100) = 984 in the results.
const sim::Monitor kLeft{{-1280, -100, 0, 924}, {-1280, -100, 0, 884}};

TEST(ScreenGeometry, WorkAreaIsTheNearestMonitorsWorkAreaAsWidthAndHeight) {
  sim::Desktop desk;
  desk.set_monitors({kPrimary, kLeft});
  struct Row {
    const char* name;
    // An absent point means the cursor's monitor is taken. A point of (0, 0) is a real position,
    // so it must not be treated as absent.
    std::optional<ScreenPoint> point;
    ScreenPoint cursor;
    ScreenRect expected;
  };
  const std::vector<Row> rows = {
      {"primary", ScreenPoint{100, 100}, {0, 0}, {0, 0, 1920, 1040}},
      {"left_of_primary", ScreenPoint{-10, 500}, {0, 0}, {-1280, -100, 1280, 984}},
      {"task_bar_of_primary_still_its_monitor", ScreenPoint{500, 1070}, {0, 0}, {0, 0, 1920, 1040}},
      {"outside_every_monitor_takes_the_nearest", ScreenPoint{-5000, 300}, {0, 0}, {-1280, -100, 1280, 984}},
      {"point_zero_is_used_not_the_cursor", ScreenPoint{0, 0}, {-600, 10}, {0, 0, 1920, 1040}},
      {"no_point_takes_the_cursor", std::nullopt, {-600, 10}, {-1280, -100, 1280, 984}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    desk.set_cursor(row.cursor.x, row.cursor.y);
    EXPECT_EQ(platform::get_monitor_work_area(row.point), row.expected);
  }
}

TEST(ScreenGeometry, WorkAreaFallsBackToTheVirtualScreen_WhenTheMonitorCannotBeAskedOrIsEmpty) {
  sim::Desktop desk;
  desk.set_monitors({kPrimary, kLeft});
  // The box around both monitors: from -1280 to 1920 is 3200 wide, and from -100 to 1080 is 1180
  // high.
  const ScreenRect virtual_screen{-1280, -100, 3200, 1180};
  EXPECT_EQ(platform::get_virtual_screen(), virtual_screen);

  desk.fail_monitor_info(true);
  EXPECT_EQ(platform::get_monitor_work_area(ScreenPoint{100, 100}), virtual_screen);
  desk.fail_monitor_info(false);

  // A monitor whose work area has no height (a bar that covers it all).
  desk.set_monitors({kPrimary, sim::Monitor{kLeft.area, {-1280, -100, 0, -100}}});
  EXPECT_EQ(platform::get_monitor_work_area(ScreenPoint{-10, 500}), virtual_screen);
  // The fallback is decided for the monitor that was asked about; the primary one still gives its
  // own work area while its neighbour's is empty.
  EXPECT_EQ(platform::get_monitor_work_area(ScreenPoint{10, 500}), (ScreenRect{0, 0, 1920, 1040}));
}

TEST(ScreenGeometry, CursorPosIsTheSystemsPoint_OrZeroWhenTheCallFails) {
  sim::Desktop desk;
  desk.set_monitors({kPrimary, kLeft});
  desk.set_cursor(-7, 12);
  EXPECT_EQ(platform::get_cursor_pos(), (ScreenPoint{-7, 12}));
  desk.fail_cursor_pos(true);
  EXPECT_EQ(platform::get_cursor_pos(), (ScreenPoint{0, 0}));
}

TEST(ScreenGeometry, PointInRectHoldsLeftAndTopEdgesButNotRightAndBottom) {
  struct Row {
    const char* name;
    ScreenPoint point;
    ScreenRect rect;
    bool inside;
  };
  // Spans x from -100 up to but not including -50, and y from 20 up to but not including 50, so
  // (-51, 49) is the last pixel inside.
  const ScreenRect r{-100, 20, 50, 30};
  const std::vector<Row> rows = {
      {"top_left_corner", {-100, 20}, r, true},
      {"last_pixel", {-51, 49}, r, true},
      {"right_edge", {-50, 20}, r, false},
      {"bottom_edge", {-100, 50}, r, false},
      {"left_of_it", {-101, 30}, r, false},
      {"above_it", {-90, 19}, r, false},
      {"zero_width", {0, 0}, {0, 0, 0, 10}, false},
      {"zero_height", {0, 0}, {0, 0, 10, 0}, false},
      {"negative_width", {-5, 0}, {0, 0, -10, 10}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(platform::point_in_screen_rect(row.point, row.rect), row.inside);
  }
}

}  // namespace
