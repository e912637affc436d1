#!/usr/bin/env bash
# Builds the Debian package from the optimised build (preset "package") and
# checks it: tests/package/check_package.sh. Prints where the package is.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset package
cmake --build --preset package -j "$(nproc)"
rm -f build/package/tallyscope_*.deb
cpack --preset package
deb=$(ls build/package/tallyscope_*_amd64.deb)
./tests/package/check_package.sh "$deb"
echo "package: $deb"
