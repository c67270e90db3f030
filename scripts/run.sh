#!/usr/bin/env bash
# Installs what is missing, builds Release and starts the whole program (on a private Xvfb when
# there is no display). Extra arguments are passed to the program; its exit status is this
# script's.
#
# Off Windows the program runs on the simulated desktop: the settings window opens on the X
# display and the icon sits in the simulated notification area. A session script drives that
# desktop from outside (REVIVOV_SIM_SCRIPT, one command per line); REVIVOV_SIM_LOG writes what
# happened as JSON lines. This one opens the icon's menu and chooses "退出", which ends the run
# with status 0:
#
#   printf 'wait 2000\nmenu 退出\ntray right\n' > /tmp/exit.sim
#   REVIVOV_SIM_SCRIPT=/tmp/exit.sim REVIVOV_SIM_LOG=/tmp/run.log bash scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-release.sh

# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
display_or_private_xvfb "running"
echo "Revivov runs on the simulated Windows desktop: its settings window opens on DISPLAY=$DISPLAY;" \
  "the tray icon, hotkeys and other windows are simulated (bash scripts/demo.sh plays a session)." >&2
echo "Closing the settings window only hides it, as on Windows: press Ctrl+C here to end the program." >&2
status=0
build/release/revivov "$@" || status=$?
exit "$status"
