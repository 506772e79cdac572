#!/bin/sh
# gifframes GIFFRAMES CORPUS: the tool writes one PAM per frame, and none for
# a file without images.
set -eu
tool=$1
corpus=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Header, a 10 x 10 logical screen without colour table, the trailer.
printf 'GIF89a\012\000\012\000\000\000\000\073' >"$dir/empty.gif"
mkdir "$dir/none"
out=$("$tool" "$dir/empty.gif" "$dir/none")
echo "$out" | grep -q '^size 10 10 frames 0 ' || fail "no 'frames 0' line: $out"
[ -z "$(ls -A "$dir/none")" ] || fail "files written for no frame: $(ls "$dir/none")"

mkdir "$dir/some"
out=$("$tool" "$corpus/wuffs/animated-red-blue.gif" "$dir/some")
frames=$(echo "$out" | sed -n 's/^size [0-9]* [0-9]* frames \([0-9]*\) .*/\1/p')
[ "$frames" -gt 1 ] || fail "no frames read: $out"
[ "$(ls "$dir/some" | wc -l)" -eq "$frames" ] || fail "$(ls "$dir/some" | wc -l) files for $frames frames"
[ -s "$dir/some/$(printf '%03d' "$frames").pam" ] || fail "no last frame"
