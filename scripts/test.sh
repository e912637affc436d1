#!/usr/bin/env bash
# Sets up the machine and runs every test (sanitizer build), then the
# threaded layers' tests again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset test
cmake --build --preset test -j "$(nproc)"
ctest --preset test -j "$(nproc)"
cmake --preset tsan
cmake --build --preset tsan -j "$(nproc)"
# ThreadSanitizer slows every thread several times over: a test that measures a
# deadline gets a second try; a race report fails on every try.
ctest --preset tsan -j "$(nproc)" --repeat until-pass:2
# The Windows programs and tests (MinGW-w64, run under Wine), the Windows
# command line against the Linux simulator, and the Windows archive.
./scripts/test-windows.sh
# Every parser fuzzed for a short, fixed time (clang, build/fuzz); a crash fails the run.
./scripts/fuzz.sh --smoke
./scripts/package.sh  # the Debian package: optimised build, contents, lintian, install and removal
