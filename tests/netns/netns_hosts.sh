# Hosts of their own for the network search: namespaces joined by a bridge in
# a hub namespace. Sourced by the system test and the benchmark; every name
# carries the caller's PID so parallel runs do not meet.
#
#   netns_start             creates the hub; returns 1 when namespaces are unavailable
#   netns_join NAME MAC ADDRESS/PREFIX   a new namespace with eth0 on the bridge
#   netns_spawn NAME CMD... runs CMD inside NAME in the background
#   netns_cleanup           ends the spawned processes, deletes the namespaces

NETNS_TAG=${NETNS_TAG:-$$}
NETNS_HUB=tsscan-hub-$NETNS_TAG
NETNS_ALL=()
NETNS_PIDS=()

must() { "$@" || { echo "setup failed: $*"; exit 1; }; }

netns_name() { echo "tsscan-$1-$NETNS_TAG"; }

netns_start() {
    ip netns add "$NETNS_HUB" || return 1
    NETNS_ALL+=("$NETNS_HUB")
    must ip -n "$NETNS_HUB" link add br0 type bridge
    must ip -n "$NETNS_HUB" link set br0 up
}

netns_join() {
    local ns port mac=$2 cidr=$3
    ns=$(netns_name "$1")
    port=p${#NETNS_ALL[@]}
    must ip netns add "$ns"
    NETNS_ALL+=("$ns")
    must ip -n "$NETNS_HUB" link add "$port" type veth peer name eth0 netns "$ns"
    must ip -n "$NETNS_HUB" link set "$port" master br0 up
    must ip -n "$ns" link set lo up
    must ip -n "$ns" link set eth0 address "$mac"
    must ip -n "$ns" addr add "$cidr" dev eth0
    must ip -n "$ns" link set eth0 up
}

netns_spawn() {
    local ns
    ns=$(netns_name "$1")
    shift
    ip netns exec "$ns" "$@" &
    NETNS_PIDS+=($!)
}

netns_cleanup() {
    local pid ns
    for pid in "${NETNS_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${NETNS_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
    for ns in "${NETNS_ALL[@]}"; do ip netns del "$ns" 2>/dev/null; done
}

# netns_listening NAME t|u ADDRESS: true once something listens on ADDRESS:8200.
netns_listening() { ip netns exec "$(netns_name "$1")" ss -Hln"$2" src "$3:8200" 2>/dev/null | grep -q .; }

# netns_wait_for CMD...: polls CMD for up to 20 seconds.
netns_wait_for() {
    for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done
    echo "setup failed: timed out waiting for: $*"
    exit 1
}

# The simulator's options for a device: its own address, no OFD of its own.
netns_sim_args() {
    NETNS_SIM_ARGS=(--listen "$2:8200")
    "$1" --help 2>&1 | grep -q -- '--no-ofd' && NETNS_SIM_ARGS+=(--no-ofd)
}
