#!/usr/bin/env bash
# The real program on a virtual X display of its own, driven with xdotool as a person would:
# the splash, the front page, F1 and Alt+Left, a link, selecting (a drag, a double and a triple
# click, the primary selection) and copying, the window manager's modal state, and every way out
# (Ctrl+X, File > Exit, the Exit tool button, the close box, Esc), each with exit code 0 and
# nothing left beside the executable; finding in a topic and searching all topics by keyboard;
# the index: a keyword typed and opened;
# a bookmark added with Ctrl+D and opened from the Bookmarks menu, in this run's own data
# folder (XDG_DATA_HOME, see display.sh).
# Screenshots go to the artefact folder.
#
# Usage: end-to-end.sh PROGRAM ARTEFACT_FOLDER
set -u

program=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xclip xprop import convert compare identify python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup installs it)"; exit 1; }
done
mkdir -p "$artefacts"

source "$here/display.sh"

readonly SCREEN_W=1280 SCREEN_H=1024
readonly MAIN_TITLE="Vellumora" HELP_TITLE="This is the help for this program."

start_display 200 599 "$artefacts/xvfb.log"
export QT_QPA_PLATFORM=xcb

runs=0
start() {
    runs=$((runs + 1))
    if ! kill -0 "$xvfb" 2>/dev/null; then
        wait "$xvfb"
        echo "Xvfb ended with status $? before run $runs"
        exit 1
    fi
    "$bindir/vellumora" "$@" >"$artefacts/run-$runs.log" 2>&1 &
    pid=$!
    splash=
    main=
}
# Waits for the program to end (20 s at most); its exit code goes to `code` ("hung" when it
# did not end).
finish() {
    if wait_until 20 eval '! kill -0 "$pid" 2>/dev/null'; then
        wait "$pid"
        code=$?
    else
        kill "$pid"
        wait "$pid" 2>/dev/null
        code=hung
    fi
    pid=
}
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null; }
is_visible() { visible_windows | grep -qx "$1"; }
has_window() { [ -n "$(visible_windows)" ]; }
title_is() { [ "$(xdotool getwindowname "$main" 2>/dev/null)" = "$1" ]; }
main_shows() { main=$(xdotool search --onlyvisible --pid "$pid" --name "^$MAIN_TITLE\$" 2>/dev/null | head -n1); [ -n "$main" ]; }
geometry() { eval "$(xdotool getwindowgeometry --shell "$1")"; } # sets X Y WIDTH HEIGHT
shot() { sleep 0.5; import -window root "$artefacts/$1"; }
exits_with_0() {
    finish
    [ "$code" = 0 ] || echo "     exit code: $code"
    [ "$code" = 0 ]
}
leaves_nothing() { [ "$(ls -A "$bindir")" = "vellumora" ]; }
clipboard_is() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }
primary_is() { [ "$(xclip -o -selection primary 2>/dev/null)" = "$1" ]; }
# The window manager's modal state: a window without an owner must not carry it.
not_modal() { ! xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL; }

# The splash opens first; records its window.
splash_opens() {
    wait_until 30 has_window || return 1
    splash=$(visible_windows | head -n1)
}
splash_gone() { ! is_visible "$splash"; }
splash_centred() {
    geometry "$splash"
    [ "$X" -eq $((SCREEN_W - SCREEN_W / 2 - WIDTH / 2)) ] &&
        [ "$Y" -eq $((SCREEN_H - SCREEN_H / 2 - HEIGHT / 2)) ] && [ "$WIDTH" -ge 400 ] &&
        [ "$HEIGHT" -ge 200 ]
}
maximised() {
    local state
    state=$(xprop -id "$main" _NET_WM_STATE)
    [[ $state == *_NET_WM_STATE_MAXIMIZED_HORZ* && $state == *_NET_WM_STATE_MAXIMIZED_VERT* ]]
}
# Starts the program, presses Enter on the splash and waits for the front page.
start_past_splash() {
    start "$@"
    splash_opens && xdotool key Return && wait_until 10 splash_gone && wait_until 10 main_shows
}

# The first pixel, from the top, of a colour inside a part of the main window: prints "x y"
# in window coordinates. Links are blue (0, 0, 255), headings navy (0, 0, 128).
find_colour() { # colour left top width height
    geometry "$main"
    import -window root -crop "$4x$5+$((X + $2))+$((Y + $3))" +repage "$scratch/area.png"
    local box row
    box=$(convert "$scratch/area.png" -fuzz 8% -fill black +opaque "$1" -fill white -opaque "$1" \
        -bordercolor black -border 1 -trim -format '%X %Y %h' info: 2>/dev/null) || return 1
    read -r bx by _ <<<"${box//+/}"
    row=$(convert "$scratch/area.png" -crop "$4x1+0+$((by - 1))" +repage -fuzz 8% -fill black \
        +opaque "$1" -fill white -opaque "$1" -bordercolor black -border 1 -trim -format '%X' \
        info: 2>/dev/null) || return 1
    echo "$(($2 + ${row//+/} - 1)) $(($3 + by - 1))"
}
# The centre of an image of app/images/ on the tool bar, in window coordinates.
# The search always names a best place; only a close match counts (a button drawn matches to
# about 0.001), as a bar not yet painted or laid out at the window's final size matches nothing.
find_tool_button() { # png
    geometry "$main"
    import -window root -crop "700x70+$X+$Y" +repage "$scratch/bar.png"
    local bg result at error
    bg=$(convert "$scratch/bar.png" -format '%[pixel:p{690,45}]' info:)
    convert "$1" -background "$bg" -flatten "$scratch/button.png"
    result=$(compare -metric RMSE -subimage-search "$scratch/bar.png" "$scratch/button.png" null: 2>&1)
    at=$(sed -n 's/.*@ \([0-9]*\),\([0-9]*\).*/\1 \2/p' <<<"$result")
    error=$(sed -n 's/.*(\([0-9.e+-]*\)).*/\1/p' <<<"$result")
    [ -n "$at" ] && [ -n "$error" ] && awk -v e="$error" 'BEGIN { exit !(e < 0.05) }' || return 1
    read -r bx by <<<"$at"
    echo "$((bx + 8)) $((by + 8))"
}
# A part of the main window, in window coordinates, to a PNG of the scratch folder.
window_part() { # name left top width height
    geometry "$main" || return 1
    rm -f "$scratch/$1"
    import -window root -crop "$4x$5+$((X + $2))+$((Y + $3))" +repage "$scratch/$1" 2>/dev/null
}
# Whether the part of the window that the PNG `before` shows now looks different.
part_changed() { # before left top width height
    window_part now.png "$2" "$3" "$4" "$5" && different_pictures "$scratch/$1" "$scratch/now.png"
}
# Whether that part of the window looks the same in two shots in a row (it has painted).
part_settled() { # left top width height
    window_part settled.png "$@" || return 1
    same_picture "$scratch/settled.png" "$scratch/last.png" 2>/dev/null && return 0
    mv "$scratch/settled.png" "$scratch/last.png"
    return 1
}
click_at() { # window-x window-y
    geometry "$main"
    xdotool mousemove $((X + $1)) $((Y + $2)) click 1
}

# --- Run 1: Enter on the splash, browsing, copying, Ctrl+X ----------------------------------------
echo "# Enter, F1, Alt+Left, a link, copy, Ctrl+X"
start
expect "the splash opens" splash_opens
shot splash.png
expect "the splash is centred on the screen" splash_centred
xdotool key Return
expect "Enter closes the splash" wait_until 5 splash_gone
expect "the main window shows the front page" wait_until 10 main_shows
expect "the main window asks to be maximised" maximised
expect "the main window is not modal for the window manager" not_modal
shot front-page.png
xdotool key F1
expect "F1 shows the help topic" wait_until 5 title_is "$HELP_TITLE"
shot help-topic.png
xdotool key alt+Left
expect "Alt+Left returns to the front page" wait_until 5 title_is "$MAIN_TITLE"
if link=$(find_colour "rgb(0,0,255)" 4 60 900 700); then
    read -r lx ly <<<"$link"
    click_at $((lx + 2)) $((ly + 5))
    # The first link from the top is "Browsing", into the help.
    expect "a click on a topic link follows it" wait_until 5 title_is "$HELP_TITLE"
    xdotool key alt+Left
    expect "Alt+Left returns from the link" wait_until 5 title_is "$MAIN_TITLE"
else
    fail "a topic link is on the front page"
fi
if heading=$(find_colour "rgb(0,0,128)" 4 60 1000 100); then
    read -r _ hy <<<"$heading"
    geometry "$main"
    xdotool mousemove $((X + 6)) $((Y + hy + 8)) mousedown 1 mousemove $((X + 500)) $((Y + hy + 8)) \
        mousemove $((X + WIDTH - 40)) $((Y + hy + 8)) mouseup 1
    xdotool key ctrl+c
    expect "dragging over the title and Ctrl+C copy it" wait_until 5 clipboard_is "Welcome to Vellumora"
    # The first word of the title, then its paragraph; each selection is the primary one too.
    read -r hx hy <<<"$heading"
    xdotool mousemove $((X + hx + 2)) $((Y + hy + 8)) click --repeat 2 --delay 60 1
    xdotool key ctrl+c
    expect "a double click on a word and Ctrl+C copy the word" wait_until 5 clipboard_is "Welcome"
    expect "the double-clicked word is the primary selection" wait_until 5 primary_is "Welcome"
    sleep 1
    xdotool click --repeat 3 --delay 60 1
    expect "a triple click selects the paragraph, the primary selection" \
        wait_until 5 primary_is "Welcome to Vellumora"
    expect "and leaves the clipboard as it was" clipboard_is "Welcome"
    # The pop-up menu opens on the text and Esc closes it, leaving the program running.
    popup_shows() { [ "$(visible_windows | grep -vx "$main" | wc -l)" -ge 1 ]; }
    xdotool click 3
    expect "a right click opens the pop-up menu" wait_until 5 popup_shows
    shot context-menu.png
    xdotool key Escape
    expect "Esc closes the pop-up menu" wait_until 5 eval '! popup_shows'
    expect "and the program runs on" kill -0 "$pid"
else
    fail "the front page's title is found"
fi
xdotool key ctrl+x
expect "Ctrl+X ends the program with 0" exits_with_0
expect "nothing is left beside the executable" leaves_nothing

# --- Run 2: arguments, the splash closing by itself, File > Exit ---------------------------------
echo "# arguments, the splash's own timer, File > Exit"
start --unknown-option -x 42 -reverse -style windows -platform nowhere "topic://vellumora/app/help\$en-us"
expect "the splash opens (with arguments)" splash_opens
began=$(date +%s%N)
sleep 2
expect "the splash waits without input" is_visible "$splash"
expect "the splash closes by itself" wait_until 20 splash_gone
echo "     (the splash closed $((($(date +%s%N) - began) / 1000000)) ms after it was seen)"
expect "arguments change nothing: the front page shows" wait_until 10 main_shows
click_at 20 10 # "File"
menu_opens() { [ "$(visible_windows | grep -vx "$main" | wc -l)" -ge 1 ]; }
if wait_until 5 menu_opens; then
    popup=$(visible_windows | grep -vx "$main" | head -n1)
    geometry "$popup"
    shot file-menu.png
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 14)) click 1 # "Exit", the last item
else
    fail "the File menu opens"
fi
expect "File > Exit ends the program with 0" exits_with_0
expect "nothing is left beside the executable (2)" leaves_nothing

# --- Runs 3 to 5: the Exit tool button, the close box, Esc -------------------------------------------
echo "# the Exit tool button"
expect "the front page shows (3)" start_past_splash
exit_button_found() { button=$(find_tool_button "$here/../../../app/images/exit.png"); }
if wait_until 10 exit_button_found; then
    read -r bx by <<<"$button"
    click_at "$bx" "$by"
else
    fail "the Exit tool button is found"
fi
expect "the Exit tool button ends the program with 0" exits_with_0

echo "# the close box"
expect "the front page shows (4)" start_past_splash
python3 "$here/close-window.py" "$main" || fail "the close box is clicked"
expect "the close box ends the program with 0" exits_with_0

echo "# Esc"
expect "the front page shows (5)" start_past_splash
xdotool key Escape
expect "Esc ends the program with 0" exits_with_0
expect "nothing is left beside the executable (5)" leaves_nothing

# --- Run 6: finding ----------------------------------------------------------------------------------
echo "# Ctrl+F, a word, F3, Esc, Esc; Ctrl+Shift+F, a word, Enter, Esc, Esc"
readonly CURRENT_MATCH="rgb(255,150,40)"
# The number of pixels of the current match's colour in the window's view, from a fresh shot
# of it (scratch/view.png); fails when there is no shot to count in.
match_pixels() {
    geometry "$main" || return 1
    rm -f "$scratch/view.png"
    import -window root -crop "$((WIDTH - 30))x$((HEIGHT - 120))+$((X + 4))+$((Y + 60))" +repage \
        "$scratch/view.png" && [ -s "$scratch/view.png" ] || return 1
    convert "$scratch/view.png" -fuzz 8% -fill black +opaque "$CURRENT_MATCH" -fill white \
        -opaque "$CURRENT_MATCH" -format '%[fx:int(mean*w*h)]' info: 2>/dev/null
}
# Whether the current match's colour fills a match's worth of the view (at least 100 pixels:
# the picture in the help topic has a few pixels of that colour of its own), or does not.
match_shows() {
    local pixels
    pixels=$(match_pixels) && [ -n "$pixels" ] && [ "$pixels" -ge 100 ]
}
no_match_shows() {
    local pixels
    pixels=$(match_pixels) && [ -n "$pixels" ] && [ "$pixels" -lt 100 ]
}
running() { kill -0 "$pid" 2>/dev/null; }
expect "the front page shows (6)" start_past_splash
xdotool key F1
expect "F1 shows the help topic (6)" wait_until 5 title_is "$HELP_TITLE"
# The find bar opens at the bottom of the window, over the status bar's top.
geometry "$main"
bottom=(0 $((HEIGHT - 90)) "$WIDTH" 90)
window_part no-find-bar.png "${bottom[@]}"
xdotool key ctrl+f
expect "Ctrl+F opens the find bar" wait_until 5 part_changed no-find-bar.png "${bottom[@]}"
xdotool type --delay 40 "topic"
expect "typing in the find bar highlights the current match" wait_until 5 match_shows
shot find-bar.png
cp "$scratch/view.png" "$scratch/first-match.png"
xdotool key F3
expect "F3 keeps a current match in view" wait_until 5 match_shows
# The view itself changed: the current match moved to the next one.
view_changed() {
    match_shows && different_pictures "$scratch/first-match.png" "$scratch/view.png" \
        2>"$scratch/compare-error"
}
if wait_until 5 view_changed; then
    ok "F3 moves the current match"
else
    cat "$scratch/compare-error"
    fail "F3 moves the current match"
fi
shot find-next.png
xdotool key Escape
expect "Esc in the find bar clears the highlights" wait_until 5 no_match_shows
expect "Esc in the find bar leaves the program running" running
xdotool key Escape
expect "the next Esc ends the program with 0" exits_with_0

expect "the front page shows (7)" start_past_splash
# The search pane opens at the left of the window.
pane=(4 60 250 400)
window_part no-pane.png "${pane[@]}"
xdotool key ctrl+shift+f
expect "Ctrl+Shift+F opens the search pane" wait_until 5 part_changed no-pane.png "${pane[@]}"
xdotool type --delay 40 "printing"
rm -f "$scratch/last.png"
expect "the search pane shows its results" wait_until 5 part_settled "${pane[@]}"
shot search-pane.png
xdotool key Return
expect "Enter in the search pane opens the best result" wait_until 5 title_is "$HELP_TITLE"
expect "the result's match is current and in view" wait_until 5 match_shows
shot search-result.png
xdotool key Escape
expect "Esc then closes the find bar" wait_until 5 no_match_shows
expect "and leaves the program running" running
xdotool key Escape
expect "the next Esc ends the program with 0 (7)" exits_with_0

# --- Run 8: a bookmark ---------------------------------------------------------------------------
echo "# F1, Page Down, Ctrl+D, Alt+Left, the Bookmarks menu"
bookmarks="$XDG_DATA_HOME/vellumora/bookmarks"
view_shot() { # file: the window's view, without bars
    geometry "$main"
    import -window root -crop "$((WIDTH - 30))x$((HEIGHT - 160))+$((X + 4))+$((Y + 80))" +repage \
        "$scratch/$1"
}
same_view() { [ "$(compare -metric AE "$scratch/$1" "$scratch/$2" null: 2>&1)" = 0 ]; }
expect "the front page shows (8)" start_past_splash
xdotool key F1
expect "F1 shows the help topic (8)" wait_until 5 title_is "$HELP_TITLE"
xdotool key Next Next
sleep 1
view_shot bookmarked.png
xdotool key ctrl+d
expect "Ctrl+D writes the bookmark to the data folder" wait_until 5 \
    grep -q "^topic://vellumora/app/help\$en-us	[1-9][0-9]*	$HELP_TITLE\$" "$bookmarks"
expect "the bookmarks file starts with its version line" \
    eval '[ "$(head -n1 "$bookmarks")" = "vellumora-bookmarks 1" ]'
expect "no temporary file is left beside it" eval '[ "$(ls -A "$(dirname "$bookmarks")")" = bookmarks ]'
xdotool key alt+Left
expect "Alt+Left returns to the front page (8)" wait_until 5 title_is "$MAIN_TITLE"
click_at 20 10 # "File"; Right, Right: "View", then "Bookmarks"
sleep 0.5
xdotool key Right Right
sleep 0.5
shot bookmarks-menu.png
# "Add Bookmark" (active), "Organise Bookmarks…", the separator, the bookmark: Up wraps to it.
xdotool key Up Return
expect "the Bookmarks menu opens the bookmarked topic" wait_until 5 title_is "$HELP_TITLE"
sleep 1
view_shot reopened.png
expect "at the place it was bookmarked at" same_view bookmarked.png reopened.png
shot bookmark-opened.png
xdotool key ctrl+x
expect "Ctrl+X ends the program with 0 (8)" exits_with_0

# --- The toolkit's own option ----------------------------------------------------------------------
echo "# --export-tr"
"$bindir/vellumora" --export-tr >"$scratch/tr.txt" 2>&1
expect "--export-tr ends with 0" [ $? = 0 ]
expect "--export-tr lists the menu's texts" grep -q "Quit running this program" "$scratch/tr.txt"

# --- Run 9: the index ---------------------------------------------------------------------------
echo "# Ctrl+I, a keyword, Enter, Esc"
readonly ABOUT_TITLE="About this program" HIGHLIGHT="rgb(255,255,0)"
# Whether the highlight of the paragraph opened at fills a band of the window's view.
highlight_shows() {
    geometry "$main"
    import -window root -crop "$((WIDTH - 30))x$((HEIGHT - 120))+$((X + 4))+$((Y + 60))" +repage \
        "$scratch/view.png"
    local pixels
    pixels=$(convert "$scratch/view.png" -fuzz 4% -fill black +opaque "$HIGHLIGHT" -fill white \
        -opaque "$HIGHLIGHT" -format '%[fx:int(mean*w*h)]' info: 2>/dev/null) || return 1
    [ "$pixels" -ge 1000 ]
}
expect "the front page shows (8)" start_past_splash
xdotool key ctrl+i
sleep 0.5
xdotool type --delay 40 "licen"
sleep 0.5
shot index-pane.png
xdotool key Return
expect "Enter in the index opens the keyword's topic" wait_until 5 title_is "$ABOUT_TITLE"
expect "the keyword's paragraph is highlighted" wait_until 5 highlight_shows
shot index-entry.png
xdotool key Escape
expect "Esc then ends the program with 0 (8)" exits_with_0

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
