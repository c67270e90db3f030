# The hook listeners' tests run on the simulated desktop, which exists only off Windows.
if(WIN32)
  get_target_property(triggers_test_sources triggers_tests SOURCES)
  list(FILTER triggers_test_sources EXCLUDE REGEX "/[a-z_]*(_listener|hook_stress)_test\\.cpp$")
  set_property(TARGET triggers_tests PROPERTY SOURCES ${triggers_test_sources})
endif()
