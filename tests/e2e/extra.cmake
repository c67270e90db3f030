# The whole road runs on the simulated desktop, which exists only off Windows.
include(${CMAKE_SOURCE_DIR}/cmake/simulated-desktop-tests.cmake)
revivov_drop_simulated_desktop_tests(e2e_tests)
