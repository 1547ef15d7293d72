#!/usr/bin/env bash
# Builds the Debian package with cpack, installs it into the system with dpkg, runs the installed
# qtf (its help, and the front page's text from the topics compiled into it), removes the package
# and checks that nothing of it is left behind.
# Needs root (CI runs as root); skips (exit 77) otherwise, or when the package is already
# installed here, since the test must not replace or remove someone's installation.
# usage: deb-package-test.sh BUILD_DIR
set -euo pipefail
build=$1
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing a package needs root"
    exit 77
fi
status() { dpkg-query -W -f='${db:Status-Status}' vellumora 2>/dev/null || true; }
if [ -n "$(status)" ] && [ "$(status)" != not-installed ]; then
    echo "SKIP: a vellumora package is already installed on this system"
    exit 77
fi
if [ -e /usr/bin/qtf ] || [ -e /usr/bin/vellumora ]; then
    echo "SKIP: /usr/bin/qtf or /usr/bin/vellumora exists and is not ours"
    exit 77
fi

out=$(mktemp -d)
installed=0
cleanup() {
    if [ "$installed" = 1 ]; then dpkg -P vellumora >/dev/null 2>&1 || true; fi
    rm -rf "$out"
}
trap cleanup EXIT

cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >/dev/null
deb=$(ls "$out"/vellumora_*.deb)
info=$(dpkg-deb --info "$deb")
grep -q 'Package: vellumora' <<< "$info"
grep -q 'Depends:.*fonts-liberation2' <<< "$info"
grep -q '^ Recommends: fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji$' <<< "$info"
# PDF files are written through cairo.
grep -q 'Depends:.*libcairo2' <<< "$info"

dpkg -i "$deb"
installed=1
files=$(dpkg -L vellumora)
# The list the removal is checked against holds the package's files.
for f in /usr/bin/qtf /usr/bin/vellumora /usr/share/applications/org.vellumora.Vellumora.desktop \
    /usr/share/man/man5/qtf.5; do
    grep -qx "$f" <<< "$files" || { echo "dpkg -L does not list $f"; exit 1; }
done
help=$(/usr/bin/qtf --help)
grep -q 'usage: qtf COMMAND' <<< "$help"
grep -q 'see qtf(5)' <<< "$help" || { echo "qtf --help names no qtf(5)"; exit 1; }
grep -q 'fonts-noto-cjk' <<< "$help" || { echo "qtf --help names no fonts for other scripts"; exit 1; }
man -w 5 qtf >/dev/null || { echo "man 5 qtf finds no page"; exit 1; }
front=$(/usr/bin/qtf topic 'topic://vellumora/app/main$en-us' | /usr/bin/qtf text -)
grep -q '^Welcome to Vellumora' <<< "$front" ||
    { echo "the installed qtf reads no front page"; exit 1; }
test -x /usr/bin/vellumora
test -f /usr/share/applications/org.vellumora.Vellumora.desktop

dpkg -r vellumora
installed=0
if [ -n "$(status)" ] && [ "$(status)" != not-installed ]; then
    echo "package still registered after removal"
    exit 1
fi
left=0
while IFS= read -r f; do
    # Folders are shared with other packages; files must all be gone.
    if [ -e "$f" ] && [ ! -d "$f" ]; then
        echo "left behind: $f"
        left=1
    fi
done <<< "$files"
[ "$left" = 0 ]
echo "package installed, ran and was removed cleanly"
