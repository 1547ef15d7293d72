# Sourced by the scripts that run the real program on a virtual X display of their own: the
# program copied into a folder of its own (so whatever it leaves beside itself shows), clean-up
# on exit, the check helpers and the display.
#
# Needs: program and artefacts set. Sets: bindir, scratch, pid (the caller's program, killed on
# exit), xvfb, DISPLAY, XDG_RUNTIME_DIR, XDG_DATA_HOME (a fresh folder: no run touches the
# user's bookmarks), passed and failed.

bindir=$(mktemp -d)
scratch=$(mktemp -d)
export XDG_DATA_HOME=$scratch/data
cp "$program" "$bindir/vellumora"
pid=
xvfb=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$bindir" "$scratch"
}
trap cleanup EXIT

passed=0
failed=0
ok() { echo "ok   $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }
# expect NAME COMMAND...: the command's success is the check.
expect() {
    local name=$1
    shift
    if "$@"; then ok "$name"; else fail "$name"; fi
}
# wait_until SECONDS COMMAND...: polls the command every 0.1 s.
wait_until() {
    local tenths=$(($1 * 10))
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# compare_pictures A B: whether two PNGs are the same picture. Status 0 when they are, 1 when they
# differ, 2 (with the reason on stderr) when they cannot be compared: a file missing or empty, a
# picture that cannot be read, pictures of different sizes, or compare failing. `compare -metric
# AE` itself says 0 for pictures of different sizes, so the sizes are checked first.
compare_pictures() {
    local f size sizes=() out status
    for f in "$1" "$2"; do
        [ -s "$f" ] || { echo "     cannot compare: $f is missing or empty" >&2; return 2; }
        size=$(identify -format '%wx%h' "$f" 2>&1) ||
            { echo "     cannot compare: $f is not a picture: $size" >&2; return 2; }
        sizes+=("$size")
    done
    [ "${sizes[0]}" = "${sizes[1]}" ] ||
        { echo "     cannot compare: $1 is ${sizes[0]}, $2 is ${sizes[1]}" >&2; return 2; }
    out=$(compare -metric AE "$1" "$2" null: 2>&1)
    status=$?
    case $status in
    0 | 1) return $status ;;
    *) echo "     cannot compare $1 and $2 (compare ended with $status): $out" >&2; return 2 ;;
    esac
}
same_picture() { compare_pictures "$1" "$2"; }
different_pictures() {
    compare_pictures "$1" "$2"
    [ $? = 1 ]
}

# start_display FIRST LAST LOG: an Xvfb display on a free number from FIRST to LAST (away from the
# usual :0 and :99), its output in LOG; exits the script when none starts.
start_display() {
    local n
    for n in $(shuf -i "$1-$2" -n 20); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset 2>"$3" &
        xvfb=$!
        export DISPLAY=:$n
        wait_until 10 eval 'xdotool getmouselocation >/dev/null 2>&1 || ! kill -0 $xvfb 2>/dev/null'
        xdotool getmouselocation >/dev/null 2>&1 && break
        kill "$xvfb" 2>/dev/null
        xvfb=
    done
    [ -n "$xvfb" ] || { echo "Xvfb did not start"; cat "$3"; exit 1; }
    export XDG_RUNTIME_DIR=$scratch
}
