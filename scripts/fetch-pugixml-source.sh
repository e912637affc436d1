#!/usr/bin/env bash
# Fetches Debian's source of pugixml (the version Debian ships, from Debian's
# archive) into a cache folder outside the repository, for the Windows build,
# which compiles it with MinGW. The deb-src list is given to apt for these two
# calls only: the machine's own sources lists are not changed.
#
#   scripts/fetch-pugixml-source.sh [CACHE_DIR]
#
# Prints the folder holding pugixml's CMakeLists.txt. Does nothing but print it
# when it is already there.
set -euo pipefail

cache=${1:-${TALLYSCOPE_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tallyscope}}/pugixml
if found=$(find "$cache" -mindepth 2 -maxdepth 2 -name CMakeLists.txt -path '*/pugixml-*/*' 2>/dev/null | head -n1) &&
   [ -n "$found" ]; then
  dirname "$found"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
# The suite the machine installs from, so the source matches libpugixml-dev.
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
cat >"$work/sources.list" <<LIST
deb-src http://deb.debian.org/debian $suite main
LIST
apt_options=(
  -o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=root"
)
$SUDO apt-get "${apt_options[@]}" update -qq >&2
mkdir -p "$cache"
(cd "$cache" && apt-get "${apt_options[@]}" source -qq pugixml >&2)
found=$(find "$cache" -mindepth 2 -maxdepth 2 -name CMakeLists.txt -path '*/pugixml-*/*' | head -n1)
if [ -z "$found" ]; then
  echo "fetch-pugixml-source: apt-get source pugixml left no pugixml-*/CMakeLists.txt in $cache" >&2
  exit 1
fi
dirname "$found"
