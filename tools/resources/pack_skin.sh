#!/usr/bin/env bash
# Packs the skin archive (resource 147) as a deflated ZIP of the skin
# sources. Until the real skin exists in assets/skin a few placeholder
# pictures are drawn here. Usage: pack_skin.sh OUT.zip STAGE SKIN_DIR
set -euo pipefail
out="$1"; stage="$2"; skin="$3"
rm -rf "$stage" "$out"
mkdir -p "$stage"
if [ -d "$skin" ] && [ -n "$(ls -A "$skin" 2>/dev/null)" ]; then
  cp -r "$skin"/. "$stage/"
else
  mkdir -p "$stage/skin"
  convert -size 32x32 xc:'#16A9EF' "$stage/skin/placeholder_blue.png"
  convert -size 32x32 xc:'#0078D7' "$stage/skin/placeholder_dark.png"
  convert -size 96x24 gradient:'#FFFFFF-#EFA916' "$stage/skin/placeholder_bar.png"
fi
cd "$stage"
7zz a -tzip -mm=Deflate -mx=9 -bd -bso0 -bsp0 "$out" .
