# Tests on the simulated desktop stay off Windows, where it does not exist.
include(${CMAKE_SOURCE_DIR}/cmake/simulated-desktop-tests.cmake)
revivov_drop_simulated_desktop_tests(tk_tests)
# Tk's colour chooser is a window of its own only off Windows; on Windows it is the system's modal
# dialog, which no Tk script can see or close.
if(WIN32 AND TARGET tk_tests)
  get_target_property(tk_test_sources tk_tests SOURCES)
  list(FILTER tk_test_sources EXCLUDE REGEX "/colour_chooser_test\\.cpp$")
  set_property(TARGET tk_tests PROPERTY SOURCES ${tk_test_sources})
endif()
