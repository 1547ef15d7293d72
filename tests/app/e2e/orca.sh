#!/usr/bin/env bash
# The real screen reader reading the real program: Orca on a display of its own, with a window
# manager (openbox), a D-Bus session with the accessibility bus, and speech-dispatcher speaking
# through a "text file" module, so that every utterance lands as a line in a file. orca.py
# drives the program with xdotool and checks what Orca said. Everything Orca, speech-dispatcher
# and the desktop keep (preferences, caches, sockets) stays in a folder of the test's own.
#
# Fails, saying why, when Orca cannot be started (scripts/setup installs all it needs).
#
# Usage: orca.sh PROGRAM QTF ARTEFACT_FOLDER
set -u

program=$1
qtf=$2
artefacts=$3
here=$(cd "$(dirname "$0")" && pwd)
# Orca and pyatspi are system packages: the system's Python, whatever else is first on PATH.
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher
generic=/usr/lib/speech-dispatcher-modules/sd_generic
for tool in orca speech-dispatcher Xvfb xdotool openbox dbus-run-session dbus-send; do
    command -v "$tool" >/dev/null ||
        { echo "FAIL Orca cannot start: $tool is missing (scripts/setup installs it)"; exit 1; }
done
for file in "$launcher" "$generic"; do
    [ -x "$file" ] ||
        { echo "FAIL Orca cannot start: $file is missing (scripts/setup installs it)"; exit 1; }
done
"$python" -c 'import pyatspi, speechd' 2>/dev/null ||
    { echo "FAIL Orca cannot start: python3-pyatspi or python3-speechd is missing"; exit 1; }
mkdir -p "$artefacts"
rm -f "$artefacts"/orca-*

source "$here/display.sh"
start_display 1400 1799 "$artefacts/orca-xvfb.log"

# A home of the test's own: Orca's and speech-dispatcher's settings, the desktop's caches.
home=$scratch/home
mkdir -p "$home/.config/speech-dispatcher/modules" "$home/.local/share" "$home/.cache" \
    "$scratch/orca-prefs"
chmod 700 "$scratch"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$scratch
speech=$artefacts/orca-speech.txt
: >"$speech"
# The generic module runs this for every utterance; speech-dispatcher needs an audio output
# method (libao) set even for a module that plays nothing. Each utterance takes a moment, as
# speech does: Orca stops a say-all when a key cancels the utterance being spoken, and an
# utterance that ends at once is hardly ever being spoken when the key comes (the say-all then
# reads on, and Orca, still reading, leaves every later caret move unsaid).
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<EOF
LogLevel 3
LogDir "$artefacts"
AudioOutputMethod "libao"
AddModule "textfile" "sd_generic" "textfile.conf"
DefaultModule textfile
DefaultLanguage "en"
EOF
cat >"$XDG_CONFIG_HOME/speech-dispatcher/modules/textfile.conf" <<EOF
GenericExecuteSynth "printf '%s\\\\n' \'\$DATA\' >> $speech; sleep 0.2"
AddVoice "en" "MALE1" "default"
GenericLanguage "en" "en" "utf-8"
EOF

export python launcher here qtf artefacts speech scratch
export program="$bindir/vellumora"
dbus-run-session -- "$python" "$here/orca.py"
