# The start-up tests run the program, and its main steps in a helper, as further processes of the
# simulated build, which exists only off Windows.
if(WIN32)
  get_target_property(app_test_sources app_tests SOURCES)
  list(FILTER app_test_sources EXCLUDE REGEX "/(startup|single_instance|second_instance|program)_test\\.cpp$")
  set_property(TARGET app_tests PROPERTY SOURCES ${app_test_sources})
else()
  add_executable(app_helper ${CMAKE_CURRENT_LIST_DIR}/app_helper.cpp)
  target_compile_options(app_helper PRIVATE ${REVIVOV_WARNINGS})
  target_link_libraries(app_helper PRIVATE revivov_core)
  target_compile_definitions(app_tests PRIVATE REVIVOV_APP_HELPER="$<TARGET_FILE:app_helper>")
  target_compile_definitions(app_tests PRIVATE REVIVOV_PROGRAM="$<TARGET_FILE:revivov>")
  add_dependencies(app_tests app_helper revivov)
endif()
