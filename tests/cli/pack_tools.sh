#!/usr/bin/env bash
# The tool archive build: every registered file goes in, and a registered
# file that is missing stops the build with its name.
set -euo pipefail
pack="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'one\n' > "$work/one.exe"
printf 'two\n' > "$work/two.dll"
"$pack" "$work/ok.7z" "$work/stage" "$work/one.exe" "$work/two.dll"
listing=$(7zz l -ba "$work/ok.7z")
for name in one.exe two.dll tools-manifest.txt; do
  grep -q "$name" <<<"$listing" || { echo "FAIL: $name not in the archive"; exit 1; }
done
if "$pack" "$work/bad.7z" "$work/stage2" "$work/one.exe" "$work/missing.dll" 2> "$work/err"; then
  echo "FAIL: a missing registered file was packed over"; exit 1
fi
grep -q 'missing.dll' "$work/err" || { echo "FAIL: the error does not name the file"; cat "$work/err"; exit 1; }
[ ! -e "$work/bad.7z" ] || { echo "FAIL: an archive was left behind"; exit 1; }
echo "pack_tools: ok"
