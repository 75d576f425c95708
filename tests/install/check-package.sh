#!/usr/bin/env bash
# Builds the Debian package from the existing build and checks it: the
# project's version, dependencies found from the linked libraries, and its
# contents. Unpacks it into ROOT for the tests that start the installed program.
# usage: check-package.sh SOURCE_DIR BUILD_DIR ROOT VERSION
set -euo pipefail
src=$1 build=$2 root=$3 version=$4
deb=$(BUILD_DIR="$build" "$src/scripts/package" --no-build | tail -n 1)
[ -f "$deb" ] || { echo "no package built"; exit 1; }
[ "$(basename "$deb")" = "rxx4-loader_${version}_$(dpkg --print-architecture).deb" ] || { echo "unexpected name: $deb"; exit 1; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "version is not $version"; exit 1; }

# The dependencies are the packages of the libraries the programs use.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6 libwxgtk3.2- libwxbase3.2- zlib1g; do
    grep -q "$lib" <<<"$depends" || { echo "no dependency on $lib"; exit 1; }
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/rxx4-loader ./usr/bin/rxx4-unit-sim \
    ./usr/share/applications/org.rxx4.loader.desktop \
    ./usr/share/metainfo/org.rxx4.loader.metainfo.xml \
    ./usr/share/icons/hicolor/64x64/apps/rxx4-loader.png \
    ./usr/share/icons/hicolor/scalable/apps/rxx4-loader.svg \
    ./usr/share/man/man1/rxx4-loader.1.gz ./usr/share/man/man1/rxx4-unit-sim.1.gz \
    ./usr/share/locale/de/LC_MESSAGES/rxx4-loader.mo; do
    grep -qx -- "$f" <<<"$contents" || { echo "package lacks $f"; exit 1; }
done
# Nothing but the programs and their data: no test programs, no build paths.
extra=$(grep -v -e '/$' -e '^./usr/bin/rxx4-loader$' -e '^./usr/bin/rxx4-unit-sim$' -e '^./usr/share/' <<<"$contents" || true)
[ -z "$extra" ] || { echo "unexpected files: $extra"; exit 1; }

rm -rf "$root"
mkdir -p "$root"
dpkg-deb -x "$deb" "$root"
echo "package $deb checked, unpacked into $root"
