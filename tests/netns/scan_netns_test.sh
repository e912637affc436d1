#!/usr/bin/env bash
# The network search against hosts of its own: a scanner and three devices in
# network namespaces created here, joined by a bridge in a fourth. Nothing of
# this test touches the machine's own network namespace.
#
#   scan_netns_test.sh TALLYSCOPE-CLI TALLYSCOPE-SIM
#
# Devices on 198.18.7.0/24 (a range reserved for network tests):
#   .10  MAC 00:22:00:0a:00:01  simulator listening on port 8200  → confirmed
#   .11  MAC 00:22:00:0b:00:02  port 8200 closed                  → "порт 8200 закрыт"
#   .12  MAC 00:22:01:0c:00:03  simulator listening, other vendor → ignored
# Scanner at .77/24; a second scanner at .200/16 must send no datagram.
# Exit 77 (skipped) without root or network namespaces.
set -uo pipefail

CLI=${1:?usage: $0 TALLYSCOPE-CLI TALLYSCOPE-SIM}
SIM=${2:?usage: $0 TALLYSCOPE-CLI TALLYSCOPE-SIM}
SKIP=77

skip() { echo "SKIP: $*"; exit "$SKIP"; }
[ "$(id -u)" -eq 0 ] || skip "needs root to create network namespaces"
command -v ip >/dev/null || skip "the ip program (iproute2) is not installed"
command -v socat >/dev/null || skip "socat is not installed"

source "$(dirname "$0")/netns_hosts.sh"
WORK=$(mktemp -d)
trap 'netns_cleanup; rm -rf "$WORK"' EXIT

netns_start 2>"$WORK/netns.err" || skip "cannot create a network namespace: $(cat "$WORK/netns.err")"

FAILURES=0
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }
check() { local what=$1; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }

netns_join scan 02:00:00:00:00:77 198.18.7.77/24
netns_join s16 02:00:00:00:02:00 198.18.7.200/16
netns_join a 00:22:00:0a:00:01 198.18.7.10/24
netns_join b 00:22:00:0b:00:02 198.18.7.11/24
netns_join c 00:22:01:0c:00:03 198.18.7.12/24
SCANNER=$(netns_name scan)
SCANNER16=$(netns_name s16)

netns_sim_args "$SIM" 198.18.7.10
netns_spawn a "$SIM" "${NETNS_SIM_ARGS[@]}" >"$WORK/sim-a.log" 2>&1
netns_sim_args "$SIM" 198.18.7.12
netns_spawn c "$SIM" "${NETNS_SIM_ARGS[@]}" >"$WORK/sim-c.log" 2>&1

# Datagram counters: one on the scanner's own address, one on the closed
# device (which shows that the probes do go out and are counted).
: >"$WORK/own.bin"
: >"$WORK/dev-b.bin"
netns_spawn scan socat -u UDP4-RECV:8200,bind=198.18.7.77 "OPEN:$WORK/own.bin,append"
netns_spawn b socat -u UDP4-RECV:8200,bind=198.18.7.11 "OPEN:$WORK/dev-b.bin,append"

netns_wait_for netns_listening a t 198.18.7.10
netns_wait_for netns_listening c t 198.18.7.12
netns_wait_for netns_listening scan u 198.18.7.77
netns_wait_for netns_listening b u 198.18.7.11

size() { stat -c %s "$1"; }
has() { grep -qxF -- "$1" "$WORK/err"; }

echo "--- scanner 198.18.7.77/24"
ip netns exec "$SCANNER" "$CLI" -v scan >"$WORK/out" 2>"$WORK/err"
rc=$?
cat "$WORK/err"
echo "stdout:"; cat "$WORK/out"
check "exit status 0" [ "$rc" -eq 0 ]
check "stdout lists exactly the listening device" [ "$(cat "$WORK/out")" = "198.18.7.10:8200" ]
check "listening device is a candidate" has "Найден кандидат в ARP: 198.18.7.10 [00:22:00:0a:00:01]"
check "closed device is a candidate" has "Найден кандидат в ARP: 198.18.7.11 [00:22:00:0b:00:02]"
check "two candidates probed" has "Проверка порта 8200 у 2 кандидатов..."
check "closed device reported" has "IP 198.18.7.11: MAC совпал, но порт 8200 закрыт."
check "listening device confirmed" has "ПОДТВЕРЖДЕНО: 198.18.7.10"
check "one device found" has "Найдено 1 устр."
check "other vendor's MAC was in the scanner's ARP table" \
    bash -c "ip -n '$SCANNER' neigh show 198.18.7.12 | grep -q 00:22:01:0c:00:03"
check "other vendor's device not mentioned" bash -c "! grep -q 198.18.7.12 '$WORK/err'"
check "no datagram to the scanner's own address" [ "$(size "$WORK/own.bin")" -eq 0 ]
check "closed device got exactly one zero byte" [ "$(od -An -tx1 "$WORK/dev-b.bin" | tr -d ' \n')" = "00" ]

echo "--- scanner 198.18.7.200/16 with the listening device already in its ARP table"
# The first scanner's probes taught this one its address: start from a table
# with the listening device alone.
must ip -n "$SCANNER16" neigh flush dev eth0
must ip -n "$SCANNER16" neigh replace 198.18.7.10 lladdr 00:22:00:0a:00:01 dev eth0 nud permanent
before=$(size "$WORK/dev-b.bin")
ip netns exec "$SCANNER16" "$CLI" -v scan >"$WORK/out16" 2>"$WORK/err16"
rc=$?
cat "$WORK/err16"
echo "stdout:"; cat "$WORK/out16"
check "/16: exit status 0" [ "$rc" -eq 0 ]
check "/16: device from the table confirmed" [ "$(cat "$WORK/out16")" = "198.18.7.10:8200" ]
check "/16: no datagram reached the closed device" [ "$(size "$WORK/dev-b.bin")" -eq "$before" ]
check "/16: no address resolution was started" \
    [ "$(ip -4 -n "$SCANNER16" neigh show | grep -vc '^198\.18\.7\.10 ')" -eq 0 ]

echo "--- scanner with nothing to find"
must ip -n "$SCANNER16" neigh del 198.18.7.10 dev eth0
ip -n "$SCANNER16" neigh flush dev eth0
ip netns exec "$SCANNER16" "$CLI" scan >"$WORK/out0" 2>"$WORK/err0"
rc=$?
check "nothing found: exit status 0" [ "$rc" -eq 0 ]
check "nothing found: empty stdout" [ ! -s "$WORK/out0" ]
check "nothing found: message on stderr" \
    [ "$(cat "$WORK/err0")" = "$(printf 'Устройства не найдены.\nПопробуйте пропинговать устройство вручную.')" ]

if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed"
    exit 1
fi
echo "all checks passed"
