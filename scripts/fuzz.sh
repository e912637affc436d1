#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz, clang, build/fuzz) and runs each
# for a while.
#
#   scripts/fuzz.sh [--smoke] [--time SECONDS] [TARGET...]
#
# TARGET: a folder name under fuzz/corpus/ (device_answer, sim_commands, ...);
# every target when none is given. SECONDS per target: --time, else
# $TALLYSCOPE_FUZZ_SECONDS, else 20.
#
# The seed corpus in fuzz/corpus/ is only ever read. By hand, what a run
# discovers is kept in build/fuzz/corpus/TARGET/ for the next run; --smoke
# (scripts/test.sh) starts each target from a fresh copy of its seeds and
# throws the copy away, so every smoke run does the same work. Crash inputs go
# to build/fuzz/crashes/TARGET/. Exits 1 when a target crashed, after printing
# its report and the command that replays the input.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '2,16s/^# \{0,1\}//p' "$0" >&2
  exit "$1"
}

seconds=${TALLYSCOPE_FUZZ_SECONDS:-20}
smoke=false
targets=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --smoke) smoke=true ;;
    --time)
      [[ $# -ge 2 && $2 =~ ^[1-9][0-9]*$ ]] || usage 2
      seconds=$2
      shift
      ;;
    -h | --help) usage 0 ;;
    -*) usage 2 ;;
    *) targets+=("$1") ;;
  esac
  shift
done
if [[ ${#targets[@]} -eq 0 ]]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
for target in "${targets[@]}"; do
  [[ -d fuzz/corpus/$target ]] || { echo "fuzz.sh: no target $target (see fuzz/corpus/)" >&2; exit 2; }
done

started=$SECONDS
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
echo "fuzz: built in $((SECONDS - started)) s"

out=build/fuzz
scratch=
if $smoke; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/tallyscope-fuzz.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for target in "${targets[@]}"; do
  binary=$out/fuzz/fuzz_$target
  crashes=$out/crashes/$target
  log=$out/logs/$target.log
  if $smoke; then
    work=$scratch/$target
    cp -r "fuzz/corpus/$target" "$work"
    corpora=("$work")
  else
    work=$out/corpus/$target
    mkdir -p "$work"
    corpora=("$work" "fuzz/corpus/$target")
  fi
  mkdir -p "$crashes" "$(dirname "$log")"
  rm -f "$crashes"/*
  # -timeout: an input taking longer counts as a finding (the driver's own
  # deadlines stay far below it).
  options=(-max_total_time="$seconds" -timeout=25 -print_final_stats=1 -artifact_prefix="$crashes/")
  [[ -f fuzz/dict/$target.dict ]] && options+=(-dict="fuzz/dict/$target.dict")

  status=0
  "$binary" "${options[@]}" "${corpora[@]}" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
  printf 'fuzz %-18s %9s runs in %ss  %s\n' "$target" "${runs:-?}" "$seconds" "$coverage"
  if [[ $status -ne 0 ]]; then
    failed+=("$target")
    echo "---- fuzz_$target failed (exit $status); its report ($log):"
    # "|| true": an empty grep or a head that stops early must not end the script here.
    grep -Ev '^#[0-9]|NEW_FUNC|^INFO:|^stat::' "$log" | cut -c 1-300 | tail -n 40 || true
    for input in "$crashes"/*; do
      [[ -f $input ]] || continue
      echo "---- reproducer $input ($(stat -c %s "$input") bytes), first bytes:"
      od -A d -c "$input" | head -n 12 || true
      echo "---- replay it with: $binary $input"
      echo "     (once fixed, keep it as a seed: cp $input fuzz/corpus/$target/)"
    done
  fi
done
echo "fuzz: built and ran ${#targets[@]} targets in $((SECONDS - started)) s"

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: crashes in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: no crash"
