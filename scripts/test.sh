#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer configuration and runs every test under a
# private Xvfb, then the Windows leg (scripts/windows-test.sh: the Windows build and its tests
# under Wine, and the drawing benchmark's figures there). Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/deps.sh

build="${REVIVOV_BUILD_DIR:-$root/build/asan}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DREVIVOV_SANITIZE=ON -DREVIVOV_WERROR=ON \
  -DREVIVOV_BENCH=ON >/dev/null
cmake --build "$build"

echo "== format check"
bash scripts/format.sh --check

echo "== Windows cross-compile of src/platform with the Win32 backend"
if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
  cmake -S cmake/platform-check -B "$build/windows-platform" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
  cmake --build "$build/windows-platform"
else
  echo "SKIPPED: x86_64-w64-mingw32-g++-posix is missing (apt-get install g++-mingw-w64-x86-64-posix)"
fi

echo "== race check of the hook threads (ThreadSanitizer build of tests/triggers)"
tsan_build="$build-tsan"
cmake -S "$root" -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DREVIVOV_TSAN=ON -DREVIVOV_WERROR=ON >/dev/null
cmake --build "$tsan_build" --target triggers_tests
TSAN_OPTIONS="halt_on_error=1" "$tsan_build/tests/triggers_tests" --gtest_brief=1

echo "== fuzz smoke (scripts/fuzz.sh: every target a few seconds)"
REVIVOV_FUZZ_BUILD_DIR="$build-fuzz" bash scripts/fuzz.sh 5

# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
start_private_xvfb
echo "== tests on DISPLAY=$DISPLAY"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
# Each display test starts an Xvfb of its own (tests/support/test_main.cpp), so no test can take
# another's keyboard focus; the one above serves the helper programs run outside ctest.
ctest --output-on-failure -j "$(nproc)"

# The Windows program and its tests under Wine, in a build folder beside this one.
echo "== Windows leg (scripts/windows-test.sh)"
cd "$root"
REVIVOV_WIN_BUILD_DIR="$build-win" bash scripts/windows-test.sh
