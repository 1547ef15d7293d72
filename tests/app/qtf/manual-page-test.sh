#!/usr/bin/env bash
# The markup's manual page as the build writes it: groff names no markup mistake in it, and it
# shows its name, the codes' section and the code sequences' section.
# usage: manual-page-test.sh PAGE
set -euo pipefail
page=$1
warnings=$(mktemp)
trap 'rm -f "$warnings"' EXIT
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$warnings")
if [ -s "$warnings" ]; then cat "$warnings"; exit 1; fi
for heading in '^NAME' '^TUTORIAL' '^FORMAT CODES' '^   Sequences outside blocks' '^TABLES' \
    '^OBJECTS' '^TOPIC LINKS' '^CHECKING'; do
    grep -q "$heading" <<< "$rendered" || { echo "no $heading in the page"; exit 1; }
done
echo "qtf(5) renders cleanly"
