# The start-up tests run the program, and its main steps in a helper, as further processes of the
# simulated build, which exists only off Windows.
include(${CMAKE_SOURCE_DIR}/cmake/simulated-desktop-tests.cmake)
revivov_drop_simulated_desktop_tests(app_tests)
if(NOT WIN32)
  add_executable(app_helper ${CMAKE_CURRENT_LIST_DIR}/app_helper.cpp)
  target_compile_options(app_helper PRIVATE ${REVIVOV_WARNINGS})
  target_link_libraries(app_helper PRIVATE revivov_core)
  target_compile_definitions(app_tests PRIVATE REVIVOV_APP_HELPER="$<TARGET_FILE:app_helper>")
  target_compile_definitions(app_tests PRIVATE REVIVOV_PROGRAM="$<TARGET_FILE:revivov>")
  add_dependencies(app_tests app_helper revivov)
endif()
