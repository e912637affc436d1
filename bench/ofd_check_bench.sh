#!/usr/bin/env bash
# Wall time of `tallyscope-cli ofd check` with its default time-outs (5 s to
# connect, 10 s for the OFD's answer) against a simulated register in the
# built-in client mode whose OFD answers, is down (a closed port) or is a
# black hole (accepts and stays silent). Everything on 127.0.0.1.
#
#   bench/ofd_check_bench.sh TALLYSCOPE-CLI TALLYSCOPE-SIM [RUNS]
set -uo pipefail

CLI=${1:?usage: $0 TALLYSCOPE-CLI TALLYSCOPE-SIM [RUNS]}
SIM=${2:?usage: $0 TALLYSCOPE-CLI TALLYSCOPE-SIM [RUNS]}
RUNS=${3:-3}
WORK=$(mktemp -d)
SIM_PID=
cleanup() {
    [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null && wait "$SIM_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

# Starts the simulator with a free register port and a free OFD port; sets TARGET.
start_sim() {
    "$SIM" --listen 127.0.0.1:0 --ofd 127.0.0.1:0 --registered --builtin-client "$@" >"$WORK/sim.out" 2>&1 &
    SIM_PID=$!
    for _ in $(seq 100); do
        TARGET=$(grep -o 'TCP 127\.0\.0\.1:[0-9]*' "$WORK/sim.out" | cut -d' ' -f2)
        [ -n "$TARGET" ] && return 0
        sleep 0.05
    done
    echo "ofd_check_bench: the simulator did not start"; exit 1
}

stop_sim() {
    kill "$SIM_PID" 2>/dev/null
    wait "$SIM_PID" 2>/dev/null
    SIM_PID=
}

measure() {
    local name=$1 expected=$2; shift 2
    start_sim "$@"
    local times=()
    for run in $(seq "$RUNS"); do
        start=$(date +%s%N)
        "$CLI" -t "$TARGET" ofd check >/dev/null 2>&1
        code=$?
        end=$(date +%s%N)
        [ "$code" -eq "$expected" ] || { echo "ofd_check_bench: $name: exit $code, expected $expected"; exit 1; }
        times+=($(( (end - start) / 1000000 )))
    done
    stop_sim
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (RUNS + 1) / 2 ))p")
    echo "$name: median $median ms over $RUNS runs"
}

measure "healthy OFD" 0
measure "OFD down (closed port)" 4 --ofd-down
measure "black-hole OFD" 4 --ofd-silent
