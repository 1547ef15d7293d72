#!/usr/bin/env bash
# The real program on a virtual X display under the GTK dark theme, as a user would run it
# (GTK_THEME=Adwaita:dark with Qt's GTK 3 platform theme): the view's paper is dark, headings and
# links keep their blue hue apart from the light body text, and the tool bar's icons stand out
# from the dark tool bar. Pixels are sampled from a screenshot, which goes to the artefact folder.
#
# Usage: dark-theme.sh PROGRAM ARTEFACT_FOLDER. Exits with 77 (skipped) when Qt's GTK platform
# theme is not installed.
set -u

program=$1
artefacts=$2
for tool in Xvfb xdotool import convert compare identify; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup installs it)"; exit 1; }
done
if ! ls /usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so >/dev/null 2>&1; then
    echo "skipped: Qt's GTK 3 platform theme (qt6-gtk-platformtheme) is not installed"
    exit 77
fi
mkdir -p "$artefacts"

source "$(cd "$(dirname "$0")" && pwd)/display.sh"
start_display 600 999 "$artefacts/xvfb-dark.log"

export QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
"$bindir/vellumora" >"$artefacts/dark-theme.log" 2>&1 &
pid=$!

visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null; }
has_window() { [ -n "$(visible_windows)" ]; }
main=
# --all: this process's window of that name (without it xdotool takes any window of the process,
# such as the closing splash).
main_shows() {
    main=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Vellumora$' 2>/dev/null | head -n1)
    [ -n "$main" ]
}
wait_until 30 has_window && xdotool key Return
expect "the main window opens" wait_until 20 main_shows
[ -n "$main" ] || { echo "$passed passed, $failed failed"; exit 1; }
# The window once it has painted: two shots in a row agree.
shot=$artefacts/dark-theme.png
settled() {
    import -window "$main" "$scratch/next.png" 2>"$scratch/import-error" || return 1
    same_picture "$scratch/next.png" "$shot" 2>/dev/null && return 0
    mv "$scratch/next.png" "$shot"
    return 1
}
rm -f "$shot"
expect "the window paints" wait_until 20 settled
[ -s "$shot" ] || { cat "$scratch/import-error"; echo "$passed passed, $failed failed"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$main")" # WIDTH HEIGHT

# Pixels of a part of the screenshot as "r g b" lines.
pixels() { # left top width height
    convert "$shot" -crop "$3x$4+$1+$2" +repage -depth 8 txt:- |
        sed -n 's/^[0-9]*,[0-9]*: (\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
# The most common colour of a part, as "r g b".
mode() { pixels "$@" | sort | uniq -c | sort -rn | head -n1 | awk '{print $2, $3, $4}'; }
grey() { awk '{print int(($1 * 77 + $2 * 151 + $3 * 28) / 256)}'; }
# A colour "r g b" whose grey is below 100; nothing (no pixels read) is not dark.
is_dark() { [[ $1 =~ ^[0-9]+\ [0-9]+\ [0-9]+$ ]] && [ "$(echo "$1" | grey)" -lt 100 ]; }

# The view: below the bars, left of the scroll bar, above the status bar.
view_top=100
view_height=$((HEIGHT - view_top - 60))
view_width=$((WIDTH - 40))
paper=$(mode 10 "$view_top" "$view_width" "$view_height")
echo "     paper: $paper"
paper_is_dark() { is_dark "$paper"; }
# Blue inks (headings, links) and light neutral inks (body text) on the paper.
count_blue() { pixels 10 "$view_top" "$view_width" "$view_height" | awk '$3 > 150 && $3 > $1 + 50 {n++} END {print n + 0}'; }
count_light() { pixels 10 "$view_top" "$view_width" "$view_height" | awk '$1 > 180 && $2 > 180 && $3 > 180 && ($3 - $1) < 20 {n++} END {print n + 0}'; }
blue=$(count_blue)
light=$(count_light)
echo "     blue ink pixels: $blue, light body text pixels: $light"
expect "the view's paper is dark" paper_is_dark
expect "headings and links stay blue, apart from the body text" test "$blue" -gt 200 -a "$light" -gt 1000

# The tool bar: the band under the menu bar. Its icons have light pixels on the dark bar, the
# lifted "Font size" icon blue ones among them.
bar=$(mode 0 30 300 40)
echo "     tool bar: $bar"
bar_is_dark() { is_dark "$bar"; }
icon_light=$(pixels 0 25 300 50 | grey | awk '$1 > 140 {n++} END {print n + 0}')
icon_blue=$(pixels 0 25 300 50 | awk '$3 > 140 && $3 > $1 + 40 {n++} END {print n + 0}')
# Dark blue on the dark bar, as the unchanged "Font size" icon would be.
icon_sunk=$(pixels 0 25 300 50 | awk '$3 > $1 + 40 && ($1 * 77 + $2 * 151 + $3 * 28) / 256 < 60 {n++} END {print n + 0}')
echo "     light icon pixels: $icon_light, blue: $icon_blue, dark blue: $icon_sunk"
expect "the tool bar is dark" bar_is_dark
expect "the tool icons stand out from the tool bar" \
    test "$icon_light" -gt 100 -a "$icon_blue" -gt 10 -a "$icon_sunk" -lt 5

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
