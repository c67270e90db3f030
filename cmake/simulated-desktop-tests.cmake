# The simulated desktop (src/platform/sim/) exists only off Windows, so on Windows a test folder's
# binary leaves out every test source that includes one of its headers, directly or through a
# header of the test folder. The folders' extra.cmake call this after the folder loop made their
# targets; a later test on the simulated desktop needs no list of names to stay off Windows.
include_guard(GLOBAL)

# Sets <result> to TRUE when <file> includes "platform/sim/..." itself or through a test header
# (of its own folder or named from tests/; followed to any depth, each header once).
function(revivov_uses_simulated_desktop file result)
  set(pending ${file})
  set(seen "")
  set(found FALSE)
  while(pending AND NOT found)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT EXISTS ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${current})
    file(STRINGS ${current} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      if(line MATCHES "\"platform/sim/")
        set(found TRUE)
        break()
      endif()
      # Test headers are named from their own folder or from tests/ (the tests' include folder).
      if(line MATCHES "\"([A-Za-z0-9_/]+\\.h)\"")
        get_filename_component(folder ${current} DIRECTORY)
        list(APPEND pending ${folder}/${CMAKE_MATCH_1} ${CMAKE_SOURCE_DIR}/tests/${CMAKE_MATCH_1})
      endif()
    endforeach()
  endwhile()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# On Windows: removes the sources of <target> that use the simulated desktop; a binary left
# without a source gets an empty one (the gtest main then finds no test).
function(revivov_drop_simulated_desktop_tests target)
  if(NOT WIN32 OR NOT TARGET ${target})
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(kept "")
  foreach(source IN LISTS sources)
    revivov_uses_simulated_desktop(${source} uses_sim)
    if(NOT uses_sim)
      list(APPEND kept ${source})
    endif()
  endforeach()
  if(NOT kept)
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_none.cpp)
    file(WRITE ${empty} "// No test of this folder runs on Windows.\n")
    set(kept ${empty})
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
endfunction()
