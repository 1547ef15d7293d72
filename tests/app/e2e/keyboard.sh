#!/usr/bin/env bash
# The real program on a virtual X display of its own, used from the keyboard alone with xdotool:
# Tab then Enter follows the front page's first link; F7 turns caret browsing on and
# Shift+Right five times then Ctrl+C copies five characters; Ctrl+Plus makes the text larger
# and, with Ctrl+Minus, keeps the place in the topic; F9 shows and hides the topics pane;
# Ctrl+Shift+P opens the print preview, which Esc closes. Screenshots go to the artefact folder.
#
# Usage: keyboard.sh PROGRAM ARTEFACT_FOLDER
set -u

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xclip import convert compare identify; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup installs it)"; exit 1; }
done
mkdir -p "$artefacts"

source "$here/display.sh"

readonly MAIN_TITLE="Vellumora"

start_display 1000 1399 "$artefacts/xvfb-keyboard.log"
export QT_QPA_PLATFORM=xcb

"$bindir/vellumora" >"$artefacts/keyboard.log" 2>&1 &
pid=$!
main=
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null; }
has_window() { [ -n "$(visible_windows)" ]; }
main_shows() {
    main=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$MAIN_TITLE\$" 2>/dev/null | head -n1)
    [ -n "$main" ]
}
title_is() { [ "$(xdotool getwindowname "$main" 2>/dev/null)" = "$1" ]; }
geometry() { eval "$(xdotool getwindowgeometry --shell "$1")"; } # sets X Y WIDTH HEIGHT
clipboard_is() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }
running() { kill -0 "$pid" 2>/dev/null; }
# The view's area of the main window (below the menu and tool bars, left of the scroll bar) to
# a PNG of the scratch folder, once two shots in a row agree (the window has painted what the
# last key did); `width` crops only its left part (where the topics pane shows). A view that
# does not settle leaves no shot, so that every comparison with it fails.
view_shot() { # name [width]
    geometry "$main"
    local w=${2:-$((WIDTH - 30))} i
    rm -f "$scratch/$1" "$scratch/last-shot.png"
    for i in $(seq 20); do
        sleep 0.3
        import -window root -crop "${w}x$((HEIGHT - 120))+$((X + 4))+$((Y + 60))" +repage \
            "$scratch/$1"
        if [ -f "$scratch/last-shot.png" ] && same last-shot.png "$1" 2>/dev/null; then
            rm -f "$scratch/last-shot.png"
            return 0
        fi
        cp "$scratch/$1" "$scratch/last-shot.png" 2>/dev/null
    done
    echo "     the view did not settle for $1"
    rm -f "$scratch/$1" "$scratch/last-shot.png"
    return 1
}
# Two shots of the scratch folder: the same picture, or different ones. Either fails when the
# shots cannot be compared.
same() { same_picture "$scratch/$1" "$scratch/$2"; }
differ() { different_pictures "$scratch/$1" "$scratch/$2"; }
# The number of lines of text in a shot: bands of rows with ink, apart from rows of paper alone.
text_lines() {
    local h
    h=$(identify -format '%h' "$scratch/$1") || return 1
    convert "$scratch/$1" -colorspace Gray -threshold 60% -scale "1x$h!" -depth 8 txt:- |
        awk -F'[()]' 'NR > 1 { ink = $2 + 0 < 255; n += ink && !was; was = ink }
                      END { print n + 0 }'
}
fewer_lines() { # fewer-shot more-shot
    local a b
    a=$(text_lines "$1") && b=$(text_lines "$2") || return 1
    echo "     lines of text in view: $a in $1, $b in $2"
    [ "$a" -gt 0 ] && [ "$a" -lt "$b" ]
}

wait_until 30 has_window && xdotool key Return
expect "the front page shows" wait_until 20 main_shows
[ -n "$main" ] || { echo "$passed passed, $failed failed"; exit 1; }

readonly HELP_TITLE="This is the help for this program."
echo "# Tab, Enter"
view_shot unfocused.png
xdotool key Tab
view_shot focused.png
import -window root "$artefacts/keyboard-link-focus.png"
expect "Tab marks a link" differ unfocused.png focused.png
xdotool key Return
# The first link is "Browsing", into the help.
expect "Tab then Enter follows the front page's first link" wait_until 5 title_is "$HELP_TITLE"
xdotool key alt+Left
expect "Alt+Left returns to the front page" wait_until 5 title_is "$MAIN_TITLE"

echo "# F7, Shift+Right x5, Ctrl+C"
xdotool key F7
xdotool key shift+Right shift+Right shift+Right shift+Right shift+Right
xdotool key ctrl+c
expect "F7, Shift+Right five times and Ctrl+C copy five characters" \
    wait_until 5 clipboard_is "Welco"
import -window root "$artefacts/keyboard-caret.png"
xdotool key F7

echo "# Ctrl+Plus, Ctrl+Minus (in the help topic, which is longer than the window)"
xdotool key F1
expect "F1 shows the help topic" wait_until 5 title_is "$HELP_TITLE"
view_shot top.png
xdotool key Page_Down Page_Down
view_shot scrolled.png
expect "Page Down scrolls with caret browsing off" differ top.png scrolled.png
# The first change of size puts the paragraph at the top exactly at the top; from there a
# round trip to the larger size comes back to the same picture.
xdotool key ctrl+plus
view_shot first-larger.png
xdotool key ctrl+minus
view_shot normal-1.png
xdotool key ctrl+plus
view_shot larger.png
import -window root "$artefacts/keyboard-larger.png"
xdotool key ctrl+minus
view_shot normal-2.png
expect "Ctrl+Plus makes the text larger (fewer lines fill the view)" \
    fewer_lines larger.png normal-1.png
expect "Ctrl+Plus and Ctrl+Minus keep the place in the topic" same normal-1.png normal-2.png
expect "... which is not the top of the topic" differ top.png normal-2.png
expect "the text size keys keep the topic (the title stays)" title_is "$HELP_TITLE"

echo "# F9"
view_shot no-pane.png 300
xdotool key F9
view_shot pane.png 300
import -window root "$artefacts/keyboard-topics.png"
expect "F9 shows the topics pane" differ no-pane.png pane.png
xdotool key F9
view_shot no-pane-again.png 300
expect "F9 again hides it" same no-pane.png no-pane-again.png

echo "# Ctrl+Shift+P"
preview=
preview_shows() {
    preview=$(xdotool search --all --onlyvisible --pid "$pid" --name "Print Preview" 2>/dev/null | head -n1)
    [ -n "$preview" ]
}
xdotool key ctrl+shift+p
expect "Ctrl+Shift+P opens the print preview" wait_until 10 preview_shows
sleep 1
import -window root "$artefacts/keyboard-preview.png"
if [ -n "$preview" ]; then
    # Without a window manager the keyboard goes to the window under the pointer.
    geometry "$preview"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 10)) key Escape
    expect "Esc closes the preview" wait_until 5 eval '! preview_shows'
    expect "and leaves the program running" running
fi

xdotool key ctrl+x
finished() { ! running; }
expect "Ctrl+X ends the program" wait_until 20 finished
wait "$pid"
expect "with exit code 0" [ $? = 0 ]
pid=

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
