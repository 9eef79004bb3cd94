#!/usr/bin/env bash
# Starts the window program on a small log under a private X server and D-Bus session with
# accessibility on, and reads its tree over AT-SPI (atspi_tree.py). Skips (77) where that
# cannot run: no X server to start, no D-Bus session, no AT-SPI bus or Python bindings.
# Usage: atspi_tree_test.sh DECODER (it runs itself again inside the session as
# atspi_tree_test.sh --inside DECODER).
set -euo pipefail
inside=false
[ "$1" = --inside ] && inside=true && shift
decoder=$1
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3

skip() {
  echo "skipped: $1"
  exit 77
}
command -v Xvfb >/dev/null || skip "no Xvfb"
command -v dbus-run-session >/dev/null || skip "no dbus-run-session"
[ -e /usr/share/dbus-1/services/org.a11y.Bus.service ] || skip "no AT-SPI bus (at-spi2-core)"
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' \
  2>/dev/null || skip "no Python AT-SPI bindings (python3-gi, gir1.2-atspi-2.0)"

if ! $inside; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  printf '10:00:01 VESK>APRS:T#010,125,040,030,010,100,10100000\r\n' >"$work/pass.txt"
  printf '10:00:31 VESK>APRS:T#003,120,060,020,012,110,01011111\r\n' >>"$work/pass.txt"
  # The session bus, and the AT-SPI bus it starts, end with this command.
  WORK=$work dbus-run-session -- "$0" --inside "$decoder"
  exit $?
fi

pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait' EXIT
# A free display of its own: Xvfb writes the number it took.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$WORK/display" 2>"$WORK/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do
  [ -s "$WORK/display" ] && break
  sleep 0.1
done
[ -s "$WORK/display" ] || skip "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(cat "$WORK/display")"
# The settings file of a home of its own, not the user's.
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$decoder" "$WORK/pass.txt" \
  >"$WORK/decoder.log" 2>&1 &
pids+=($!)
"$python" -W ignore::DeprecationWarning "$here/atspi_tree.py" 'T#010' || {
  status=$?
  cat "$WORK/decoder.log"
  exit $status
}
