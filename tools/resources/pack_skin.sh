#!/usr/bin/env bash
# Packs a placeholder skin archive (resource 147) as a deflated ZIP while the
# build has no skin generator. Usage: pack_skin.sh OUT.zip STAGE
set -euo pipefail
out="$1"; stage="$2"
rm -rf "$stage" "$out"
mkdir -p "$stage/skin"
convert -size 32x32 xc:'#16A9EF' "$stage/skin/placeholder_blue.png"
convert -size 32x32 xc:'#0078D7' "$stage/skin/placeholder_dark.png"
convert -size 96x24 gradient:'#FFFFFF-#EFA916' "$stage/skin/placeholder_bar.png"
cd "$stage"
7zz a -tzip -mm=Deflate -mx=9 -bd -bso0 -bsp0 "$out" .
