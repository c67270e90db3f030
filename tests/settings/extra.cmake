# Tests on the simulated desktop stay off Windows, where it does not exist.
include(${CMAKE_SOURCE_DIR}/cmake/simulated-desktop-tests.cmake)
revivov_drop_simulated_desktop_tests(settings_tests)
