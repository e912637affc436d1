#!/usr/bin/env bash
# Sets up the machine, runs every test (sanitizer build), then runs each fuzz
# target for TALLYSCOPE_FUZZ_SECONDS (default 20) seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset test
cmake --build --preset test -j "$(nproc)"
ctest --preset test -j "$(nproc)"
./scripts/fuzz.sh "${TALLYSCOPE_FUZZ_SECONDS:-20}"
