#!/usr/bin/env bash
# Installs what is missing, builds Release and plays a short session on the simulated desktop:
# a target window "记事本" takes the focus, the hotkey ctrl+alt+space opens the overlay (visible
# on the X display for a few seconds), the pointer moves onto the first item, a press and release
# of the right button choose it, and the notification-area menu ends the program. Then it prints
# what the target window received. The program runs from a temporary copy, so it starts from the
# installation defaults and leaves build/release/config.json alone.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/build-release.sh

# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
display_or_private_xvfb "the overlay shows"

work=$(mktemp -d)
trap 'rm -rf "$work"; if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi' EXIT
cp "$root/build/release/revivov" "$work/"
cp -r "$root/resources/." "$work/"

# The default first ring has six items: the first spans 0° to 60° clockwise from up, so its
# middle lies at 30°, 97 px from the centre (960, 540) where the overlay opens at the cursor.
cat >"$work/demo.sim" <<'SCRIPT'
wait 2000
window notes 记事本
wait 500
key ctrl+alt+space
wait 1500
move 1009 456
wait 1500
down right
wait 100
up right
wait 1500
menu 退出
tray right
SCRIPT

echo "== playing the session (about 8 s): target window, hotkey, a choice, the text arriving"
status=0
REVIVOV_SIM_SCRIPT="$work/demo.sim" REVIVOV_SIM_LOG="$work/demo.log" "$work/revivov" || status=$?

echo "== what the target window received"
received=""
while IFS= read -r line; do
  window=$(sed -e 's/.*"window":"\([^"]*\)".*/\1/' <<<"$line")
  text=$(sed -e 's/.*"text":"\(\([^"\\]\|\\.\)*\)".*/\1/' <<<"$line")
  received+="$window: $text"$'\n'
done < <(grep '"event":"received"' "$work/demo.log" || true)
if [ -z "$received" ]; then
  cp "$work/demo.log" build/release/demo.log
  echo "nothing (the session's transcript is build/release/demo.log)"
  exit 1
fi
printf "%s" "$received"
exit "$status"
