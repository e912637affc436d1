#!/usr/bin/env bash
# Runs a desktop test as a user would: the real tallyscope window on a virtual
# display, with a session bus and the accessibility bus, against the simulated
# register on loopback, driven by a Python script through the accessibility tree.
#
# session.sh SCRIPT TALLYSCOPE TALLYSCOPE_SIM
# Exit 77 (skipped) when the display or the accessibility tools are missing.
set -euo pipefail

script=$1 app=$2 sim=$3
py=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher

for tool in Xvfb dbus-run-session "$py" "$launcher"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing"; exit 77; }
done
"$py" -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is missing"; exit 77; }

work=$(mktemp -d)
cleanup() {
  local pids
  pids=$(jobs -p) || true
  [ -n "$pids" ] && kill $pids 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it once it accepts
# connections, so neither a display in use nor a slow start can be raced.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
display=""
for _ in $(seq 400); do
  display=$(head -n1 "$work/display" 2>/dev/null || true)
  [ -n "$display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
[ -n "$display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
display=":$display"

export DISPLAY=$display
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export NO_AT_BRIDGE=0
export TALLYSCOPE_PROFILES_DIR=$work/profiles
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
mkdir -p "$TALLYSCOPE_PROFILES_DIR"

exec_in_session() {
  "$launcher" --launch-immediately >"$work/atspi.log" 2>&1 &
  sleep 0.5
  "$py" "$script" --app "$app" --sim "$sim" --work "$work"
}
export -f exec_in_session
export script app sim work py launcher
dbus-run-session -- bash -c exec_in_session
