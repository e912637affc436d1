#!/usr/bin/env bash
# The Windows step of the test run (scripts/test.sh calls it after the Linux
# tests; it needs build/test's simulator):
#   - the `windows` preset: tallyscope-cli.exe, tallyscope-sim.exe and the test
#     programs, cross-built with MinGW-w64, without benchmarks or the window;
#   - the window's sources checked to compile for Windows (-fsyntax-only);
#   - the Windows test programs under Wine (one wineboot for the run);
#   - the Windows command line under Wine against the Linux simulator, over
#     loopback TCP and over COM5 (tests/wine/wine_cli_test.sh);
#   - the archive tallyscope-<version>-win64.zip, and what it holds.
# Prints the step's wall time at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
jobs=$(nproc)

cmake --preset windows
cmake --build --preset windows -j "$jobs"
./scripts/gui-syntax-check.sh

export WINEPREFIX=$PWD/build/windows/wine
export WINEDEBUG=-all
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
# A fresh prefix each run: one wineboot, then one Wine server kept for every
# program of the run, stopped at the end.
rm -rf "$WINEPREFIX"
./scripts/wine-run.sh --boot
"$wineserver" -p
# Wine's services start with the first program; started here, they hold no
# test's output open.
./scripts/wine-run.sh cmd /c exit 0 >/dev/null 2>&1 </dev/null || true
trap '"$wineserver" -k 2>/dev/null || true' EXIT

ctest --preset windows -j "$jobs"
ctest --test-dir build/test -R '^wine_' --output-on-failure

cpack --preset windows
archive=build/windows/tallyscope-$(sed -n 's/^project(Tallyscope VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-win64.zip
listing=$(unzip -Z1 "$archive")
for file in tallyscope-cli.exe tallyscope-sim.exe tallyscope-cli.txt tallyscope-sim.txt tallyscope.txt README.txt; do
  grep -q "/$file\$" <<<"$listing" || { echo "$archive: $file is missing"; exit 1; }
done
echo "Windows archive: $archive"
echo "Windows step: $(($(date +%s) - started)) s"
