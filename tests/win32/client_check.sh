#!/usr/bin/env bash
# The packaged program with a real client under Wine: Wine's own notepad, a program nobody here
# wrote, driven by real X input (xdotool) as a user would. The program is installed in a folder
# with a Chinese name. Checked:
#   - the program saves its configuration in that folder and shows its settings window;
#   - the start key opens the overlay above notepad, see-through where it shows its key colour;
#     Escape closes it, and notepad receives nothing;
#   - a right-button hold chooses on its release (the default selection mode): a text item arrives
#     in notepad and the earlier clipboard comes back; a key-combination item selects all there;
#   - in that mode Enter chooses the item under the pointer of an overlay the start key opened;
#   - the start key pressed again closes the overlay;
#   - a second start brings the hidden settings window back.
# Notepad's text is read back through the clipboard (select all, copy) by win32_helper. Screenshots
# (taken once the window has painted) go to the artefacts folder.
# Usage: client_check.sh <package folder> <artefacts folder> <win32_helper.exe>
#        (WINEPREFIX, DISPLAY and WINEPATH set)
set -euo pipefail
package=$1
artefacts=$2
helper=$3
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$package/revivov.exe" ] || { echo "no $package/revivov.exe: run scripts/windows-package.sh" >&2; exit 1; }
mkdir -p "$artefacts"
work=$(mktemp -d "${TMPDIR:-/tmp}/revivov-client.XXXXXX")
dir="$work/测试 文件夹"
pids=()
finish() {
  local status=$?
  local pid
  if [ $status -ne 0 ]; then
    xwd -root -silent >"$artefacts/client-failure.xwd" 2>/dev/null || true
    echo "screenshot: $artefacts/client-failure.xwd" >&2
    for log in "$work"/*.out; do
      [ -f "$log" ] && { echo "--- $log" >&2; tail -20 "$log" >&2; }
    done
  fi
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
  exit $status
}
trap finish EXIT

wait_for() { # seconds, command...: true once the command succeeds within the time
  local limit=$(($(date +%s) + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s)" -lt "$limit" ] || return 1
    sleep 0.2
  done
}
fail() { echo "FAILED: $*" >&2; exit 1; }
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
# shellcheck source=tests/win32/screenshot.sh
source "$here/screenshot.sh"

# The clipboard's text, as a Windows program reads it.
clipboard() { wine "$helper" clipboard 2>/dev/null; }
clipboard_is() { [ "$(clipboard)" = "$1" ]; }
# Notepad's whole text: select all and copy, then read the clipboard.
notepad_text() {
  focus_notepad
  xdotool key --delay 80 ctrl+a ctrl+c
  sleep 0.3
  clipboard
}
notepad_text_is() { [ "$(notepad_text)" = "$1" ]; }
focus_notepad() {
  xdotool mousemove --window "$notepad" 200 150 click 1
  xdotool windowfocus --sync "$notepad" 2>/dev/null || true
}
# Notepad first, with the user's own copy on the clipboard.
wine notepad >"$work/notepad.out" 2>&1 &
pids+=($!)
wait_for 60 find_windows --onlyvisible --name 'Notepad' || fail "notepad did not appear"
notepad=$(find_windows --onlyvisible --name 'Notepad' | head -1)
focus_notepad
xdotool type --delay 60 before
xdotool key --delay 80 ctrl+a ctrl+c Delete
wait_for 10 clipboard_is before || fail "the user's copy is not on the clipboard: '$(clipboard)'"

# The program, installed in a Chinese-named folder, with one ring of a text item (the right half)
# and a key item (the left half). Its selection mode is the default: a right-button hold chooses
# on its release, and so does Enter; a left click does not.
mkdir -p "$dir"
cp -r "$package/." "$dir/"
cat >"$dir/config.json" <<'EOF'
{
  "rings": [{"name": "测试", "shortcut": "1", "items": ["你好，Revivov", "全选 => hotkey:ctrl+a"]}]
}
EOF
(unset WINEPATH; exec wine "$dir/revivov.exe") >"$work/first.out" 2>&1 &
pids+=($!)
wait_for 90 find_windows --onlyvisible --name '^Revivov$' || fail "no settings window appeared"
settings=$(find_windows --onlyvisible --name '^Revivov$' | head -1)
screenshot "$artefacts/client-settings.xwd"
grep -q '"config_version"' "$dir/config.json" || fail "the configuration was not saved in the Chinese-named folder"
# Hidden with its own button at the foot of the page list ("后台隐藏"), so notepad is in view.
height=$(xdotool getwindowgeometry "$settings" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
xdotool mousemove --window "$settings" 53 $((height - 48)) click 1
hidden() { ! find_windows --onlyvisible --name '^Revivov$' >/dev/null 2>&1; }
wait_for 10 hidden || fail "the settings window did not hide"

# The start key opens the overlay above notepad, see-through where it shows its key colour;
# Escape closes it, and notepad receives nothing.
overlay_open() { find_windows --onlyvisible --name '^radial_overlay$'; }
overlay_closed() { ! overlay_open; }
focus_notepad
xdotool type --delay 60 ok
xdotool mousemove --window "$notepad" 300 250
xdotool key ctrl+alt+space
wait_for 10 overlay_open || fail "the start key opened no overlay"
screenshot "$artefacts/client-overlay.xwd"
# A point of notepad's page far from the rings: notepad's white shows through the overlay.
eval "$(xdotool getwindowgeometry --shell "$notepad")"
seen=$(python3 "$here/xwd_info.py" "$artefacts/client-overlay.xwd" pixel $((X + 700)) $((Y + 600)))
[ "$seen" = "#ffffff" ] || fail "the overlay is not see-through over notepad: $seen at notepad's page"
xdotool key Escape
wait_for 10 overlay_closed || fail "Escape did not close the overlay"
wait_for 10 notepad_text_is ok || fail "notepad received something while the overlay was open: '$(notepad_text)'"
echo "the start key opened the overlay above notepad, see-through; Escape closed it; notepad received nothing"

# A right-button hold over notepad opens the overlay at the pointer; released over the text item,
# it closes the overlay and the text arrives. The earlier clipboard ("ok", copied just above)
# comes back a few seconds later; notepad is read only then, as its copy would count as the user's.
right_hold_choose() { # x y: notepad's point of the item, from the hold's start at 300,250
  xdotool mousemove --window "$notepad" 300 250
  xdotool mousedown 3
  wait_for 10 overlay_open || { xdotool mouseup 3; fail "the right-button hold opened no overlay"; }
  xdotool mousemove --window "$notepad" "$1" "$2"
  sleep 0.3
  xdotool mouseup 3
  wait_for 10 overlay_closed || fail "the right-button release did not close the overlay"
}
focus_notepad
right_hold_choose 400 250
wait_for 20 clipboard_is ok || fail "the earlier clipboard did not come back: '$(clipboard)'"
wait_for 10 notepad_text_is 'ok你好，Revivov' || fail "the text item did not arrive in notepad: '$(notepad_text)'"
echo "a right-button hold chose the text item: it arrived in notepad, and the earlier clipboard came back"

# The key item selects all in notepad: the next key typed replaces the whole text.
focus_notepad
right_hold_choose 200 250
sleep 1
xdotool type --delay 60 x
wait_for 10 notepad_text_is x || fail "the key item did not select all in notepad: '$(notepad_text)'"
echo "a right-button hold chose the key item: it selected all in notepad"

# Enter chooses too in this mode: the start key opens the overlay, the pointer rests on the text
# item, and Enter types it after what notepad holds; the clipboard notepad's read-back left ("x")
# comes back.
focus_notepad
xdotool mousemove --window "$notepad" 300 250
xdotool key ctrl+alt+space
wait_for 10 overlay_open || fail "the start key opened no overlay"
xdotool mousemove --window "$notepad" 400 250
sleep 0.3
xdotool key Return
wait_for 10 overlay_closed || fail "Enter did not choose (the overlay stayed open)"
wait_for 20 clipboard_is x || fail "the earlier clipboard did not come back: '$(clipboard)'"
wait_for 10 notepad_text_is 'x你好，Revivov' || fail "Enter did not type the text item: '$(notepad_text)'"
echo "Enter chose the text item under the pointer: it arrived in notepad"

# The start key again closes the open overlay, and notepad receives nothing.
focus_notepad
xdotool mousemove --window "$notepad" 300 250
xdotool key ctrl+alt+space
wait_for 10 overlay_open || fail "the start key opened no overlay"
sleep 0.5
xdotool key ctrl+alt+space
wait_for 10 overlay_closed || fail "the start key pressed again did not close the overlay"
wait_for 10 notepad_text_is 'x你好，Revivov' || fail "notepad received something from the start key: '$(notepad_text)'"
echo "the start key pressed again closed the overlay; notepad received nothing"

# A second start: the hidden settings window is back.
status=0
(unset WINEPATH; exec wine "$dir/revivov.exe") >"$work/second.out" 2>&1 || status=$?
[ $status -eq 0 ] || fail "the second start exited with $status"
wait_for 30 find_windows --onlyvisible --name '^Revivov$' || fail "the second start did not bring the settings window back"
screenshot "$artefacts/client-settings-again.xwd"
echo "a second start brought the settings window back"
