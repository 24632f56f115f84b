#!/usr/bin/env bash
# Checks the resource verbs of vevore-cli under Wine: ZIP listing and lookup,
# deciphering a file enciphered by the build's tool, 7z extraction through
# our archive library, and the program's own embedded resources.
# Usage: resource_verbs.sh CLI LIBRARY ENCIPHER_TOOL RESOURCE_STAGE SKIN_ZIP
set -u
CLI="$1" LIBRARY="$2" ENCIPHER="$3" STAGE="$4" SKIN="$5"
RUN="$(dirname "$0")/../../scripts/wine-run"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
run() { "$RUN" "$CLI" "$@" 2>"$WORK/err" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
W=$(winepath -w "$WORK" 2>/dev/null)
WL=$(winepath -w "$LIBRARY" 2>/dev/null)

# zip-list / zip-get
mkdir -p "$WORK/z/skin/sub"
printf 'one' > "$WORK/z/skin/a.png"
printf 'two' > "$WORK/z/skin/sub/b.png"
(cd "$WORK/z" && 7zz a -tzip -bso0 -bsp0 ../t.zip skin >/dev/null)
list=$(run zip-list "$W\\t.zip") || fail "zip-list exit $?"
echo "$list" | grep -qP '^\d+\tskin/sub/b.png\t[0-9A-F]{8}\t\d+\t3$' || fail "zip-list line for b.png: $list"
[ "$(echo "$list" | wc -l)" -eq 4 ] || fail "zip-list count: $list"
run zip-get "$W\\t.zip" "B.PNG" "$W\\b.out" >/dev/null || fail "zip-get exit"
[ "$(cat "$WORK/b.out" 2>/dev/null)" = "two" ] || fail "zip-get content"
run zip-get "$W\\t.zip" "sub/" "$W\\none.out" >/dev/null && fail "zip-get of a folder succeeded"
run zip-list "$W\\missing.zip" >/dev/null && fail "zip-list of a missing file succeeded"

# decipher-file: 13 bytes enciphered to 16, deciphered back to 16 bytes
printf 'hello, world!' > "$WORK/plain.txt"
"$ENCIPHER" "pass phrase" "$WORK/plain.txt" "$WORK/enc.bin"
run decipher-file "pass phrase" "$W\\enc.bin" "$W\\dec.bin" >/dev/null || fail "decipher-file exit"
[ "$(head -c 13 "$WORK/dec.bin")" = "hello, world!" ] || fail "decipher-file content"
[ "$(stat -c %s "$WORK/dec.bin")" = 16 ] || fail "decipher-file size"

# 7z-extract
mkdir -p "$WORK/t/d"
printf 'x86 bytes \xE8\x00\x10\x00\x00 here' > "$WORK/t/d/code.bin"
seq 1 3000 > "$WORK/t/n.txt"
(cd "$WORK/t" && 7zz a -t7z -m0=BCJ -m1=LZMA2 -bso0 -bsp0 ../t.7z . >/dev/null)
(cd "$WORK/t" && 7zz a -t7z -m0=PPMd -bso0 -bsp0 ../ppmd.7z . >/dev/null)
run 7z-extract "$WL" "$W\\t.7z" "$W\\out" >/dev/null; rc=$?
[ $rc = 0 ] || fail "7z-extract exit $rc"
mkdir -p "$WORK/out"
diff -r "$WORK/t" "$WORK/out" >/dev/null || fail "7z-extract tree"
run 7z-extract "$WL" "$W\\ppmd.7z" "$W\\out2" >/dev/null; rc=$?
[ $rc = 6 ] || fail "7z-extract of PPMd exit $rc"
grep -q "unsupported compression method" "$WORK/err" || fail "7z-extract PPMd message: $(cat "$WORK/err")"
run 7z-extract "$W\\no.dll" "$W\\t.7z" "$W\\out3" >/dev/null; rc=$?
[ $rc = 1 ] || fail "7z-extract with a missing library exit $rc"

# resources: the program's own three, deciphered
run resources "$W\\res" >/dev/null || fail "resources exit"
cmp -s "$WORK/res/145-tools.7z" <(head -c "$(stat -c %s "$WORK/res/145-tools.7z")" "$STAGE/tools.7z" ; \
  head -c $(( $(stat -c %s "$WORK/res/145-tools.7z") - $(stat -c %s "$STAGE/tools.7z") )) /dev/zero) \
  || fail "resources: tool archive"
cmp -s "$WORK/res/155-archive-library.dll" <(cat "$LIBRARY"; head -c $(( $(stat -c %s "$WORK/res/155-archive-library.dll") - $(stat -c %s "$LIBRARY") )) /dev/zero) \
  || fail "resources: archive library"
head -c "$(stat -c %s "$SKIN")" "$WORK/res/147-skin.zip" | cmp -s - "$SKIN" || fail "resources: skin archive"

[ "$failures" = 0 ] && echo "resource verbs: all checks passed"
exit "$failures"
