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

summary() {
  local name=$1
  grep "^$name " "$work/runs.txt" | sed 's/.*shown_ms=\([0-9.]*\) rss_kb=\([0-9]*\)/\1 \2/' |
    sort -n | awk -v name="$name" '
      { t[NR] = $1; m[NR] = $2 }
      END {
        n = NR; mid = int((n + 1) / 2)
        asort(m)
        printf "%-11s runs=%d  shown_ms: min %.1f median %.1f max %.1f  rss_kb: median %d\n",
               name, n, t[1], t[mid], t[n], m[mid]
      }'
}
summary minimal
summary tallyscope
