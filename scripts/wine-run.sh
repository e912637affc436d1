#!/usr/bin/env bash
# Runs a Windows program under Wine in the Windows build's own prefix:
#
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
#   scripts/wine-run.sh --boot       (only make the prefix)
#
# The prefix is $WINEPREFIX, or build/windows/wine. It is made once (one
# wineboot per prefix, under a lock, so tests started at once wait for the
# first); later runs reuse it. Wine's own messages are off (WINEDEBUG=-all),
# and Mono and Gecko are not offered: the programs are plain console programs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/windows/wine}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# Debian's wine64 package keeps its loader outside PATH; /usr/bin/wine (package
# wine) would only add a note about 32-bit Wine to every program's stderr.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
if [ ! -x "$wine" ]; then
  wine=$(command -v wine64 || command -v wine || true)
  wineserver=$(command -v wineserver || echo wineserver)
fi
if [ -z "$wine" ]; then
  echo "wine-run: wine is not installed (Debian package wine64)" >&2
  exit 127
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$wine" wineboot --init >/dev/null 2>&1
      # wineboot returns before the prefix is written out; the server writes
      # it when it has settled.
      "$wineserver" -w 2>/dev/null || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
if [ "${1:-}" = "--boot" ]; then
  exit 0
fi
# A Windows program's standard output ends lines with CR LF; CMake's reading
# of the test list (gtest_discover_tests) expects LF alone. Through a file,
# not a pipe: Wine's own services, started by the first program, would keep
# a pipe open long after the program ends.
for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then
    list=$(mktemp)
    status=0
    "$wine" "$@" >"$list" || status=$?
    tr -d '\r' <"$list"
    rm -f "$list"
    exit "$status"
  fi
done
exec "$wine" "$@"
