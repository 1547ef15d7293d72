#!/usr/bin/env bash
# Installs the build into a staging folder and validates what desktops read from it: the
# desktop entry, the AppStream metadata, the icons and the manual pages (the markup's qtf(5)
# too).
# usage: install-metadata-test.sh BUILD_DIR
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

cmake --install "$build" --prefix "$stage/usr" >/dev/null
share=$stage/usr/share
id=org.vellumora.Vellumora

for f in bin/vellumora bin/qtf; do
    test -x "$stage/usr/$f" || { echo "missing $f"; exit 1; }
done
desktop-file-validate "$share/applications/$id.desktop"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"
for size in 48 64 128 256; do
    test -s "$share/icons/hicolor/${size}x${size}/apps/$id.png" || { echo "missing icon $size"; exit 1; }
done
test -s "$share/icons/hicolor/scalable/apps/$id.svg" || { echo "missing scalable icon"; exit 1; }
for page in vellumora.1 qtf.1 qtf.5; do
    section=${page##*.}
    f=$share/man/man$section/$page
    page=${page%.*}
    # A program's page has a synopsis, a file format's a description.
    second=SYNOPSIS
    [ "$section" = 5 ] && second=DESCRIPTION
    test -s "$f" || { echo "missing man page $page"; exit 1; }
    # groff's warnings name every markup mistake; a clean page prints none, and shows the page
    # (named after the program, with a synopsis).
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$f" 2>"$stage/warnings")
    warnings=$(cat "$stage/warnings")
    if [ -n "$warnings" ]; then echo "$warnings"; exit 1; fi
    if ! grep -q "^NAME" <<< "$rendered" || ! grep -q "^$second" <<< "$rendered" ||
        ! grep -qi "^ *$page " <<< "$rendered"; then
        echo "man page $page($section) shows no name and $second"
        exit 1
    fi
done
echo "installed metadata is valid"
