#!/usr/bin/env bash
# tallyscope-cli health's peak resident memory for a large fleet in each
# output format. The registers are simulated by one tallyscope-sim process on
# loopback; the target list names each of them several times over, so that
# TARGETS rows with every finding come from REGISTERS listening ports.
#
#   bench/health_memory_bench.sh [BUILD_DIR] [TARGETS] [REGISTERS]
#   (defaults: build/release, 20000 targets, 2000 registers)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
targets=${2:-20000}
registers=${3:-2000}
cli=$build/cli/tallyscope-cli
sim=$build/sim/tallyscope-sim
for program in "$cli" "$sim"; do
  [ -x "$program" ] || { echo "health_memory_bench: $program not built" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "health_memory_bench: /usr/bin/time is needed (Debian package time)" >&2; exit 1; }

work=$(mktemp -d)
sim_pid=""
trap '[ -n "$sim_pid" ] && { kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; }; rm -rf "$work"' EXIT

"$sim" --count "$registers" --listen 127.0.0.1:0 --no-ofd --registered >"$work/sim.out" 2>&1 &
sim_pid=$!
line=""
for _ in $(seq 600); do
  line=$(grep -m1 "слушают TCP" "$work/sim.out" || true)
  [ -n "$line" ] && break
  sleep 0.1
done
[ -n "$line" ] || { echo "health_memory_bench: the simulator did not start" >&2; cat "$work/sim.out" >&2; exit 1; }
first=$(echo "$line" | sed -E 's/.*TCP 127\.0\.0\.1:([0-9]+) .*/\1/')
for ((i = 0; i < targets; i++)); do echo "127.0.0.1:$((first + i % registers))"; done >"$work/fleet.txt"

echo "| format | targets | wall | health peak RSS | output |"
echo "|---|---|---|---|---|"
for format in table csv json; do
  status=0
  /usr/bin/time -f "%e %M" -o "$work/time" \
    "$cli" health -T "$work/fleet.txt" --jobs 64 --format "$format" >"$work/out" 2>"$work/err" || status=$?
  # 0 in order, 3 a warning: anything else is a failed run.
  if [ "$status" -ne 0 ] && [ "$status" -ne 3 ]; then
    echo "health_memory_bench: $format: exit $status" >&2
    tail -3 "$work/err" >&2
    exit 1
  fi
  read -r wall rss <"$work/time"
  printf "| %s | %d | %.1f s | %.1f MB | %.1f MB |\n" "$format" "$targets" "$wall" \
    "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$(awk -v b="$(stat -c %s "$work/out")" 'BEGIN { print b / 1048576 }')"
done
