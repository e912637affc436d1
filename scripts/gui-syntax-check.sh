#!/usr/bin/env bash
# Checks that the window's sources compile for Windows: every .cpp under gui/
# (its tests aside, and the Linux-only forms named _posix/_linux) through
# MinGW-w64 with -fsyntax-only, against Debian's Qt 6 headers. Debian has no
# Qt built for MinGW, so the window is not linked for Windows here; this
# catches a Linux-only call in a _WIN32 branch or outside one.
#
#   scripts/gui-syntax-check.sh [BUILD_DIR]   (default build/windows: its
#   generated headers and its links to asio and nlohmann-json)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows}
qt=/usr/include/x86_64-linux-gnu/qt6
cxx=x86_64-w64-mingw32-g++-posix
for need in "$qt/QtWidgets" "$build/generated" "$build/debian-headers"; do
  [ -e "$need" ] || { echo "gui-syntax-check: $need is missing (qt6-base-dev; cmake --preset windows)" >&2; exit 1; }
done

flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Wno-missing-field-initializers -Wshadow -Wold-style-cast -Werror
       -D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DNOMINMAX -DWIN32_LEAN_AND_MEAN -DASIO_STANDALONE -DASIO_NO_DEPRECATED
       -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB
       -I. -I"$build/generated" -isystem "$build/debian-headers"
       -isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtGui" -isystem "$qt/QtWidgets")
mapfile -t sources < <(find gui -name '*.cpp' -not -path '*/tests/*' -not -name '*_posix.cpp' -not -name '*_linux.cpp' | sort)
failed=$(mktemp)
trap 'rm -f "$failed"' EXIT
export cxx failed
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -I{} sh -c '"$cxx" "$@" {} || echo {} >>"$failed"' sh "${flags[@]}"
if [ -s "$failed" ]; then
  echo "gui-syntax-check: these do not compile for Windows:" >&2
  sort "$failed" >&2
  exit 1
fi
echo "gui-syntax-check: ${#sources[@]} sources of gui/ compile for Windows"
