#!/usr/bin/env bash
# Sets up the machine, builds Tallyscope and runs it against the simulated
# register (with its simulated OFD) on 127.0.0.1:8200.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"

bin=build/release
"$bin/sim/tallyscope-sim" --listen 127.0.0.1:8200 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true' EXIT
sleep 0.5

if [ -x "$bin/gui/tallyscope" ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Нет дисплея: окно программы показать негде."
    echo "Запустите под виртуальным дисплеем, например:"
    echo "  xvfb-run -a $bin/gui/tallyscope"
    echo "Симулятор работает; попробуйте командную строку:"
    echo "  $bin/cli/tallyscope-cli -t 127.0.0.1:8200 info"
    wait "$sim_pid"
  else
    "$bin/gui/tallyscope"
  fi
else
  echo "Попробуйте: $bin/cli/tallyscope-cli -t 127.0.0.1:8200 raw \"<GET DEV='?'/>\""
  wait "$sim_pid"
fi
