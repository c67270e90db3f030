#!/usr/bin/env bash
# Installs what is missing, builds Release and starts the program (on a private Xvfb when
# there is no display). Extra arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DREVIVOV_TESTS=OFF >/dev/null
cmake --build build/release --target revivov

if [ -z "${DISPLAY:-}" ]; then
  # shellcheck source=scripts/xvfb.sh
  source scripts/xvfb.sh
  start_private_xvfb
  echo "No display found: running on a private Xvfb at DISPLAY=$DISPLAY" >&2
fi
build/release/revivov "$@"
