#!/usr/bin/env bash
# scripts/screenshots makes one picture of each page it lists and nothing else:
# a PNG file named after the page, of a window's size.
#   check-screenshots.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
top=$1
export BUILD_DIR=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
    echo "check-screenshots: $1" >&2
    exit 1
}

mapfile -t pages < <("$top/scripts/screenshots" --list)
[ "${#pages[@]}" -ge 8 ] || fail "only ${#pages[@]} pages listed"
"$top/scripts/screenshots" "$dir/images" || fail "scripts/screenshots failed"

for page in "${pages[@]}"; do
    file="$dir/images/$page.png"
    [ -f "$file" ] || fail "no picture of the page $page"
    # The PNG signature, then a picture at least as large as the wizard's page.
    [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        fail "$page.png is not a PNG file"
    size=$(identify -format '%w %h' "$file") || fail "$page.png cannot be read"
    read -r width height <<<"$size"
    [ "$width" -ge 300 ] && [ "$height" -ge 200 ] || fail "$page.png is only $width x $height"
done
count=$(find "$dir/images" -type f | wc -l)
[ "$count" -eq "${#pages[@]}" ] || fail "$count files for ${#pages[@]} pages"
# Every page a picture of its own: no two alike.
distinct=$(md5sum "$dir"/images/*.png | cut -d' ' -f1 | sort -u | wc -l)
[ "$distinct" -eq "${#pages[@]}" ] || fail "only $distinct different pictures"
echo "check-screenshots: ${#pages[@]} pages, one picture each"
