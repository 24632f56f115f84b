#!/usr/bin/env bash
# Tool archive benchmark: an ~18 MB 7z (BCJ + LZMA2, the flags of the tool
# archive) made from Wine's x86 libraries, enciphered like resource 145,
# then deciphered and extracted through our archive library under Wine,
# against `7zz x` of the same archive in the same run. Prints the ratio.
# The host is shared: wall times swing with its load, so the script also
# prints CPU times and the median of the per-run ratios.
# Usage: bench/archive_bench.sh   (after a Windows build)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build/$("$ROOT/scripts/test-arch")"
WORK="$ROOT/build/bench/archive"
KEY="bench-key"
mkdir -p "$WORK"
cmake --build "$BUILD" --target archive_bench vevore7z vevore_embedded_files >/dev/null

if [ ! -f "$WORK/tools.7z" ]; then
  rm -rf "$WORK/src" && mkdir -p "$WORK/src"
  dlls=/usr/lib/i386-linux-gnu/wine/i386-windows
  total=0
  # Distinct libraries (no near-identical versioned families), largest first,
  # until about 86 MB of x86 code: about 18 MB packed.
  for f in $(cd "$dlls" && ls -S *.dll | grep -vE '^(d3dx9_|d3dx10_|msvcp|msvcr|xactengine|xapofx|x3daudio|xinput|d3dcompiler_|atl1|vcomp|mfc)'); do
    cp "$dlls/$f" "$WORK/src/"
    total=$((total + $(stat -c %s "$dlls/$f")))
    [ "$total" -ge 82000000 ] && break
  done
  (cd "$WORK/src" && 7zz a -t7z -m0=BCJ -m1=LZMA2 -mx=5 -mmt=1 -ms=on -bd -bso0 -bsp0 "$WORK/tools.7z" .)
  "$BUILD/host/encipher_resource" "$KEY" "$WORK/tools.7z" "$WORK/tools.7z.enc"
fi
echo "archive: $(stat -c %s "$WORK/tools.7z") bytes, unpacked $(du -sb "$WORK/src" | cut -f1) bytes"

best_7zz=""; best_ours=""; best_7zz_cpu=""; best_ours_cpu=""
min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }
ratios=""
for run in 1 2 3 4 5; do
  rm -rf "$WORK/out7zz" "$WORK/outours"
  mkdir -p "$WORK/outours"  # the work folder exists before the extraction starts
  /usr/bin/time -f "%e %U %S" -o "$WORK/time7zz" 7zz x -y -bd -bso0 -bsp0 -o"$WORK/out7zz" "$WORK/tools.7z"
  t7=$(awk '{printf "%d", $1*1000}' "$WORK/time7zz")
  c7=$(awk '{printf "%d", ($2+$3)*1000}' "$WORK/time7zz")
  line=$(cd "$BUILD" && "$ROOT/scripts/wine-run" ./archive_bench.exe "$(winepath -w "$WORK/tools.7z.enc")" "$KEY" \
         "$(winepath -w "$BUILD/vevore7z.dll")" "$(winepath -w "$WORK/outours")" | tr -d '\r')
  ours=$(echo "$line" | sed -n 's/.*total_ms=\([0-9]*\).*/\1/p')
  ours_cpu=$(echo "$line" | sed -n 's/.*cpu_ms=\([0-9]*\).*/\1/p')
  diff -rq "$WORK/src" "$WORK/outours" >/dev/null || { echo "extracted tree differs"; exit 1; }
  echo "run $run: 7zz x wall ${t7} ms cpu ${c7} ms; ours (under Wine) $line"
  ratios="$ratios $(awk "BEGIN{printf \"%.2f\", $ours/$t7}")"
  best_7zz=$(min "$best_7zz" "$t7"); best_7zz_cpu=$(min "$best_7zz_cpu" "$c7")
  best_ours=$(min "$best_ours" "$ours"); best_ours_cpu=$(min "$best_ours_cpu" "$ours_cpu")
done
echo "best wall: 7zz ${best_7zz} ms, ours ${best_ours} ms, ratio $(awk "BEGIN{printf \"%.2f\", $best_ours/$best_7zz}") (goal <= 1.3)"
echo "median of the per-run wall ratios: $(echo $ratios | tr ' ' '\n' | sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}')"
echo "best cpu:  7zz ${best_7zz_cpu} ms, ours ${best_ours_cpu} ms, ratio $(awk "BEGIN{printf \"%.2f\", $best_ours_cpu/$best_7zz_cpu}")"
