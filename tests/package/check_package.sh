#!/usr/bin/env bash
# Checks the Debian package: control fields, the files it holds and their
# modes, the desktop entry, the manual pages, the icon, the completion, the
# programs' --version, lintian, and an install and removal in a throw-away
# root. Usage: check_package.sh tallyscope_VERSION_amd64.deb
set -euo pipefail
deb=$(realpath "${1:?usage: $0 PACKAGE.deb}")
cd "$(dirname "$0")/../.."
version=$(sed -n 's/^project(Tallyscope VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "check_package: $*" >&2
  failures=$((failures + 1))
}

# Control fields.
[ "$(basename "$deb")" = "tallyscope_${version}_amd64.deb" ] || fail "file name $(basename "$deb")"
dpkg-deb --info "$deb"
[ "$(dpkg-deb --field "$deb" Package)" = tallyscope ] || fail "Package field"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "Version is not $version"
[ "$(dpkg-deb --field "$deb" Architecture)" = amd64 ] || fail "Architecture field"
depends=$(dpkg-deb --field "$deb" Depends)
# From the libraries (shlibdeps), then what they do not show.
for wanted in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6 libpugixml1v5 \
  qt6-translations-l10n fonts-dejavu-core "fonts-symbola | fonts-noto-core"; do
  grep -q -- "$wanted" <<<"$depends" || fail "Depends lacks $wanted: $depends"
done
grep -q fonts-noto-color-emoji <<<"$(dpkg-deb --field "$deb" Recommends)" || fail "Recommends lacks fonts-noto-color-emoji"

# Files: exactly these, with these modes, owned by root.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort -k3 >"$work/files"
cat >"$work/expected" <<LIST
-rwxr-xr-x root/root ./usr/bin/tallyscope
-rwxr-xr-x root/root ./usr/bin/tallyscope-cli
-rwxr-xr-x root/root ./usr/bin/tallyscope-sim
-rw-r--r-- root/root ./usr/share/applications/tallyscope.desktop
-rw-r--r-- root/root ./usr/share/bash-completion/completions/tallyscope-cli
-rw-r--r-- root/root ./usr/share/doc/tallyscope/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/tallyscope/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/tallyscope.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/tallyscope.svg
-rw-r--r-- root/root ./usr/share/man/man1/tallyscope-cli.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/tallyscope-sim.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/tallyscope.1.gz
LIST
sort -k3 -o "$work/expected" "$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package's files differ from the list above (- expected, + found)"

root="$work/extracted"
dpkg-deb --extract "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/tallyscope.desktop" || fail "desktop entry"
grep -q '^Name\[ru\]=' "$root/usr/share/applications/tallyscope.desktop" || fail "desktop entry has no Russian name"
grep -q '^Comment\[ru\]=' "$root/usr/share/applications/tallyscope.desktop" || fail "desktop entry has no Russian comment"
for page in tallyscope tallyscope-cli tallyscope-sim; do
  file="$root/usr/share/man/man1/$page.1.gz"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >"$work/$page.txt") ||
    fail "man -l $page.1.gz failed"
  [ -z "$warnings" ] || fail "man -l $page.1.gz: $warnings"
  if ! grep -q "^NAME" "$work/$page.txt" || ! grep -q "tallyscope $version" "$work/$page.txt"; then
    fail "$page(1) has no NAME section or is not of version $version"
  fi
done
# The PNG's width and height, big-endian at bytes 16 and 20.
size=$(od -An -tu1 -j16 -N8 "$root/usr/share/icons/hicolor/48x48/apps/tallyscope.png" | tr -s ' ')
[ "$size" = " 0 0 0 48 0 0 0 48" ] || fail "the 48 px icon is$size"
offered=$(bash --norc -c 'source "$1"; COMP_WORDS=(tallyscope-cli ge); COMP_CWORD=1; _tallyscope_cli; echo "${COMPREPLY[*]}"' \
  bash "$root/usr/share/bash-completion/completions/tallyscope-cli")
[ "$offered" = get ] || fail "the completion offers \"$offered\" for \"ge\""
for program in tallyscope tallyscope-cli tallyscope-sim; do
  shown=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version) || fail "$program --version failed"
  [ "$shown" = "$program $version" ] || fail "$program --version says \"$shown\""
done

# lintian: no error and no warning; its remarks (I:) are shown.
lintian --fail-on error,warning --display-info "$deb" || fail "lintian found errors or warnings (above)"

# Installed and removed again by dpkg, in a root of its own.
admin="$work/root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status" "$admin/available"
# The libraries and fonts it depends on are on this machine, not in that root.
dpkg --root="$work/root" --force-not-root --force-depends --install "$deb" >"$work/dpkg.log" 2>&1 ||
  fail "dpkg --install: $(cat "$work/dpkg.log")"
shown=$(env -u DISPLAY "$work/root/usr/bin/tallyscope-cli" --version) || fail "installed tallyscope-cli --version failed"
[ "$shown" = "tallyscope-cli $version" ] || fail "installed tallyscope-cli --version says \"$shown\""
# Run by root from /usr/bin, it still keeps its profiles in the user's folder.
env -u TALLYSCOPE_PROFILES_DIR -u XDG_CONFIG_HOME HOME="$work/home" "$work/root/usr/bin/tallyscope-cli" profiles clear \
  >/dev/null 2>&1 || fail "installed tallyscope-cli profiles clear failed"
[ -f "$work/home/.config/tallyscope/profiles.json" ] || fail "the profiles are not in ~/.config/tallyscope"
dpkg --root="$work/root" --force-not-root --remove tallyscope >/dev/null || fail "dpkg --remove"
left=$(find "$work/root" -path "$admin" -prune -o -type f -print)
[ -z "$left" ] || fail "files left after removal: $left"

if [ "$failures" -gt 0 ]; then
  echo "check_package: $failures problem(s) in $deb" >&2
  exit 1
fi
echo "check_package: $deb is fine"
