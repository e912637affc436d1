#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, build/fuzz) and runs each for a while.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target: the argument, else $TALLYSCOPE_FUZZ_SECONDS, else 20.
# TARGET: a folder name under fuzz/corpus/ (device_answer, sim_commands, ...);
# every target when none is given. The seed corpus in fuzz/corpus/ is only
# read: new inputs go to build/fuzz/corpus/, the last run's crash inputs to
# build/fuzz/crashes/.
# Exits 1 when a target crashed, after printing how to reproduce it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${TALLYSCOPE_FUZZ_SECONDS:-20}
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

out=build/fuzz
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for target in "${targets[@]}"; do
  binary=$out/fuzz/fuzz_$target
  [[ -x $binary ]] || { echo "fuzz.sh: no target fuzz_$target" >&2; exit 2; }
  work=$out/corpus/$target
  crashes=$out/crashes/$target
  log=$out/logs/$target.log
  mkdir -p "$work" "$crashes" "$(dirname "$log")"
  rm -f "$crashes"/*
  options=(-max_total_time="$seconds" -timeout=25 -print_final_stats=1 -artifact_prefix="$crashes/")
  [[ -f fuzz/dict/$target.dict ]] && options+=(-dict="fuzz/dict/$target.dict")

  status=0
  "$binary" "${options[@]}" "$work" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
  printf 'fuzz %-18s %9s runs in %ss  %s\n' "$target" "${runs:-?}" "$seconds" "$coverage"
  if [[ $status -ne 0 ]]; then
    failed+=("$target")
    echo "---- fuzz_$target failed (exit $status); its report:"
    grep -Ev '^#[0-9]|NEW_FUNC|^INFO:|^stat::' "$log" | cut -c 1-300 | tail -n 40
    for input in "$crashes"/*; do
      [[ -f $input ]] || continue
      echo "---- reproducer $input ($(stat -c %s "$input") bytes), first bytes:"
      od -A d -c "$input" | head -n 12
      echo "---- reproduce with: $binary $input"
    done
  fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: crashes in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: no crash in ${#targets[@]} targets"
