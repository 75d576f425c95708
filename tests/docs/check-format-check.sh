#!/usr/bin/env bash
# The formatting check finds a file that clang-format would change, names it,
# fails; and passes the same folder once that file is formatted.
#   check-format-check.sh SOURCE_DIR
set -uo pipefail
top=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/src"
printf 'int main()\n{\n    return 0;\n}\n' >"$dir/src/formatted.cpp"
printf '#include "b.h"\n#include "a.h"\nint  f( int x ){return x;}\n' >"$dir/src/drifted.h"

out=$("$top/scripts/check-format" "$dir" 2>&1)
status=$?
fail() {
    echo "check-format-check: $1" >&2
    printf '%s\n' "$out" >&2
    exit 1
}
[ "$status" -eq 1 ] || fail "a drifted file: status $status, not 1"
grep -q "not formatted: .*drifted.h" <<<"$out" || fail "the drifted file is not named"
grep -q "formatted.cpp" <<<"$out" && fail "the formatted file is named"

clang-format -i --style="file:$top/.clang-format" "$dir/src/drifted.h"
out=$("$top/scripts/check-format" "$dir" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "once formatted: status $status, not 0"
echo "check-format-check: passed"
