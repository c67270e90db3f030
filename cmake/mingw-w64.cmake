# Cross-compiling for 64-bit Windows with mingw-w64 (Debian's g++-mingw-w64-x86-64-posix: the
# posix thread model gives std::thread and std::mutex).
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DREVIVOV_WINDOWS_PREFIX=<folder with the Windows builds of the libraries>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(REVIVOV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${REVIVOV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${REVIVOV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${REVIVOV_MINGW_TRIPLE}-windres)

# Where the libraries built for Windows live (headers, import libraries, pkg-config files, DLLs).
set(REVIVOV_WINDOWS_PREFIX "$ENV{REVIVOV_WINDOWS_PREFIX}" CACHE PATH "Prefix of the libraries built for Windows")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES REVIVOV_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${REVIVOV_MINGW_TRIPLE})
if(REVIVOV_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${REVIVOV_WINDOWS_PREFIX})
  list(PREPEND CMAKE_PREFIX_PATH ${REVIVOV_WINDOWS_PREFIX})
  # pkg-config must read only the Windows builds' files, never the machine's own.
  set(ENV{PKG_CONFIG_LIBDIR} "${REVIVOV_WINDOWS_PREFIX}/lib/pkgconfig:${REVIVOV_WINDOWS_PREFIX}/share/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Windows 10 API surface; functions that older systems lack are looked up at run time.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00")
# No dependency on the compiler's own DLLs beside the executable.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
