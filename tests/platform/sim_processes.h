// Starts the platform tests' helper program and waits for it.
#pragma once

#include <string>
#include <vector>

#include "support/child_program.h"

namespace testsupport {

// Runs the helper with arguments and extra environment entries ("NAME=value"); its exit status,
// or -1 when it could not run or did not exit normally.
inline int run_helper(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& extra_env = {}) {
  return run_program(REVIVOV_PLATFORM_HELPER, arguments, extra_env);
}

}  // namespace testsupport
