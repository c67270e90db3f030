#!/usr/bin/env bash
# Installs the Debian packages the build and tests need. Quick when all are present.
# Usage: scripts/deps.sh [--windows] [extra packages...]
#   --windows adds what the Windows build and its tests need (cross compiler, source-package
#   tools, Wine, xdotool).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  tcl8.6-dev tk8.6-dev libxft-dev nlohmann-json3-dev libicu-dev libzip-dev libexpat1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils fonts-noto-cjk
  g++-mingw-w64-x86-64-posix
  clang libclang-rt-14-dev
)
# The Windows build: scripts/windows-deps.sh, scripts/windows-package.sh; its tests under Wine:
# scripts/windows-test.sh (Debian's wine runs 64-bit programs; xdotool types on its X display,
# xwd of x11-apps takes its screenshot).
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix dpkg-dev tcl8.6 zip wine xdotool x11-apps)
if [ "${1:-}" = "--windows" ]; then
  shift
  PACKAGES+=("${WINDOWS_PACKAGES[@]}")
fi
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
