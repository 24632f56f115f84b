#!/usr/bin/env bash
# Raw image writer benchmark: a 1 GiB file written onto a file target and
# read back by MD5 through our writer under Wine, against `dd bs=4M` and
# `md5sum` of the same data in the same run, in turns; prints the median of
# the per-run ratios (ours / theirs: at most 1.11 meets "0.9 times as fast").
# Usage: bench/raw_write_bench.sh [PROGRAM [WINE-RUNNER]]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
PROGRAM="${1:-$ROOT/build/win/raw_write_bench.exe}"
RUN="${2:-$ROOT/scripts/wine-run}"
WORK="$ROOT/build/bench/raw-write"
mkdir -p "$WORK"
[ "$PROGRAM" != "$ROOT/build/win/raw_write_bench.exe" ] || cmake --build "$ROOT/build/win" --target raw_write_bench >/dev/null
if [ ! -f "$WORK/source.img" ]; then
  head -c $((1 << 30)) /dev/urandom >"$WORK/source.img"
fi
MD5=$(md5sum <"$WORK/source.img" | cut -c1-32)
# The tool runs inside a Windows session that is already up: keep the Wine
# session of the prefix alive between the runs (it ends by itself a minute
# after the last), and start it before the first, so each run measures the
# writer and not Wine starting and stopping its server (about 3 s a run).
case "$RUN" in *wine64-run) export VEVORE_WINE_ARCH=win64 ;; esac
( source "$ROOT/scripts/wine-env"
  if [ "${VEVORE_WINE_ARCH:-win}" = win64 ]; then /usr/lib/wine/wineserver64 -p60; else wineserver -p60; fi ) || true
"$RUN" "$PROGRAM" >/dev/null 2>&1 || true
wpath() { local p="Z:$1"; echo "${p//\//\\}"; }
ms() { date +%s%3N; }
ratios_known=""; ratios_unknown=""
# Each timed step starts from the same state: no earlier target and nothing
# waiting to be written back, so neither side pays for the other's writes.
settle() { rm -f "$WORK/dd.img" "$WORK/ours.img"; sync; }
for run in 1 2 3; do
  settle
  t0=$(ms); dd if="$WORK/source.img" of="$WORK/dd.img" bs=4M status=none; md5sum "$WORK/dd.img" >/dev/null; t1=$(ms)
  theirs=$((t1 - t0))
  settle
  t0=$(ms); "$RUN" "$PROGRAM" "$(wpath "$WORK/source.img")" "$(wpath "$WORK/ours.img")" "$MD5" >/dev/null; t1=$(ms)
  known=$((t1 - t0))
  settle
  t0=$(ms); "$RUN" "$PROGRAM" "$(wpath "$WORK/source.img")" "$(wpath "$WORK/ours.img")" >/dev/null; t1=$(ms)
  unknown=$((t1 - t0))
  cmp -s "$WORK/source.img" "$WORK/ours.img" || { echo "the target differs from the source"; exit 1; }
  echo "run $run: dd+md5sum ${theirs} ms, ours (digest known) ${known} ms, ours (digest of the source taken by the writer) ${unknown} ms"
  ratios_known="$ratios_known $(awk -v a="$known" -v b="$theirs" 'BEGIN{printf "%.3f", a/b}')"
  ratios_unknown="$ratios_unknown $(awk -v a="$unknown" -v b="$theirs" 'BEGIN{printf "%.3f", a/b}')"
done
median() { echo "$@" | tr ' ' '\n' | grep . | sort -n | sed -n 2p; }
echo "median time ratio ours/theirs: digest known $(median $ratios_known), digest taken by the writer $(median $ratios_unknown)"
rm -f "$WORK/dd.img" "$WORK/ours.img"
