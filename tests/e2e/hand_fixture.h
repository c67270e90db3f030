// The user's hand at a given pace on the simulated desktop: the overlay at a fixed point, a
// target window of another application in front, and pauses between the user's inputs during
// which the program either runs its event loop (idle) or runs nothing at all until the user is
// done (busy: it handles everything late).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include "config/constants.h"
#include "controller/app_fixture.h"
#include "overlay/appearance.h"
#include "overlay/geometry.h"
#include "platform/sim/desktop.h"
#include "platform/winapi.h"

namespace handtest {

inline constexpr platform::ScreenPoint kCenter{600, 400};

class Hand : public apptest::AppTest {
 protected:
  // Three rings: 大特写 特写 近景 中景 (shortcut 1), 甲 乙 (2), 远景 全景 (3).
  void launch(Json config = Json::object()) {
    config["rings"] = Json::array({
        Json{{"name", "景别"}, {"shortcut", "1"}, {"items", {"大特写", "特写", "近景", "中景"}}},
        Json{{"name", "二"}, {"shortcut", "2"}, {"items", {"甲", "乙"}}},
        Json{{"name", "三"}, {"shortcut", "3"}, {"items", {"远景", "全景"}}},
    });
    config["insert_suffix"] = "";
    config["placement"] = {{"mode", "fixed"}, {"fixed_x", kCenter.x}, {"fixed_y", kCenter.y}};
    config["selection_mode_default_version"] = std::string(config::SELECTION_MODE_DEFAULT_VERSION);
    config["hide_after_select_default_version"] = std::string(config::HIDE_AFTER_SELECT_DEFAULT_VERSION);
    if (!config.contains("selection_mode")) config["selection_mode"] = "direct";
    start(config);
    target = desk.create_window("editor", "笔记");
    desk.activate(target);
    desk.set_cursor(kCenter.x + 300, kCenter.y);
  }

  // The middle of a segment of a ring, clockwise from up.
  platform::ScreenPoint item_point(int segment, int ring = 0) const {
    const int counts[] = {4, 2, 2};
    const overlay::RingGeometry geometry =
        overlay::get_layout_metrics(config::member(app->config(), "appearance"));
    const overlay::Band band = overlay::ring_band(geometry, ring);
    const double span = 360.0 / counts[ring];
    const overlay::Point point =
        overlay::point_at(kCenter.x, kCenter.y, (band.inner + band.outer) / 2, span / 2 + span * segment);
    return {static_cast<int>(std::lround(point.x)), static_cast<int>(std::lround(point.y))};
  }
  void point_at_item(int segment, int ring = 0) {
    const platform::ScreenPoint at = item_point(segment, ring);
    desk.move_mouse(at.x, at.y);
  }

  // The user waits; the program handles what came meanwhile unless it is busy.
  void pause(int ms) {
    ASSERT_TRUE(desk.settle());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      if (busy || !app->interp().do_one_event()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  bool open_by_trigger() {
    desk.press("ctrl+alt+space");
    return desk.settle() && pump_until([&] { return app->overlay().visible.load(); });
  }
  bool open_by_right_hold() {
    desk.button_down(sim::Button::right);
    return desk.settle() && pump_until([&] { return app->overlay().visible.load(); });
  }
  void type(const std::string& text) {
    for (char c : text) desk.press(std::string(1, c));
  }

  std::string received() const { return desk.received_text(target); }
  // Everything the user did has been handled, the keys held meanwhile included, and the window
  // holds `text`.
  bool receives(const std::string& text) {
    const bool done = desk.settle() && pump_until([&] {
                        return received() == text && app->app_events().size() == 0 &&
                               !app->insertion().key_hold()->holding();
                      });
    return done && desk.settle() && received() == text;
  }

  bool busy = false;
  win::HWND target = nullptr;
};

}  // namespace handtest
