#!/usr/bin/env bash
# Runs clang-tidy with .clang-tidy over the project's own sources listed in
# compile_commands.json, writes every finding to BUILD_DIR/tidy.log and prints
# the count per check. Not part of the test run: the findings are for review.
#   scripts/tidy.sh [BUILD_DIR] [PATH-REGEX]
# BUILD_DIR defaults to build/test (configured first if needed); PATH-REGEX
# narrows the files, e.g. 'driver/'.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/test}
filter=${2:-}
if [ ! -f "$build/compile_commands.json" ]; then
  cmake --preset test >/dev/null
fi
# Generated sources (moc) first need their build step.
if [ -d "$build/gui" ]; then
  cmake --build "$build" --target ts_gui_autogen ts_gui_tests_autogen >/dev/null 2>&1 || true
fi
log="$build/tidy.log"
# Our folders only: not the generated files under the build folder.
files="^$root/(common|driver|ofdclient|settings|app|gui|cli|sim|testsupport|tests|bench)/.*${filter}"
# -Wno-error: the warning flags of the build are GCC's, reported here only by clang-tidy's own checks.
run-clang-tidy -p "$build" -quiet -j "$(nproc)" -extra-arg=-Wno-error -extra-arg=-Wno-unknown-warning-option \
  "$files" >"$log" 2>&1 || true
echo "clang-tidy findings by check (all in $log):"
grep -oE 'warning: .* \[[a-z0-9.,-]+\]$' "$log" | sort -u | grep -oE '\[[a-z0-9.,-]+\]$' | sort | uniq -c | sort -rn
echo "total: $(grep -oE 'warning: .* \[[a-z0-9.,-]+\]$' "$log" | sort -u | wc -l)"
