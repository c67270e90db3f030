# The platform tests start a second process of the simulated build (named objects between
# processes, scripted sessions). The simulated desktop exists only off Windows.
include(${CMAKE_SOURCE_DIR}/cmake/simulated-desktop-tests.cmake)
revivov_drop_simulated_desktop_tests(platform_tests)
if(NOT WIN32)
  add_executable(sim_helper ${CMAKE_CURRENT_LIST_DIR}/sim_helper.cpp)
  target_compile_options(sim_helper PRIVATE ${REVIVOV_WARNINGS})
  target_link_libraries(sim_helper PRIVATE revivov_core)
  target_compile_definitions(platform_tests PRIVATE REVIVOV_PLATFORM_HELPER="$<TARGET_FILE:sim_helper>")
  add_dependencies(platform_tests sim_helper)
endif()
