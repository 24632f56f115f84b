#!/usr/bin/env bash
# Packs the tool archive (resource 145). Usage: pack_tools.sh OUT.7z STAGE FILE...
# The 7zz flags below are exactly what our archive library decodes:
#   -t7z               7z container, header packed with LZMA (encoded header)
#   -m0=BCJ -m1=LZMA2  x86 branch filter in front of LZMA2
#   -mx=5              16 MiB dictionary
#   -mmt=1             one LZMA2 stream (no multi-threaded block split)
#   -ms=on             one solid folder
set -euo pipefail
out="$1"; stage="$2"; shift 2
rm -rf "$stage" "$out"
mkdir -p "$stage"
# Every registered tool must be there: a missing one is a broken build, not
# a smaller archive that fails only when the program runs the tool.
for f in "$@"; do
  if [ ! -f "$f" ]; then
    echo "pack_tools.sh: registered tool file missing: $f" >&2
    exit 1
  fi
  cp -p "$f" "$stage/"
done
{
  echo "Vevore tool archive"
  (cd "$stage" && ls -1 | grep -v '^tools-manifest.txt$' || true)
} > "$stage/tools-manifest.txt"
cd "$stage"
7zz a -t7z -m0=BCJ -m1=LZMA2 -mx=5 -mmt=1 -ms=on -bd -bso0 -bsp0 "$out" .
