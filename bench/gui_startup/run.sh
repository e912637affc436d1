#!/usr/bin/env bash
# Start-up of tallyscope next to a minimal Qt Widgets window, in one Xvfb
# session: time from launch to the window's first paint, and resident memory
# at that moment. Runs alternate between the two programs.
# Usage: bench/gui_startup/run.sh [BUILD_DIR] [RUNS]   (default: build, 10)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-10}
gui=$build/gui/tallyscope
minimal=$build/bench/bench_minimal_window
for program in "$gui" "$minimal"; do
  [ -x "$program" ] || { echo "gui_startup: $program not built" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TALLYSCOPE_PROFILES_DIR=$work

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  runs=$1; gui=$2; minimal=$3
  measure() {
    TALLYSCOPE_STARTUP_PROBE=$(date +%s%N) "$@" 2>/dev/null | grep "^shown_ms="
  }
  measure "$minimal" >/dev/null; measure "$gui" >/dev/null   # warm the file cache
  for i in $(seq "$runs"); do
    echo "minimal $(measure "$minimal")"
    echo "tallyscope $(measure "$gui")"
  done
' _ "$runs" "$gui" "$minimal" >"$work/runs.txt"

# "min median max" of one column of numbers.
stats() { sort -n | awk '{ v[NR] = $1 } END { printf "min %s median %s max %s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }

summary() {
  local name=$1 rows
  rows=$(grep "^$name " "$work/runs.txt" | sed 's/.*shown_ms=\([0-9.]*\) rss_kb=\([0-9]*\)/\1 \2/')
  printf "%-11s runs=%d  shown_ms: %s  rss_kb: %s\n" "$name" "$(echo "$rows" | wc -l)" \
    "$(echo "$rows" | cut -d' ' -f1 | stats)" "$(echo "$rows" | cut -d' ' -f2 | stats)"
}
summary minimal
summary tallyscope
