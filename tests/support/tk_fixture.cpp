/*
 * Creates the interpreter before a test, collects its background errors during it and fails the
 * test afterwards if there were any.
 */
#include "support/tk_fixture.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testsupport {

void TkTest::SetUp() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    GTEST_FAIL() << "This test needs an X display and DISPLAY is not set; run the tests through "
                    "scripts/test.sh, which starts its own Xvfb.";
  }
  try {
    interp_ = std::make_unique<tk::Interp>();
  } catch (const std::exception& e) {
    GTEST_FAIL() << e.what();
  }
  interp_->set_background_error_handler([this](const std::string& m) { background_errors.push_back(m); });
}

void TkTest::TearDown() {
  // The interpreter goes first, so errors reported while it is torn down are still counted.
  interp_.reset();
  EXPECT_TRUE(background_errors.empty()) << "first background error: " << background_errors.front();
}

bool TkTest::pump_until(const std::function<bool()>& pred, int max_steps) {
  for (int step = 0; step < max_steps; ++step) {
    if (pred()) return true;
    // Sleeps only when no event was waiting, so a backlog is handled without delay.
    if (!interp_->do_one_event()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The last pass may have made the condition true.
  return pred();
}

}  // namespace testsupport
