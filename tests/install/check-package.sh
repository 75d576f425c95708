#!/usr/bin/env bash
# Builds the Debian package from the existing build and checks it: the
# project's version, dependencies found from the linked libraries, its
# contents, its maintainer and home page, hardened programs, and lintian
# (pedantic) with nothing reported but what the package's overrides explain.
# Unpacks it into ROOT for the tests that start the installed program.
# usage: check-package.sh SOURCE_DIR BUILD_DIR ROOT VERSION [full|contents]
# "contents" leaves out lintian and the hardening checks: for a build that is
# not what the package ships (the sanitizer builds).
set -euo pipefail
src=$1 build=$2 root=$3 version=$4 checks=${5:-full}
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
for f in ./usr/bin/rxx4-loader ./usr/bin/rxx4-unit-sim ./usr/bin/rxx4-flash ./usr/share/man/man1/rxx4-flash.1.gz \
    ./usr/share/applications/org.rxx4.loader.desktop \
    ./usr/share/metainfo/org.rxx4.loader.metainfo.xml \
    ./usr/share/icons/hicolor/64x64/apps/rxx4-loader.png \
    ./usr/share/icons/hicolor/scalable/apps/rxx4-loader.svg \
    ./usr/share/man/man1/rxx4-loader.1.gz ./usr/share/man/man1/rxx4-unit-sim.1.gz \
    ./usr/share/rxx4-loader/rxx4-flash.schema.json \
    ./usr/share/locale/de/LC_MESSAGES/rxx4-loader.mo \
    ./usr/share/doc/rxx4-loader/copyright ./usr/share/doc/rxx4-loader/changelog.gz \
    ./usr/share/lintian/overrides/rxx4-loader; do
    grep -qx -- "$f" <<<"$contents" || { echo "package lacks $f"; exit 1; }
done
# Nothing but the programs and their data: no test programs, no build paths.
extra=$(grep -v -e '/$' -e '^./usr/bin/rxx4-loader$' -e '^./usr/bin/rxx4-unit-sim$' -e '^./usr/bin/rxx4-flash$' -e '^./usr/share/' <<<"$contents" || true)
[ -z "$extra" ] || { echo "unexpected files: $extra"; exit 1; }

# A maintainer and home page somebody could answer at, not the machine's.
maintainer=$(dpkg-deb -f "$deb" Maintainer)
grep -Eq '^[^<]+ <[^@<>]+@[^@<>]+\.[a-z]+>$' <<<"$maintainer" && ! grep -q localhost <<<"$maintainer" ||
    { echo "maintainer is not a real-looking address: $maintainer"; exit 1; }
[[ "$(dpkg-deb -f "$deb" Homepage)" == https://* ]] || { echo "no home page"; exit 1; }

if [ "$checks" = full ]; then
    # lintian, pedantic: no error at all; every other tag it reports is either
    # overridden with its reason in packaging/lintian.overrides, or a
    # "spelling-error-in-binary" whose word has a capital inside it: lintian reads
    # every run of letters in the machine code, and constants the compiler packs
    # into instructions come out as such non-words ("noTt", "aKS"). A misspelt text
    # of ours is lower case or capitalised and still fails.
    command -v lintian >/dev/null || { echo "lintian is not installed (scripts/setup installs it)"; exit 1; }
    report=$(lintian --pedantic --display-level '>=pedantic' --display-experimental --tag-display-limit 0 "$deb" 2>&1) || true
    echo "$report"
    left=$(grep -Ev '^(N|O): ' <<<"$report" |
        grep -Ev '^I: rxx4-loader: spelling-error-in-binary [A-Za-z]*[a-z][A-Za-z]*[A-Z][A-Za-z]* ' |
        grep -Ev '^I: rxx4-loader: spelling-error-in-binary [A-Z]{2,}[a-z][A-Za-z]* ' |
        grep -v 'running with root privileges is not recommended' || true)
    [ -z "$left" ] || { echo "lintian reports tags without a reason in packaging/lintian.overrides:"; echo "$left"; exit 1; }

    # Built with the distribution's hardening: fortified C library calls, the stack
    # protector, and all relocations bound at start (read-only afterwards); lintian
    # above checks the rest (its hardening-* tags).
    for prog in rxx4-loader rxx4-unit-sim rxx4-flash; do
        dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/bin/$prog" >"$build/$prog.packaged"
        dynamic=$(readelf -W -d "$build/$prog.packaged")
        symbols=$(readelf -W --dyn-syms "$build/$prog.packaged")
        grep -q 'BIND_NOW\|FLAGS.*NOW' <<<"$dynamic" || { echo "$prog is not linked with -z now"; exit 1; }
        grep -q ' __stack_chk_fail@' <<<"$symbols" || { echo "$prog is built without the stack protector"; exit 1; }
        grep -q ' __[a-z]*printf_chk@' <<<"$symbols" || { echo "$prog has no fortified calls"; exit 1; }
        rm -f "$build/$prog.packaged"
    done
else
    echo "not a build the package ships: lintian and the hardening checks left out"
fi

rm -rf "$root"
mkdir -p "$root"
dpkg-deb -x "$deb" "$root"
echo "package $deb checked, unpacked into $root"
