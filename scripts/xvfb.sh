# Sourced: starts a private Xvfb on a free display number, exports DISPLAY, and ends it on exit.
# Sets XVFB_PID.
start_private_xvfb() {
  local dir
  dir=$(mktemp -d)
  Xvfb -displayfd 7 -screen 0 1920x1080x24 -dpi 96 -nolisten tcp -noreset 7>"$dir/display" >"$dir/log" 2>&1 &
  XVFB_PID=$!
  trap 'kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null' EXIT
  for _ in $(seq 1 100); do
    [ -s "$dir/display" ] && break
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then
      cat "$dir/log" >&2
      echo "Xvfb failed to start" >&2
      return 1
    fi
    sleep 0.1
  done
  [ -s "$dir/display" ] || { echo "Xvfb did not report a display" >&2; return 1; }
  export DISPLAY=":$(tr -d '[:space:]' <"$dir/display")"
  rm -rf "$dir"
}

# Keeps DISPLAY when one is set; else starts a private Xvfb and says so, naming what shows there.
display_or_private_xvfb() {
  [ -n "${DISPLAY:-}" ] && return 0
  start_private_xvfb || return 1
  echo "No display found: $1 on a private Xvfb at DISPLAY=$DISPLAY" >&2
}
