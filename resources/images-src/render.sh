#!/usr/bin/env bash
# Renders every picture source (*.svg beside this script) to the PNGs the
# program compiles in: <name>.png, <name>@2x.png and <name>@3x.png in
# ../images; the two background pictures (bluebg, TVScreen) at 1x only.
# Needs rsvg-convert (Debian package librsvg2-bin) and the DejaVu fonts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../images"
mkdir -p "$out"
for src in "$here"/*.svg; do
  name=$(basename "$src" .svg)
  rsvg-convert -z 1 -f png -o "$out/$name.png" "$src"
  case "$name" in
    bluebg|TVScreen) rm -f "$out/$name@2x.png" "$out/$name@3x.png" ;;
    *)
      rsvg-convert -z 2 -f png -o "$out/$name@2x.png" "$src"
      rsvg-convert -z 3 -f png -o "$out/$name@3x.png" "$src"
      ;;
  esac
done
echo "rendered $(ls "$out"/*.png | wc -l) files to $out"
