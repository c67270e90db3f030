#!/usr/bin/env bash
# The packaged program under Wine: it starts and shows its settings window (a screenshot of the
# display, once painted, is kept in the artefacts folder); a second start exits with 0 and leaves
# the first one running with its one window.
# Usage: program_check.sh <package folder> <artefacts folder>   (WINEPREFIX and DISPLAY set)
set -euo pipefail
package=$1
artefacts=$2
[ -f "$package/revivov.exe" ] || { echo "no $package/revivov.exe: run scripts/windows-package.sh" >&2; exit 1; }
mkdir -p "$artefacts"
# A copy, so that the configuration and log the program writes stay out of the package.
dir=$(mktemp -d "${TMPDIR:-/tmp}/revivov-program.XXXXXX")
first=""
finish() {
  local status=$?
  if [ -n "$first" ]; then
    kill "$first" 2>/dev/null || true
    wait "$first" 2>/dev/null || true
  fi
  rm -rf "$dir"
  exit $status
}
trap finish EXIT
cp -r "$package/." "$dir/"
unset WINEPATH  # the package brings its own DLLs

wait_for() { # seconds, command...: true once the command succeeds within the time
  local limit=$(($(date +%s) + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s)" -lt "$limit" ] || return 1
    sleep 0.2
  done
}

# xdotool search, again when a window vanished while it walked the tree (it then fails with an X
# error): fails only when nothing matches.
find_windows() {
  local n
  for n in 1 2 3 4 5; do
    xdotool search "$@" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

wine "$dir/revivov.exe" >"$dir/first.out" 2>&1 &
first=$!
if ! wait_for 90 find_windows --onlyvisible --name '^Revivov$'; then
  echo "no settings window appeared; the program's output:" >&2
  cat "$dir/first.out" >&2
  exit 1
fi
# shellcheck source=tests/win32/screenshot.sh
source "$(dirname "$0")/screenshot.sh"
screenshot "$artefacts/revivov-settings.xwd"

status=0
wine "$dir/revivov.exe" >"$dir/second.out" 2>&1 || status=$?
if [ $status -ne 0 ]; then
  echo "the second start exited with $status" >&2
  cat "$dir/second.out" >&2
  exit 1
fi
# The second start leaves at once (the guard tests show its signal reaching the first instance):
# still one settings window, and the first instance runs on.
windows=$(find_windows --onlyvisible --name '^Revivov$' | wc -l)
[ "$windows" -eq 1 ] || { echo "$windows settings windows after the second start" >&2; exit 1; }
kill -0 "$first" || { echo "the first instance ended" >&2; exit 1; }
echo "the second start exited with 0; the first instance runs on"
