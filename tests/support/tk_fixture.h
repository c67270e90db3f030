// A fresh Tk interpreter per test. Without a display the test fails with a clear message.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tk/interp.h"

namespace testsupport {

class TkTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  tk::Interp& interp() { return *interp_; }
  // Runs pending events until pred holds, for at most max_steps passes of the event loop.
  bool pump_until(const std::function<bool()>& pred, int max_steps = 2000);
  std::vector<std::string> background_errors;

 private:
  std::unique_ptr<tk::Interp> interp_;
};

}  // namespace testsupport
