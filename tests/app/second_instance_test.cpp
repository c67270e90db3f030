// Two real processes of the simulated build: the running instance (this test process) and a
// later start of the program.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/single_instance.h"
#include "app_process.h"
#include "config/constants.h"
#include "controller/radial_input_app.h"
#include "platform/sim/desktop.h"
#include "support/temp_dir.h"

namespace {

// The helper runs to its end before this process handles another event, so its exit cannot depend
// on an answer from the window.
TEST(SecondInstance, ExitsWithZero_AndTheRunningInstanceShowsItsSettingsWindow) {
  testsupport::TempDir dir;
  config::set_app_dir_for_tests(dir.path());
  sim::Desktop desk;
  auto guard = std::make_unique<SingleInstanceGuard>();
  ASSERT_TRUE(guard->acquire());
  RadialInputApp app(std::move(guard));
  // The window is hidden first, so that the state "normal" at the end proves that the signal
  // brought it back.
  app.interp().call({"wm", "withdraw", app.root()});

  EXPECT_EQ(apptest::run_app_helper({"start", config::APP_DIR().string()}), 0);

  bool shown = false;
  // Events are pumped by hand. The step limit ends the test if the signal is lost, and the short
  // sleep applies when no event was waiting.
  for (int step = 0; step < 200000 && !shown; ++step) {
    if (!app.interp().do_one_event()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    shown = app.status() == "设置窗口已打开";
  }
  EXPECT_TRUE(shown) << "status: " << app.status();
  EXPECT_EQ(app.interp().call({"wm", "state", app.root()}).str(), "normal");
  EXPECT_TRUE(desk.faults().empty());
}

}  // namespace
