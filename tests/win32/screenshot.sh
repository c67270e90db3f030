# Sourced by the program checks: screenshot FILE takes a screenshot of the display once it has
# painted (two in a row with the same number of colours, and more than a few of them), so that a
# window is not caught blank at the moment it maps.
screenshot() {
  local here previous="" current n
  here=$(dirname "${BASH_SOURCE[0]}")
  for n in $(seq 1 50); do
    xwd -root -silent >"$1"
    current=$(python3 "$here/xwd_info.py" "$1" colours)
    if [ "$current" -gt 8 ] && [ "$current" = "$previous" ]; then
      echo "screenshot: $1"
      return
    fi
    previous=$current
    sleep 0.2
  done
  echo "screenshot (the display did not settle): $1"
}
