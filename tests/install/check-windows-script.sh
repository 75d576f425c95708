#!/usr/bin/env bash
# scripts/windows on a fresh machine: what it uses is installed before it is
# used. Its package list holds GoogleTest's source (the Windows tests are built
# from /usr/src/googletest) and Python (the serial-server road); the packages
# are installed before the toolkit and the program are configured; and it
# builds the simulated unit alone from the Linux tree, not the whole tree.
#
#   check-windows-script.sh SOURCE_DIR
set -euo pipefail
script=$1/scripts/windows
packages=$(sed -n '/^install_packages() {/,/^    )/p' "$script")
for p in googletest python3 nsis wine g++-mingw-w64-x86-64-posix; do
    grep -qw -- "$p" <<<"$packages" || { echo "scripts/windows does not install $p"; exit 1; }
done
grep -q 'add_subdirectory(/usr/src/googletest' "$1/tests/windows/CMakeLists.txt" ||
    { echo "the Windows tests no longer build GoogleTest from /usr/src/googletest: update this check"; exit 1; }
# The calls at the end, in order: packages first.
calls=$(grep -nE '^(install_packages|build_wx|build_program|run_tests)$' "$script" | cut -d: -f2 | tr '\n' ' ')
[ "$calls" = "install_packages build_wx build_program run_tests " ] ||
    { echo "scripts/windows runs its steps as: $calls"; exit 1; }
grep -q -- '--target rxx4-unit-sim' "$script" || { echo "scripts/windows builds more than the simulated unit"; exit 1; }
! grep -q 'BUILD_DIR=$linux_build "$top/scripts/build"' "$script" ||
    { echo "scripts/windows builds the whole Linux tree"; exit 1; }
echo "scripts/windows installs before it uses"
