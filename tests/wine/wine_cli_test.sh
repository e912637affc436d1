#!/usr/bin/env bash
# The Windows command line under Wine against the Linux simulator, the way a
# field engineer's Windows laptop meets a register:
#   1. over loopback TCP (127.0.0.1 only): info, settings export, a
#      registration, ofd send --all, and health over a fleet of 20;
#   2. over a real COM port: Wine's COM5 is a link in the prefix's dosdevices
#      folder to the simulator's pseudo-terminal, so the Windows serial code
#      (CreateFile, SetCommState, ReadFile) talks to it.
#
#   wine_cli_test.sh TALLYSCOPE-CLI.EXE TALLYSCOPE-SIM WINE-RUN
#
# WINE-RUN is scripts/wine-run.sh. Exit 77 (skipped) when the Windows build or
# Wine is missing.
set -uo pipefail

CLI_EXE=${1:?usage: $0 TALLYSCOPE-CLI.EXE TALLYSCOPE-SIM WINE-RUN}
SIM=${2:?usage: $0 TALLYSCOPE-CLI.EXE TALLYSCOPE-SIM WINE-RUN}
WINE_RUN=${3:?usage: $0 TALLYSCOPE-CLI.EXE TALLYSCOPE-SIM WINE-RUN}
SKIP=77

skip() { echo "SKIP: $*"; exit "$SKIP"; }
[ -f "$CLI_EXE" ] || skip "no Windows build ($CLI_EXE): cmake --preset windows && cmake --build --preset windows"
[ -x /usr/lib/wine/wine64 ] || command -v wine >/dev/null || skip "Wine is not installed (Debian package wine64)"
command -v python3 >/dev/null || skip "python3 is not installed"

# The prefix scripts/wine-run.sh uses for this build; its drive C: is where
# the Windows program reads and writes files here.
export WINEPREFIX=${WINEPREFIX:-$(cd "$(dirname "$CLI_EXE")/.." && pwd)/wine}
WINEPREFIX_C=$WINEPREFIX/drive_c
"$WINE_RUN" cmd /c exit 0 >/dev/null 2>&1 || skip "Wine does not start a program (prefix $WINEPREFIX)"

WORK=$(mktemp -d)
SIM_PIDS=()
cleanup() {
  for pid in "${SIM_PIDS[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT

FAILURES=0
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }

# The Windows program; its output has Windows line ends, compared without them.
cli() { "$WINE_RUN" "$CLI_EXE" "$@" 2>"$WORK/err" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
# Runs the program, shows its output, and checks its exit code and that its
# output has a line matching PATTERN (grep -E).
expect() {
  local what=$1 code=$2 pattern=$3; shift 3
  local out status
  out=$(cli "$@"); status=$?
  echo "\$ tallyscope-cli.exe $*"
  echo "$out" | head -n 25
  if [ "$status" -ne "$code" ]; then
    fail "$what: exit $status, expected $code; stderr: $(tr -d '\r' <"$WORK/err")"
  elif ! grep -qE -- "$pattern" <<<"$out"; then
    fail "$what: no line of the output matches \"$pattern\""
  else
    echo "ok: $what"
  fi
}

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
# Waits (up to a minute) for a line matching PATTERN in FILE and prints it.
wait_line() {
  local file=$1 pattern=$2
  for _ in $(seq 600); do
    if grep -m1 -E "$pattern" "$file" 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  return 1
}
start_sim() {  # LOG ARGS...: the simulator in the background
  local log=$1; shift
  "$SIM" "$@" >"$log" 2>&1 &
  SIM_PIDS+=($!)
}

echo "== the same version as the Linux programs"
linux_version=$("$SIM" --version | head -n1 | grep -oE '[0-9]+\.[0-9]+\.[0-9]+')
expect "--version" 0 "^tallyscope-cli $linux_version\$" --version

echo "== TCP over loopback"
OFD_PORT=$(free_port)
start_sim "$WORK/sim.log" --listen 127.0.0.1:0 --ofd "127.0.0.1:$OFD_PORT" --unsent 3
line=$(wait_line "$WORK/sim.log" "слушает TCP 127\.0\.0\.1:[0-9]+$") || { cat "$WORK/sim.log"; skip "the simulator did not start"; }
TARGET=${line##* }
expect "info" 0 "^Заводской номер +: 0493001234$" -t "$TARGET" info
expect "settings export" 0 "^Записано [0-9]+ групп" -t "$TARGET" settings export 'C:\settings.json'
if [ -s "$WINEPREFIX_C/settings.json" ] && python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$WINEPREFIX_C/settings.json"; then
  echo "ok: the exported file is JSON ($(wc -c <"$WINEPREFIX_C/settings.json") bytes)"
else
  fail "settings export: no JSON file in the Wine drive C:"
fi
RNM=$(cli rnm 1 1234567890 0493001234 | tail -n1 | grep -oE '[0-9]{16}')
[ -n "$RNM" ] || fail "rnm: no registration number"
cat >"$WINEPREFIX_C/request.json" <<JSON
{"inn": "1234567890", "rnm": "$RNM", "ffd_ver": "4", "tax_systems": "1", "service": false, "marking": false,
 "org_name": "ООО Ромашка", "address": "г. Москва", "place": "Магазин", "ofd_name": "ОФД-Я",
 "ofd_inn": "7704358518", "fns_site": "www.nalog.gov.ru", "sender_email": "kkt@example.ru"}
JSON
expect "register" 0 "^Регистрация выполнена\.$" -t "$TARGET" register 'C:\request.json' --yes
expect "ofd send --all" 0 "^Отправлены в ОФД 4 документа$" -t "$TARGET" ofd send --all
expect "no unsent documents left" 0 "^Неотправленных ФД +: 0$" -t "$TARGET" info

FLEET_LOG="$WORK/fleet.log"
start_sim "$FLEET_LOG" --listen 127.0.0.1:0 --count 20 --no-ofd --registered
line=$(wait_line "$FLEET_LOG" "Регистраторы \(20\) слушают TCP") || fail "the fleet of 20 did not start"
first=$(grep -oE '127\.0\.0\.1:[0-9]+' <<<"$line" | head -n1); first=${first##*:}
: >"$WINEPREFIX_C/fleet.txt"
for i in $(seq 0 19); do printf '127.0.0.1:%d\r\n' $((first + i)) >>"$WINEPREFIX_C/fleet.txt"; done
echo "\$ tallyscope-cli.exe health -T C:\\fleet.txt --format csv"
cli health -T 'C:\fleet.txt' --format csv >"$WORK/health.csv"
status=$?
head -n 8 "$WORK/health.csv"
serials=$(cut -d, -f1,2 "$WORK/health.csv" | grep -E '^127\.0\.0\.1:[0-9]+,[0-9]{10}$' | sort -u | wc -l)
if [ "$status" -ne 0 ]; then
  fail "health over a fleet of 20: exit $status, expected 0 (all in order); stderr: $(tr -d '\r' <"$WORK/err" | tail -n 3)"
elif [ "$serials" -ne 20 ]; then
  fail "health over a fleet of 20: $serials registers with a serial number"
else
  echo "ok: health over a fleet of 20: each answered with its own serial number, all in order"
fi

echo "== COM5 → the simulator's pseudo-terminal"
start_sim "$WORK/pty.log" --no-tcp --no-ofd --pty
line=$(wait_line "$WORK/pty.log" "псевдотерминале /dev/") || fail "the simulator gave no pseudo-terminal"
PTY=${line##* }
ln -sfn "$PTY" "$WINEPREFIX/dosdevices/com5"
expect "COM5 info" 0 "^Заводской номер +: 0493001234$" -t COM5:115200 info
expect "COM5 settings export" 0 "^Записано [0-9]+ групп" -t COM5:115200 settings export 'C:\settings-com5.json'
[ -s "$WINEPREFIX_C/settings-com5.json" ] || fail "settings export over COM5: no file"
rm -f "$WINEPREFIX/dosdevices/com5"

if [ "$FAILURES" -gt 0 ]; then
  echo "$FAILURES check(s) failed"
  exit 1
fi
echo "all checks passed"
