#!/usr/bin/env bash
# Builds the 7z fixtures of the archive-library tests with 7zz: a small tree
# (x86 code for the branch filter, text, an empty file, nested and empty
# folders) packed with every method the library decodes and a few it must
# refuse. Usage: make_fixtures.sh OUTDIR
set -euo pipefail
out="$1"
rm -rf "$out"
mkdir -p "$out/tree/sub/deeper" "$out/tree/emptydir"
dlls=/usr/lib/i386-linux-gnu/wine/i386-windows
for f in version.dll shlwapi.dll; do
  if [ -f "$dlls/$f" ]; then cp "$dlls/$f" "$out/tree/sub/$f"; fi
done
# Code-like bytes with E8/E9 opcodes even where no x86 library is present.
head -c 200000 /dev/urandom | od -An -tx1 -v | tr -s ' \n' ' ' > "$out/tree/sub/deeper/noise.txt"
seq 1 20000 > "$out/tree/numbers.txt"
: > "$out/tree/empty.bin"
printf 'read only\n' > "$out/tree/readonly.txt"
chmod a-w "$out/tree/readonly.txt"
# Match shapes for the LZMA match copy: a long run (distance 1), short
# periods (distances 2 to 15), random bytes (literals), a far repeat, and a
# long match that ends exactly at the end of the data.
mkdir -p "$out/patterns"
{
  head -c 70000 /dev/zero
  for period in 2 3 4 5 6 7 8 9 12 15; do
    for _ in $(seq 1 300); do printf '%s' "ABCDEFGHIJKLMNO" | head -c "$period"; done
  done
  head -c 60000 /dev/urandom > "$out/random.bin"
  cat "$out/random.bin"
  printf 'between'
  cat "$out/random.bin"
} > "$out/patterns/patterns.bin"
(cd "$out/patterns" && 7zz a -t7z -bd -bso0 -bsp0 -m0=LZMA -mhc=off ../patterns_lzma.7z patterns.bin &&
  7zz a -t7z -bd -bso0 -bsp0 -m0=LZMA2 -mhc=off -mmt=1 ../patterns_lzma2.7z patterns.bin &&
  7zz a -t7z -bd -bso0 -bsp0 -m0=LZMA:eos -mhc=off ../patterns_lzma_eos.7z patterns.bin)
cd "$out/tree"
pack() { local name="$1"; shift; 7zz a -t7z -bd -bso0 -bsp0 "$@" "../$name" . ; }
pack lzma2_bcj.7z -m0=BCJ -m1=LZMA2 -mx=5 -mmt=1
pack lzma2_bcj_plain_header.7z -m0=BCJ -m1=LZMA2 -mhc=off -mmt=1
pack lzma.7z -m0=LZMA -mx=3
pack copy.7z -m0=Copy -mhc=off
pack lzma2_nonsolid.7z -m0=LZMA2 -ms=off -mmt=1
pack ppmd.7z -m0=PPMd
pack bzip2.7z -m0=BZip2
