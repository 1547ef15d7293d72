#!/usr/bin/env bash
# The real program read through the accessibility bus as a screen reader reads it: a display of
# its own, a window manager (openbox), a D-Bus session with the accessibility bus started in it,
# and screen-reader.py asking through pyatspi. Exit code 77 (skipped) when pyatspi or the
# accessibility bus is not installed.
#
# Usage: screen-reader.sh PROGRAM QTF ARTEFACT_FOLDER
set -u

program=$1
qtf=$2
artefacts=$3
here=$(cd "$(dirname "$0")" && pwd)
# pyatspi is a system package: the system's Python, whatever else is first on PATH.
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher
if ! "$python" -c 'import pyatspi' 2>/dev/null || [ ! -x "$launcher" ] ||
    ! command -v dbus-run-session >/dev/null || ! command -v openbox >/dev/null; then
    echo "skipped: needs python3-pyatspi, at-spi2-core, dbus and openbox (scripts/setup)"
    exit 77
fi
for tool in Xvfb xdotool xclip; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup installs it)"; exit 1; }
done
mkdir -p "$artefacts"

source "$here/display.sh"
start_display 600 999 "$artefacts/screen-reader-xvfb.log"

# Inside the session: the accessibility bus, the window manager, then the reader.
export python launcher here program qtf artefacts
dbus-run-session -- bash -c '
    "$launcher" --launch-immediately >"$artefacts/screen-reader-bus.log" 2>&1 &
    bus=$!
    openbox >"$artefacts/screen-reader-openbox.log" 2>&1 &
    wm=$!
    for _ in $(seq 50); do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
            org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
        sleep 0.1
    done
    "$python" "$here/screen-reader.py" "$program" "$qtf" "$artefacts"
    status=$?
    kill "$wm" "$bus" 2>/dev/null
    exit $status
'
