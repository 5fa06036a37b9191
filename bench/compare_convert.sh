#!/bin/bash
# Times vistarel-convert's type conversions against ImageMagick on the same 12-megapixel
# inputs and prints the ratios (CPU seconds, user + system; the machines are shared and noisy,
# so only ratios are worth quoting).
#   bench/compare_convert.sh BUILD_DIR
set -euo pipefail
build=${1:?build directory}
tool=$build/src/cli/vistarel-convert
magick=/usr/bin/convert
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$magick" -seed 3 -size 4000x3000 plasma:fractal -depth 8 -compress none "$work/colour.tif"
"$magick" "$work/colour.tif" -colorspace Gray -depth 8 -compress none "$work/grey.tif"

here=$(cd "$(dirname "$0")" && pwd)
cpu() { "$here/cputime.py" 5 "$@"; }  # best CPU seconds of five runs

ratio() {  # label, ours..., --, theirs...
    local label=$1; shift
    local ours=() theirs=()
    while [ "$1" != "--" ]; do ours+=("$1"); shift; done
    shift
    theirs=("$@")
    local a b
    a=$(cpu "${ours[@]}")
    b=$(cpu "${theirs[@]}")
    awk -v l="$label" -v a="$a" -v b="$b" 'BEGIN { printf "%-28s ours %6.3f s  ImageMagick %6.3f s  ratio %5.1f\n", l, a, b, (a > 0 ? b / a : 0) }'
}

ratio "256 colours" "$tool" --convert palette "$work/colour.tif" "$work/o.tif" -- \
    "$magick" "$work/colour.tif" +dither -colors 256 "$work/m.tif"
for d in dot bayer hline vline; do
    ratio "S/W $d vs o8x8" "$tool" --convert bw --dither $d "$work/grey.tif" "$work/o.tif" -- \
        "$magick" "$work/grey.tif" -ordered-dither o8x8 "$work/m.tif"
done
ratio "S/W fine vs FloydSteinberg" "$tool" --convert bw --dither fine "$work/grey.tif" "$work/o.tif" -- \
    "$magick" "$work/grey.tif" -dither FloydSteinberg -monochrome "$work/m.tif"
