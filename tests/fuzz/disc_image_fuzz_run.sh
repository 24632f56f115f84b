#!/usr/bin/env bash
# The disc image fuzz target's short run in the native suite: seeds made
# here by genisoimage (UDF with a WIM inside, Joliet, plain ISO 9660) and
# wimtools (.wim, solid .esd), then mutations of each under the sanitizers.
# Usage: disc_image_fuzz_run.sh RUNNER [COUNT]
set -euo pipefail
RUNNER="$1" COUNT="${2:-1000}"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/w/a" "$WORK/t/sources" "$WORK/t/文件夹/子"
echo data > "$WORK/w/a/f.txt"
wimcapture "$WORK/w" "$WORK/seed.wim" "One" >/dev/null
wimappend "$WORK/w" "$WORK/seed.wim" "Two" >/dev/null
wiminfo "$WORK/seed.wim" 1 --image-property WINDOWS/EDITIONID=Professional >/dev/null
wimexport "$WORK/seed.wim" all "$WORK/seed.esd" --solid >/dev/null
cp "$WORK/seed.wim" "$WORK/t/sources/install.wim"
echo 你好 > "$WORK/t/文件夹/子/说明.txt"
genisoimage -quiet -udf -J -o "$WORK/udf.iso" "$WORK/t"
genisoimage -quiet -J -o "$WORK/joliet.iso" "$WORK/t"
genisoimage -quiet -o "$WORK/plain.iso" "$WORK/t"
"$RUNNER" "$COUNT" "$WORK/udf.iso" "$WORK/joliet.iso" "$WORK/plain.iso" "$WORK/seed.wim" "$WORK/seed.esd"
