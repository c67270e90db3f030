#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each for SECONDS (default 10) on a copy of its seed corpus in fuzz/corpus/<target>,
# all at once, JOBS at a time (default: the number of cores). Exits non-zero when a target
# breaks; the input that broke it is kept in the build folder (crash-*, slow-unit-*, oom-*).
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds="${1:-10}"
shift || true

bash scripts/deps.sh
build="${REVIVOV_FUZZ_BUILD_DIR:-$root/build/fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREVIVOV_FUZZ=ON \
  -DREVIVOV_TESTS=OFF -DREVIVOV_WERROR=ON >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
runs="$build/runs"
mkdir -p "$runs"
jobs="${JOBS:-$(nproc)}"
pids=()
names=()
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  corpus="$runs/$target.corpus"
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$target" ] && cp -n fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
  (cd "$runs" && exec "$build/fuzz/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$runs/$target-" "$corpus" >"$runs/$target.log" 2>&1) &
  pids+=($!)
  names+=("$target")
done
failed=0
for i in "${!pids[@]}"; do
  log="$runs/${names[$i]}.log"
  if wait "${pids[$i]}"; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "${names[$i]}: ok, ${execs:-?} inputs in ${seconds}s"
  else
    echo "${names[$i]}: FAILED (log: $log)"
    grep -E "ERROR|broken promise|SUMMARY|Test unit written" "$log" | head -5 || true
    failed=1
  fi
done
exit $failed
