#!/usr/bin/env bash
# Renders the icon's PNG sizes from vistarel.svg (needs rsvg-convert, Debian: librsvg2-bin).
# Run it after changing the SVG; the PNGs are committed.
set -euo pipefail
cd "$(dirname "$0")"
for s in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$s" -h "$s" vistarel.svg -o "vistarel-$s.png"
done
