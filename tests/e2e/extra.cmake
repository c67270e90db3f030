# The whole road runs on the simulated desktop, which exists only off Windows.
if(WIN32 AND TARGET e2e_tests)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/e2e_tests_none.cpp "// No test here runs on Windows.\n")
  set_property(TARGET e2e_tests PROPERTY SOURCES ${CMAKE_CURRENT_BINARY_DIR}/e2e_tests_none.cpp)
endif()
