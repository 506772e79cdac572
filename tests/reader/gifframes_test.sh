#!/bin/sh
# gifframes GIFFRAMES CORPUS [GIFRECODE]: the tool writes one PAM per frame,
# and none for a file without images; what the memory bound refuses ends
# either tool with a message and status 1.
set -eu
tool=$1
corpus=$2
recode=${3:-}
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

# A file larger than the bound (sparse on disk): refused as it is read.
truncate -s 2200M "$dir/huge.gif"
status=0
out=$("$tool" "$dir/huge.gif" "$dir/none" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "status $status for a file over the bound: $out"
echo "$out" | grep -q 'more than the memory bound holds' || fail "no message: $out"
rm "$dir/huge.gif"

[ -n "$recode" ] || exit 0
# A 20000 x 20000 frame whose data stops at once: its indices and the
# composite sharing them fit, its 32-bit pixels beside them do not.
printf 'GIF89a\040\116\040\116\200\000\000\000\000\000\377\377\377' >"$dir/wide.gif"
printf '\054\000\000\000\000\040\116\040\116\000\002\001\004\000\073' >>"$dir/wide.gif"
status=0
out=$("$recode" "$dir/wide.gif" "$dir/out.gif" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "gifrecode status $status: $out"
echo "$out" | grep -q 'memory bound' || fail "gifrecode message: $out"
