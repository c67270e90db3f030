# Tests on the simulated desktop stay off Windows, where it does not exist.
include(${CMAKE_SOURCE_DIR}/cmake/simulated-desktop-tests.cmake)
revivov_drop_simulated_desktop_tests(config_tests)
# The kill-loop test of saves kills this helper at random moments of its saves.
if(NOT WIN32)
  add_executable(config_helper ${CMAKE_CURRENT_LIST_DIR}/config_helper.cpp)
  target_compile_options(config_helper PRIVATE ${REVIVOV_WARNINGS})
  target_link_libraries(config_helper PRIVATE revivov_core)
  target_compile_definitions(config_tests PRIVATE REVIVOV_CONFIG_HELPER="$<TARGET_FILE:config_helper>")
  add_dependencies(config_tests config_helper)
endif()
# Killing processes and symbolic links: POSIX only.
if(WIN32 AND TARGET config_tests)
  get_target_property(config_test_sources config_tests SOURCES)
  list(FILTER config_test_sources EXCLUDE REGEX "/config_store_posix_test\\.cpp$")
  set_property(TARGET config_tests PROPERTY SOURCES ${config_test_sources})
endif()
