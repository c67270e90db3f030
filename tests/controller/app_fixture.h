// A real RadialInputApp on the simulated desktop, in a fresh installation folder, with scripted
// dialogs (a dialog without an answer fails the test).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/single_instance.h"
#include "config/constants.h"
#include "config/value.h"
#include "controller/radial_input_app.h"
#include "platform/sim/desktop.h"
#include "support/temp_dir.h"

namespace apptest {

class AppTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
      GTEST_FAIL() << "This test needs an X display; run it through scripts/test.sh, which starts Xvfb.";
    config::set_app_dir_for_tests(dir.path());
  }

  void TearDown() override {
    app.reset();
    for (const std::string& error : background_errors) ADD_FAILURE() << "background error: " << error;
    for (const std::string& fault : desk.faults()) ADD_FAILURE() << "simulated desktop: " << fault;
  }

  // Builds the application, with config.json holding `config` when given.
  void start(const std::optional<Json>& config = std::nullopt,
             std::unique_ptr<SingleInstanceGuard> guard = nullptr) {
    if (config) testsupport::write_file(dir / "config.json", config->dump());
    app = std::make_unique<RadialInputApp>(std::move(guard));
    app->interp().set_background_error_handler(
        [this](const std::string& m) { background_errors.push_back(m); });
    app->dialogs().script({});
    take_hook_start_reports();
  }

  // The hook threads start on their own time, and the trigger's status (from the hotkey hook
  // thread, or at once for a mouse trigger) is the only report of a good start: waits for the
  // hooks and that report, then takes it out, so that a test begins with an empty queue.
  void take_hook_start_reports() {
    const bool started = wait_for([this] {
      return desk.hook_count(win::WH_MOUSE_LL) == 1 && desk.hook_count(win::WH_KEYBOARD_LL) >= 1 &&
             app->app_events().size() >= 1;
    });
    if (!started) ADD_FAILURE() << "the hook listeners did not report their start";
    while (app->app_events().try_pop()) {
    }
  }
  static bool wait_for(const std::function<bool()>& condition) {
    for (int step = 0; step < 4000 && !condition(); ++step)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
  }

  // Runs Tk events until pred holds, for at most max_steps passes of the event loop.
  bool pump_until(const std::function<bool()>& pred, int max_steps = 20000) {
    for (int step = 0; step < max_steps; ++step) {
      if (pred()) return true;
      if (!app->interp().root_exists()) break;
      if (!app->interp().do_one_event()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
  }

  // Handles the window messages and Tk events already queued, without waiting for timers.
  void drain_window_messages() {
    for (int step = 0; step < 1000 && app->interp().do_one_event(); ++step) {
    }
  }

  // The events waiting in the queue, taken out of it.
  std::vector<std::string> take_queued_kinds() {
    std::vector<std::string> kinds;
    while (auto event = app->app_events().try_pop()) kinds.push_back(event->kind);
    return kinds;
  }

  std::string status() const { return app->status(); }
  std::string window_state() const { return app->interp().call({"wm", "state", app->root()}).str(); }

  testsupport::TempDir dir;
  sim::Desktop desk;
  std::unique_ptr<RadialInputApp> app;
  std::vector<std::string> background_errors;
};

}  // namespace apptest
