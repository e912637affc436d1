#!/usr/bin/env bash
# Wall time of the whole network search over one /24 with two candidates (one
# listening device, one with port 8200 closed), on hosts in network
# namespaces made here. Needs root.
#
#   bench/scan_bench.sh TALLYSCOPE-CLI TALLYSCOPE-SIM [RUNS]
set -uo pipefail

CLI=${1:?usage: $0 TALLYSCOPE-CLI TALLYSCOPE-SIM [RUNS]}
SIM=${2:?usage: $0 TALLYSCOPE-CLI TALLYSCOPE-SIM [RUNS]}
RUNS=${3:-5}
[ "$(id -u)" -eq 0 ] || { echo "scan_bench: needs root to create network namespaces"; exit 77; }

source "$(dirname "$0")/../tests/netns/netns_hosts.sh"
trap netns_cleanup EXIT
netns_start || { echo "scan_bench: network namespaces unavailable"; exit 77; }

netns_join scan 02:00:00:00:00:77 198.18.7.77/24
netns_join a 00:22:00:0a:00:01 198.18.7.10/24
netns_join b 00:22:00:0b:00:02 198.18.7.11/24
SCANNER=$(netns_name scan)
netns_sim_args "$SIM" 198.18.7.10
netns_spawn a "$SIM" "${NETNS_SIM_ARGS[@]}" >/dev/null 2>&1
netns_wait_for netns_listening a t 198.18.7.10

times=()
for run in $(seq "$RUNS"); do
    # Each run starts from an empty neighbour table, as after a fresh boot.
    ip -n "$SCANNER" neigh flush dev eth0
    start=$(date +%s%N)
    found=$(ip netns exec "$SCANNER" "$CLI" scan 2>/dev/null)
    end=$(date +%s%N)
    [ "$found" = "198.18.7.10:8200" ] || { echo "scan_bench: run $run found '$found'"; exit 1; }
    ms=$(( (end - start) / 1000000 ))
    times+=("$ms")
    echo "run $run: $ms ms"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (RUNS + 1) / 2 ))p")
echo "scan of one /24 with two candidates: median $median ms over $RUNS runs (target: at most 1600 ms)"
