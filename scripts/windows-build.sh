#!/usr/bin/env bash
# Builds the Windows program (and, by default, its tests and benchmarks) with mingw-w64 and the
# real Win32 backend, against the libraries of scripts/windows-deps.sh (built first when missing).
# Usage: scripts/windows-build.sh [cmake --build arguments...]     e.g. --target revivov
# Environment: REVIVOV_WIN_BUILD_DIR (default build/win), REVIVOV_WIN_DEPS (the libraries' cache),
# REVIVOV_JOBS (parallel jobs of the libraries' and the program's builds, default nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/windows-deps.sh >&2
prefix=$(bash scripts/windows-deps.sh --prefix)
build="${REVIVOV_WIN_BUILD_DIR:-$root/build/win}"

# -O2: GCC 12 at -O3 reports a false -Wrestrict inside libstdc++'s string code. CTest (and test
# discovery) run the test programs through Wine (scripts/windows-test.sh).
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DREVIVOV_WINDOWS_PREFIX="$prefix" -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DREVIVOV_WERROR=ON -DREVIVOV_BENCH=ON >/dev/null
cmake --build "$build" -j "${REVIVOV_JOBS:-$(nproc)}" "$@"
