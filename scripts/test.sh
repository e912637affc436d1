#!/usr/bin/env bash
# Sets up the machine and runs every test (sanitizer build).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset test
cmake --build --preset test -j "$(nproc)"
ctest --preset test -j "$(nproc)"
# Every parser fuzzed for a short, fixed time (clang, build/fuzz); a crash fails the run.
./scripts/fuzz.sh --smoke
