# The Win32 backend's own tests, run under Wine by scripts/windows-test.sh (or on Windows): real
# low-level hooks, SendInput, key state, named objects between two processes, the notification
# area, the hotkey listener on a key typed on the X display, and the packaged program itself.
# Their sources end in _check.cpp, not _test.cpp, so that the folder loop of tests/CMakeLists.txt,
# which builds every folder on every system, leaves them to this file: they are built on Windows
# only. They run one at a time (RUN_SERIAL): input sent to the desktop reaches whatever is in front.
if(NOT WIN32)
  return()
endif()

file(GLOB win32_check_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_check.cpp)
add_executable(win32_tests ${win32_check_sources})
target_compile_options(win32_tests PRIVATE ${REVIVOV_WARNINGS})
target_link_libraries(win32_tests PRIVATE revivov_test_support)
# Types on the X display under Wine; empty elsewhere (that test then skips).
find_program(REVIVOV_XDOTOOL xdotool)
if(NOT REVIVOV_XDOTOOL)
  set(REVIVOV_XDOTOOL "")
endif()
target_compile_definitions(win32_tests PRIVATE REVIVOV_XDOTOOL="${REVIVOV_XDOTOOL}")

# A second process for the named objects; the tests find it beside themselves.
add_executable(win32_helper ${CMAKE_CURRENT_LIST_DIR}/win32_helper.cpp)
target_compile_options(win32_helper PRIVATE ${REVIVOV_WARNINGS})
target_link_libraries(win32_helper PRIVATE revivov_core)
add_dependencies(win32_tests win32_helper)

gtest_discover_tests(win32_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  PROPERTIES LABELS "win32" TIMEOUT 120 RUN_SERIAL TRUE)

# The program as a user downloads it (scripts/windows-package.sh lays it out).
find_program(REVIVOV_BASH bash REQUIRED)
add_test(NAME Win32Program.StartsShowsSettingsAndSignalsFromASecondStart
  COMMAND ${REVIVOV_BASH} ${CMAKE_CURRENT_LIST_DIR}/program_check.sh ${CMAKE_BINARY_DIR}/package/revivov
          ${CMAKE_BINARY_DIR}/artefacts)
set_tests_properties(Win32Program.StartsShowsSettingsAndSignalsFromASecondStart PROPERTIES
  LABELS "win32" TIMEOUT 180 RUN_SERIAL TRUE)

# The packaged program with Wine's notepad as its client, driven by real X input.
add_test(NAME Win32Client.InAChineseFolder_OverlayOpensSeeThroughAboveNotepad_RightHoldTypesTextAndKeys_SecondStartShowsSettings
  COMMAND ${REVIVOV_BASH} ${CMAKE_CURRENT_LIST_DIR}/client_check.sh ${CMAKE_BINARY_DIR}/package/revivov
          ${CMAKE_BINARY_DIR}/artefacts $<TARGET_FILE:win32_helper>)
set_tests_properties(Win32Client.InAChineseFolder_OverlayOpensSeeThroughAboveNotepad_RightHoldTypesTextAndKeys_SecondStartShowsSettings
  PROPERTIES LABELS "win32" TIMEOUT 300 RUN_SERIAL TRUE)
