#!/usr/bin/env bash
# Screenshots of the desktop program under Xvfb, connected to the simulated
# register, one per tab, into docs/screenshots/.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$root/docs/screenshots
gui=$build/gui/tallyscope
sim=$build/sim/tallyscope-sim
cli=$build/cli/tallyscope-cli
for program in "$gui" "$sim" "$cli"; do
  [ -x "$program" ] || { echo "screenshots: $program not built" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run missing (scripts/install-deps.sh)" >&2; exit 1; }
mkdir -p "$out"

work=$(mktemp -d)
sim_pids=()
cleanup() {
  for pid in "${sim_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# A register on a free loopback port, started with the options given; its
# address goes into the variable named first.
start_sim() {
  local into=$1 log=$work/sim-$1.out address=""; shift
  "$sim" --listen 127.0.0.1:0 --no-ofd "$@" >"$log" 2>&1 &
  sim_pids+=($!)
  for _ in $(seq 100); do
    address=$(sed -n 's/^Регистратор слушает TCP \(127\.0\.0\.1:[0-9]*\)$/\1/p' "$log")
    [ -n "$address" ] && break
    sleep 0.1
  done
  [ -n "$address" ] || { echo "screenshots: the simulator did not start" >&2; cat "$log" >&2; exit 1; }
  printf -v "$into" '%s' "$address"
}

# The register with two documents waiting for the OFD.
start_sim target --unsent 2

# Profiles of these runs stay in the temporary folder. A sanitizer build
# would fail the runs on the system libraries' own leaks (D-Bus).
export TALLYSCOPE_PROFILES_DIR=$work
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

shot() {
  local name=$1; shift
  rm -f "$out/$name"
  xvfb-run -a -s "-screen 0 1024x768x24" "$gui" "$@" --screenshot "$out/$name" 2>>"$work/gui.err" || true
  [ -s "$out/$name" ] || { echo "screenshots: no $name" >&2; cat "$work/gui.err" >&2; exit 1; }
  echo "screenshots: $out/$name"
}

shot 01-start.png
shot 02-information.png --connect "$target" --tab 0
shot 03-registration.png --connect "$target" --tab 1
shot 04-service.png --connect "$target" --tab 2 --press "Считать"
shot 05-log-collapsed.png --connect "$target" --tab 0 --collapse-log

# The registration page filled from a registered register, and its dialogs.
cat >"$work/request.json" <<'JSON'
{"rnm": "0000000001057644", "inn": "7701234567", "tax_systems": "0,1", "tax_base": "0",
 "service": true, "marking": true, "encryption": true,
 "org_name": "ООО \"Ромашка\"", "address": "г. Москва, ул. Ленина, д. 1", "place": "Магазин у дома",
 "ofd_name": "ООО \"Такском\"", "ofd_inn": "7704211201", "fns_site": "www.nalog.gov.ru",
 "sender_email": "kkt@example.ru"}
JSON
"$cli" --target "$target" register "$work/request.json" --yes >/dev/null
shot 06-registration-filled.png --connect "$target" --tab 1 --collapse-log --press "Считать из ККТ"
shot 07-reasons-dialog.png --connect "$target" --tab 1 --press "Считать из ККТ" --press "Выбрать..."
shot 08-rnm-dialog.png --connect "$target" --tab 1 --press "Считать из ККТ" --press "Вычислить (CRC)"
shot 09-report-dialog.png --connect "$target" --tab 1 --press "Считать из ККТ" --press "Выбрать..." \
  --press "2 - Замена ОФД" --press "OK" --press "Перерегистрация"

# The road to the OFD checked: the simulator runs no OFD, so the road breaks there.
shot 13-ofd-check-dialog.png --connect "$target" --tab 1 --press "Проверить связь с ОФД"

# The service page with two changes pending, their review, and a changed cliche line.
service=(--connect "$target" --tab 2 --collapse-log --press "Считать")
pending=(--set "Ширина=57мм" --set "Пояс=UTC+5 (Екб)")
shot 10-service-pending.png "${service[@]}" "${pending[@]}"
shot 11-diff-dialog.png "${service[@]}" "${pending[@]}" --press "Записать (2)"
shot 12-service-cliche.png "${service[@]}" --press "Клише" --set "Строки клише=2" \
  --set "Текст=Спасибо за покупку!" --set "Выравнивание=Центр" --press "Применить изменения строки" \
  --set "Строки клише=4"

# The FN's documents: one in the viewer (the last, so its copy can be
# printed), and the archive out to a file in the reports folder of a home in
# the temporary folder. The slow register's export is still under way when
# the progress is taken; the small archive's ends in its summary.
start_sim archive_target --archive 600
start_sim slow_target --archive 2000 --delay 15
# Each export into a home of its own: a file of an earlier one would be continued.
mkdir -p "$work/progress/Documents" "$work/summary/Documents"
shot 14-document-dialog.png --connect "$archive_target" --tab 2 --collapse-log --press "Документ №…" --press "OK"
HOME=$work/progress shot 15-archive-progress.png --connect "$slow_target" --tab 2 --collapse-log \
  --press "Выгрузить архив ФН…" --press "&Сохранить"
HOME=$work/summary shot 16-archive-summary.png --connect "$archive_target" --tab 2 --collapse-log \
  --press "Выгрузить архив ФН…" --press "&Сохранить"
