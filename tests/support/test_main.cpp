#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string_view>

#include "support/private_display.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // ctest asks for a display of the test's own (see tests/CMakeLists.txt); listing needs none.
  const char* own = std::getenv("REVIVOV_TEST_OWN_DISPLAY");
  if (own != nullptr && std::string_view(own) == "1" && !testing::GTEST_FLAG(list_tests)) {
    const std::string failed = testsupport::start_private_display();
    if (!failed.empty()) {
      std::cerr << "No private X display for this test: " << failed << "\n";
      return 1;
    }
  }
  return RUN_ALL_TESTS();
}
