#!/usr/bin/env bash
# Installs what is missing and builds the program in Release (build/release/revivov).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DREVIVOV_TESTS=OFF >/dev/null
cmake --build build/release --target revivov
