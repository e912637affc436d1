#!/usr/bin/env bash
# tallyscope-cli health over a fleet of simulated registers, all served by one
# tallyscope-sim process on loopback: wall time of the whole check and the
# command's peak resident memory, next to the ideal time where the registers
# answer late (registers × queries per register × delay ÷ jobs).
#
#   bench/health_bench.sh [BUILD_DIR]        (default: build/release)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
cli=$build/cli/tallyscope-cli
sim=$build/sim/tallyscope-sim
for program in "$cli" "$sim"; do
  [ -x "$program" ] || { echo "health_bench: $program not built" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "health_bench: /usr/bin/time is needed (Debian package time)" >&2; exit 1; }

queries=5  # identity, FN status, shift status, date and time, power flag
work=$(mktemp -d)
sim_pid=""
stop_fleet() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  sim_pid=""
}
trap 'stop_fleet; rm -rf "$work"' EXIT

# start_fleet COUNT DELAY_MS: the registers on free consecutive ports, their
# targets in $work/fleet.txt.
start_fleet() {
  local count=$1 delay=$2
  "$sim" --count "$count" --listen 127.0.0.1:0 --no-ofd --registered --delay "$delay" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  local line=""
  for _ in $(seq 600); do
    line=$(grep -m1 "слушают TCP" "$work/sim.out" || true)
    [ -n "$line" ] && break
    sleep 0.1
  done
  [ -n "$line" ] || { echo "health_bench: the simulator did not start" >&2; cat "$work/sim.out" >&2; exit 1; }
  local first
  first=$(echo "$line" | sed -E 's/.*TCP 127\.0\.0\.1:([0-9]+) .*/\1/')
  seq "$first" $((first + count - 1)) | sed 's/^/127.0.0.1:/' >"$work/fleet.txt"
}

# check COUNT DELAY_MS JOBS: one run; prints a row of the table.
check() {
  local count=$1 delay=$2 jobs=$3
  local status=0
  /usr/bin/time -f "%e %M" -o "$work/time" \
    "$cli" health -T "$work/fleet.txt" --jobs "$jobs" --format csv >"$work/out.csv" 2>"$work/err" || status=$?
  local rows findings
  rows=$(($(wc -l <"$work/out.csv") - 1))
  findings=$((count * 7))
  if [ "$status" -ne 0 ] || [ "$rows" -ne "$findings" ] || grep -q ",no-answer," "$work/out.csv"; then
    echo "health_bench: $count registers, jobs $jobs: exit $status, $rows of $findings findings" >&2
    grep -m3 ",no-answer," "$work/out.csv" >&2 || true
    exit 1
  fi
  read -r wall rss <"$work/time"
  local ideal ratio
  if [ "$delay" -gt 0 ]; then
    ideal=$(awk -v n="$count" -v q="$queries" -v d="$delay" -v j="$jobs" 'BEGIN { printf "%.2f", n * q * d / 1000 / j }')
    ratio=$(awk -v w="$wall" -v i="$ideal" 'BEGIN { printf "%.2f", w / i }')
  else
    ideal="—"
    ratio="—"
  fi
  printf "| %5d | %5d ms | %4d | %7.2f s | %7s | %5s | %6.1f MB |\n" "$count" "$delay" "$jobs" "$wall" "$ideal" "$ratio" \
    "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')"
}

echo "| registers | delay | jobs | wall | ideal | wall/ideal | CLI peak RSS |"
echo "|---|---|---|---|---|---|---|"
start_fleet 1000 0
check 1000 0 16
check 1000 0 64
stop_fleet
start_fleet 100 50
check 100 50 1
check 100 50 16
stop_fleet
start_fleet 1000 50
check 1000 50 16
check 1000 50 64
stop_fleet
