#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop finds
# there: both programs, the desktop entry and metainfo (each passing its
# validator), the icon at its own size and as a scalable picture, both man
# pages (rendering without a warning), the German catalogue, and the Debian
# copyright file and changelog.
# usage: check-install-tree.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d /tmp/rxx4-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
expect() { [ -e "$prefix/$1" ] || { echo "missing: $1"; fail=1; }; }
for f in bin/rxx4-loader bin/rxx4-unit-sim bin/rxx4-flash share/man/man1/rxx4-flash.1.gz \
    share/applications/org.rxx4.loader.desktop \
    share/metainfo/org.rxx4.loader.metainfo.xml \
    share/icons/hicolor/64x64/apps/rxx4-loader.png \
    share/icons/hicolor/scalable/apps/rxx4-loader.svg \
    share/man/man1/rxx4-loader.1.gz share/man/man1/rxx4-unit-sim.1.gz \
    share/rxx4-loader/rxx4-flash.schema.json \
    share/locale/de/LC_MESSAGES/rxx4-loader.mo \
    share/doc/rxx4-loader/copyright share/doc/rxx4-loader/changelog.gz; do
    expect "$f"
done
[ -x "$prefix/bin/rxx4-loader" ] && [ -x "$prefix/bin/rxx4-unit-sim" ] && [ -x "$prefix/bin/rxx4-flash" ] || { echo "programs not executable"; fail=1; }
[ $fail -eq 0 ] || exit 1

# The PNG is the program's 64 x 64 icon (width and height from its header).
size=$(od -An -tu1 -j16 -N8 "$prefix/share/icons/hicolor/64x64/apps/rxx4-loader.png" | tr -s ' ')
[ "$size" = " 0 0 0 64 0 0 0 64" ] || { echo "icon is not 64 x 64: $size"; exit 1; }
svg=$prefix/share/icons/hicolor/scalable/apps/rxx4-loader.svg
grep -q 'viewBox="0 0 64 64"' "$svg" || { echo "svg is not the 64 x 64 icon"; exit 1; }
# Shapes, not pixels: a picture of one-pixel-high rows turns blocky when the
# desktop draws it large.
shapes=$(grep -c '<rect\|<path\|<circle' "$svg")
[ "$shapes" -le 40 ] && ! grep -q 'height="1"\|crispEdges' "$svg" || { echo "svg is drawn pixel by pixel ($shapes shapes)"; exit 1; }

# The changelog names the package, compressed without a time stamp (the
# package is the same whenever it is built).
changelog=$prefix/share/doc/rxx4-loader/changelog.gz
grep -q '^rxx4-loader (' <<<"$(zcat "$changelog")" || { echo "changelog does not start with the package"; exit 1; }
[ "$(od -An -tu1 -j4 -N4 "$changelog" | tr -s ' ')" = " 0 0 0 0" ] || { echo "changelog.gz has a time stamp"; exit 1; }

# The entry starts the installed program and names the installed icon.
desktop=$prefix/share/applications/org.rxx4.loader.desktop
grep -qx 'Exec=rxx4-loader' "$desktop" || { echo "Exec is not rxx4-loader"; exit 1; }
grep -qx 'Icon=rxx4-loader' "$desktop" || { echo "Icon is not rxx4-loader"; exit 1; }
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.rxx4.loader.metainfo.xml"
grep -q '<launchable type="desktop-id">org.rxx4.loader.desktop</launchable>' \
    "$prefix/share/metainfo/org.rxx4.loader.metainfo.xml" || { echo "metainfo does not launch the entry"; exit 1; }

# Both pages render without a warning, and the loader's page covers every option.
for page in rxx4-loader rxx4-unit-sim rxx4-flash; do
    warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$page(1) warnings:"; echo "$warnings"; exit 1; }
done
text=$(MANWIDTH=200 man -l "$prefix/share/man/man1/rxx4-loader.1.gz" 2>/dev/null)
for word in -auto -model -com -mcu -dsp -hx400 -hx450 -log-settings -fast -trace -restore-settings -h \
    log.txt RXX4_PORTS RXX4_EXTRA_PORTS XDG_DATA_HOME dialout 255 'EXIT STATUS'; do
    grep -q -- "$word" <<<"$text" || { echo "rxx4-loader(1) does not mention $word"; exit 1; }
done
sim=$(MANWIDTH=200 man -l "$prefix/share/man/man1/rxx4-unit-sim.1.gz" 2>/dev/null)
for opt in $("$prefix/bin/rxx4-unit-sim" --help | grep -o -- '^  --[a-z0-9-]*'); do
    grep -q -- "$opt" <<<"$sim" || { echo "rxx4-unit-sim(1) does not describe $opt"; exit 1; }
done
flash=$(MANWIDTH=200 man -l "$prefix/share/man/man1/rxx4-flash.1.gz" 2>/dev/null)
for opt in $("$prefix/bin/rxx4-flash" --help | grep -o -- '--[a-z0-9-]*' | sort -u); do
    grep -q -- "$opt" <<<"$flash" || { echo "rxx4-flash(1) does not describe $opt"; exit 1; }
done
# The exit statuses: every status rxx4-flash --help names has its entry in
# the page's EXIT STATUS; the loader's page names each status the wizard ends
# with, and what makes a run that closes by itself fail.
section() { sed -n '/^EXIT STATUS/,/^[A-Z][A-Z ]*$/p' <<<"$1" | sed '$d'; }
flash_status=$(section "$flash")
for code in $("$prefix/bin/rxx4-flash" --help | sed -n '/^Exit status:/,/^$/p' | grep -o '[0-9] [a-z]' | cut -c1); do
    grep -qE "^ +$code\b" <<<"$flash_status" || { echo "rxx4-flash(1) EXIT STATUS lacks $code"; exit 1; }
done
loader_status=$(section "$text")
for code in 0 1 255; do
    grep -qE "^ +$code\b" <<<"$loader_status" || { echo "rxx4-loader(1) EXIT STATUS lacks $code"; exit 1; }
done
for word in -restore-settings -fast confirm 'no unit was found'; do
    grep -q -- "$word" <<<"$(tr '\n' ' ' <<<"$loader_status" | tr -s ' ')" ||
        { echo "rxx4-loader(1) EXIT STATUS does not say when $word fails a run"; exit 1; }
done
# The log's real place when the working folder cannot take it.
grep -q 'XDG_STATE_HOME' <<<"$text" || { echo "rxx4-loader(1) does not name the log's fallback"; exit 1; }
grep -q '<binary>rxx4-flash</binary>' "$prefix/share/metainfo/org.rxx4.loader.metainfo.xml" ||
    { echo "metainfo does not provide rxx4-flash"; exit 1; }
zcat "$changelog" | grep -q 'rxx4-flash' || { echo "changelog does not name rxx4-flash"; exit 1; }
echo "install tree complete"
