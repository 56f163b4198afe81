#!/usr/bin/env bash
# Draws app_icon.png, the 256 px picture every icon size is made from at build
# time: a lens ring with its handle in white on the program's primary blue.
# Run it again only to change the picture; its output is committed.
set -euo pipefail
cd "$(dirname "$0")"
convert_bin="$(command -v /usr/bin/convert || command -v convert)"
"$convert_bin" -size 256x256 xc:none \
  -fill '#0066FF' -draw 'roundrectangle 8,8 247,247 44,44' \
  -fill none -stroke white -strokewidth 26 -draw 'circle 112,112 112,52' \
  -stroke white -strokewidth 30 -draw 'line 156,156 200,200' \
  -stroke none -fill white -draw 'rectangle 102,84 122,140' -draw 'rectangle 84,102 140,122' \
  -depth 8 -define png:color-type=6 -strip app_icon.png
