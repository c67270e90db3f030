// The application with a target window of another application in the background, the sending
// step's waits on a fake clock, and every status the application reports, in order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/winapi.h"

namespace apptest {

class InsertionTest : public AppTest {
 protected:
  void launch(const std::optional<Json>& config = std::nullopt) {
    start(config);
    // The foreground wait and the pause pass at once; only the Tk timers take real time.
    app->insertion().set_wait_clock(
        {[this] { return fake_now; }, [this](double seconds) { fake_now += seconds; }});
    app->status_var().on_write([this] { statuses.push_back(app->status()); });
    target = desk.create_window("target");
    front = desk.create_window("front");
    desk.activate(front);  // the user's last window before the overlay: not the target
  }

  std::uint64_t target_id() const { return win::handle_value(target); }

  // Pumps until `count` statuses more than `seen` were reported and the sent keys have arrived.
  bool wait_for_statuses(std::size_t count, std::size_t seen = 0) {
    const bool reported = pump_until([&] { return statuses.size() >= seen + count; });
    return desk.settle() && reported;
  }
  std::string last_status() const { return statuses.empty() ? std::string() : statuses.back(); }

  double fake_now = 0.0;
  std::vector<std::string> statuses;
  win::HWND target = nullptr;
  win::HWND front = nullptr;
};

}  // namespace apptest
