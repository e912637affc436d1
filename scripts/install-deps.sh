#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, run and test Tallyscope.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

PACKAGES=(
  # toolchain
  build-essential g++ cmake ninja-build pkg-config git ccache
  # fuzzing: clang and its runtime libraries, libFuzzer among them
  clang libclang-rt-14-dev
  # libraries
  libasio-dev libpugixml-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # Qt 6 Widgets and what its CMake config needs
  qt6-base-dev qt6-base-dev-tools libgl-dev libglx-dev libopengl-dev libvulkan-dev
  qt6-qpa-plugins libxkbcommon-dev
  # Qt's own Russian texts: standard buttons ("Да"/"Нет"), text field menus
  qt6-translations-l10n
  # fonts: Cyrillic text, monospace, symbols and emoji used in the captions
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-noto-core fonts-noto-color-emoji fonts-symbola
  # running the window without a display, screenshots
  xvfb xauth x11-apps imagemagick
  # the desktop tests: a session bus and the accessibility bus, driven from Python
  dbus-daemon at-spi2-core python3-pyatspi
  # tests: network namespaces, serial helpers
  iproute2 socat procps
  # benchmarks: wall time and peak memory of a run
  time
  # the Debian package: the 48 px icon, its dependencies, and its checks
  librsvg2-bin dpkg-dev lintian desktop-file-utils man-db
  # the Windows build: MinGW-w64 (POSIX threads), GoogleTest's source, Wine to
  # run the tests, groff for the text manual pages and zip for the archive
  g++-mingw-w64-x86-64-posix googletest wine64 wine groff-base zip unzip
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# pugixml for the Windows build, from Debian's source package, into a cache
# folder outside the tree.
"$(dirname "$0")/fetch-pugixml-source.sh" >/dev/null
echo "install-deps: all packages present"
