// Starts a program for the start-up tests and waits for it.
#pragma once

#include <string>
#include <vector>

#include "support/child_program.h"

namespace apptest {

using testsupport::run_program;

// The start-up tests' helper program (app_helper.cpp).
inline int run_app_helper(const std::vector<std::string>& arguments) {
  return run_program(REVIVOV_APP_HELPER, arguments);
}

}  // namespace apptest
