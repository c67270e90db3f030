# The platform tests start a second process of the simulated build (named objects between
# processes, scripted sessions). The simulated desktop exists only off Windows.
if(WIN32)
  get_target_property(platform_sources platform_tests SOURCES)
  list(FILTER platform_sources EXCLUDE REGEX "/sim_[^/]*_test\\.cpp$")
  set_property(TARGET platform_tests PROPERTY SOURCES ${platform_sources})
else()
  add_executable(sim_helper ${CMAKE_CURRENT_LIST_DIR}/sim_helper.cpp)
  target_compile_options(sim_helper PRIVATE ${REVIVOV_WARNINGS})
  target_link_libraries(sim_helper PRIVATE revivov_core)
  target_compile_definitions(platform_tests PRIVATE REVIVOV_PLATFORM_HELPER="$<TARGET_FILE:sim_helper>")
  add_dependencies(platform_tests sim_helper)
endif()
