# Tests on the simulated desktop stay off Windows, where it does not exist.
include(${CMAKE_SOURCE_DIR}/cmake/simulated-desktop-tests.cmake)
revivov_drop_simulated_desktop_tests(settings_tests)

# The look tests keep pictures of the window they check under artefacts/settings/.
if(TARGET settings_tests AND NOT WIN32)
  find_package(X11 REQUIRED)
  target_sources(settings_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/screenshot.cpp)
  target_link_libraries(settings_tests PRIVATE X11::X11)
  target_compile_definitions(settings_tests PRIVATE REVIVOV_ARTEFACTS_DIR="${CMAKE_BINARY_DIR}/artefacts")
endif()
