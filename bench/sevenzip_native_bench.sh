#!/usr/bin/env bash
# The archive library's decoder built natively with the Windows build's
# optimisation flags, timed on the tool-archive benchmark's archive (made by
# bench/archive_bench.sh). 32-bit like the product when the host compiler
# can (g++-multilib, lib32z1-dev); otherwise 64-bit, and it says so.
# Usage: bench/sevenzip_native_bench.sh [--callgrind] [ARCHIVE]
#   --callgrind  one pass under callgrind; prints the instruction counts of
#                the hottest functions (stable on a shared host)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
WORK="$ROOT/build/bench/native"
callgrind=0
if [ "${1:-}" = "--callgrind" ]; then callgrind=1; shift; fi
ARCHIVE="${1:-$ROOT/build/bench/archive/tools.7z}"
[ -f "$ARCHIVE" ] || { echo "no $ARCHIVE: run bench/archive_bench.sh once first" >&2; exit 1; }
mkdir -p "$WORK"
DECODER="$ROOT/components/archive-library/decoder"
bits=-m32
if ! echo 'int main(){}' | g++ -m32 -x c++ - -lz -o "$WORK/probe" 2>/dev/null; then
  bits=-m64
  echo "note: no 32-bit host toolchain (g++-multilib, lib32z1-dev): timing 64-bit code"
fi
g++ $bits -std=c++20 -O3 -DNDEBUG -g -Wall -Wextra -I"$DECODER" "$ROOT/bench/native/sevenzip_decode.cpp" \
    "$DECODER"/*.cpp -lz -o "$WORK/sevenzip_decode"
if [ "$callgrind" = 1 ]; then
  valgrind --tool=callgrind --callgrind-out-file="$WORK/callgrind.out" "$WORK/sevenzip_decode" "$ARCHIVE" 1 \
      2>&1 | grep -E "refs|decode_ms"
  callgrind_annotate "$WORK/callgrind.out" | grep -E "^ *[0-9,]+ .*(sevenzip|crc32)" | head -8
else
  "$WORK/sevenzip_decode" "$ARCHIVE" 5
fi
