#!/usr/bin/env bash
# The Windows leg of the tests: builds the libraries (scripts/windows-deps.sh, quick on a warm
# cache), the Windows program, its package and its tests, then runs the tests as Windows programs
# under Wine, with a fresh 64-bit prefix in a temporary folder and a private Xvfb as its display,
# and last runs the overlay drawing benchmark there briefly for its figures.
# Wine's server and Xvfb are ended afterwards, also when something fails.
# Usage: scripts/windows-test.sh [ctest arguments...]
# Environment: REVIVOV_WIN_BUILD_DIR (default build/win), REVIVOV_WIN_DEPS, REVIVOV_JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
started=$(date +%s)

bash scripts/deps.sh --windows
build="${REVIVOV_WIN_BUILD_DIR:-$root/build/win}"
export REVIVOV_WIN_BUILD_DIR=$build
jobs=${REVIVOV_JOBS:-$(nproc)}

# The prefix exists before the build: test discovery runs the test programs under Wine.
work=$(mktemp -d "${TMPDIR:-/tmp}/revivov-wine.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
# No .NET or HTML engine: Wine would offer to install them.
export WINEDLLOVERRIDES="mscoree,mshtml="

# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
start_private_xvfb
finish() {
  local status=$?
  exec 8>&-
  wineserver -k >/dev/null 2>&1 || true
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
  echo "== Windows leg: $([ $status -eq 0 ] && echo passed || echo FAILED) in $(($(date +%s) - started)) s"
  exit $status
}
trap finish EXIT
echo "== Wine prefix $WINEPREFIX on DISPLAY=$DISPLAY"
wine wineboot --init >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
wineserver -w  # until the prefix is complete and its processes have ended

echo "== Windows build"
bash scripts/windows-build.sh -j "$jobs"
bash scripts/windows-package.sh >/dev/null

# The test programs find their DLLs in the libraries' prefix and the compiler's runtime folder.
prefix=$(bash scripts/windows-deps.sh --prefix)
to_windows_path() { local p=${1//\//\\}; echo "Z:$p"; }
WINEPATH="$(to_windows_path "$prefix/bin");$(to_windows_path /usr/x86_64-w64-mingw32/lib)"
export WINEPATH

# One Windows process lives through all tests, so that Wine's desktop and service processes start
# once, with their output away from CTest's pipes (which they would otherwise hold open), and stay.
mkfifo "$work/idle"
wine "$build/tests/win32_helper.exe" idle <"$work/idle" >"$work/idle.log" 2>&1 &
exec 8>"$work/idle"
for _ in $(seq 1 600); do
  grep -qs '^ready' "$work/idle.log" && break
  sleep 0.1
done
grep -qs '^ready' "$work/idle.log" || { cat "$work/idle.log" >&2; echo "Wine did not start its desktop" >&2; exit 1; }

echo "== Windows tests under Wine"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"

# Windows' Tk draws for real on the Xvfb: the figures go to the log. None is checked against a
# limit; the leg fails only when the benchmark cannot run. Half a second per case (about 16 s in
# all) outweighs the first timed round, which also paints the case's set-up.
echo "== Drawing benchmark under Wine (bench/overlay_draw_bench.cpp)"
wine "$build/bench/overlay_draw_bench.exe" --benchmark_min_time=0.5 --benchmark_color=false
