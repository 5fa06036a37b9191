#!/usr/bin/env bash
# Whole-process comparisons with peer tools on the same generated inputs, in one run.
# Prints, per row, the best of N wall-clock times of vistarel-convert divided by the peer's
# (below 1.0: we are faster) and its inverse, how many times faster we are. Machines are
# shared and noisy: quote the ratios, not the times. The filter rows also give the ratio of
# the best CPU times (user + system, bench/cputime.py): ImageMagick spreads its filters over
# the cores, so its CPU time is larger than its wall time while ours is not.
#   bench/compare.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
here=$PWD
runs=${1:-5}
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTAREL_GUI=OFF -DVISTAREL_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target vistarel-convert >/dev/null
ours="$PWD/$build/src/cli/vistarel-convert"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A 12-megapixel true-colour picture with smooth areas and noise, in each compression.
/usr/bin/convert -size 4000x3000 plasma:fractal -blur 0x1 -depth 8 in.ppm 2>/dev/null
/usr/bin/convert in.ppm -compress none plain.tif
/usr/bin/tiffcp -c lzw plain.tif lzw.tif
/usr/bin/tiffcp -c packbits plain.tif packbits.tif

best() {  # best wall time in nanoseconds of a shell command over $runs runs
    local b=0 s e t
    for ((i = 0; i < runs; i++)); do
        s=$(date +%s%N); sh -c "$1" >/dev/null 2>&1; e=$(date +%s%N)
        t=$((e - s)); if ((b == 0 || t < b)); then b=$t; fi
    done
    echo "$b"
}

row() {  # label, our command, peer command
    local a b
    a=$(best "$2"); b=$(best "$3")
    awk -v l="$1" -v a="$a" -v b="$b" 'BEGIN { printf "%-34s %6.3f %8.1f\n", l, a / b, b / a }'
}

cpu() {  # best CPU seconds of a shell command over $runs runs
    "$here/bench/cputime.py" "$runs" sh -c "$1"
}

filterRow() {  # label, our command, peer command: wall ratio as in row(), then CPU ratio
    local a b c d
    a=$(best "$2"); b=$(best "$3")
    c=$(cpu "$2"); d=$(cpu "$3")
    awk -v l="$1" -v a="$a" -v b="$b" -v c="$c" -v d="$d" \
        'BEGIN { printf "%-34s %6.3f %8.1f   cpu %6.3f %8.1f\n", l, a / b, b / a, c / d, d / c }'
}

printf "%-34s %6s %8s\n" "12 MP, ours / peer" "ratio" "faster"
row "LZW decode (tifftopnm)" "$ours lzw.tif out.ppm" "/usr/bin/tifftopnm lzw.tif > peer.ppm"
row "PackBits decode (tifftopnm)" "$ours packbits.tif out.ppm" "/usr/bin/tifftopnm packbits.tif > peer.ppm"
row "LZW encode (tiffcp)" "$ours --compression lzw plain.tif out.tif" "/usr/bin/tiffcp -c lzw plain.tif peer.tif"
row "PackBits encode (tiffcp)" "$ours --compression packbits plain.tif out.tif" "/usr/bin/tiffcp -c packbits plain.tif peer.tif"

# 3x3 filters on the true-colour picture against ImageMagick with the same kernels: the
# normalised box for the mean, both Sobel gradients (added) for the edges.
magick=/usr/bin/convert
filterRow "Median 3x3 (-statistic Median)" "$ours --filter median plain.tif out.tif" \
    "$magick plain.tif -statistic Median 3x3 peer.tif"
filterRow "Mean 3x3 (-morphology Convolve)" "$ours --filter mean plain.tif out.tif" \
    "$magick plain.tif -define convolve:scale=! -morphology Convolve '3x3: 1,1,1 1,1,1 1,1,1' peer.tif"
filterRow "Sharpen 3x3 (-morphology Convolve)" "$ours --filter sharpen plain.tif out.tif" \
    "$magick plain.tif -morphology Convolve '3x3: 0,-1,0 -1,5,-1 0,-1,0' peer.tif"
filterRow "Edge 3x3 (-morphology Convolve)" "$ours --filter edge plain.tif out.tif" \
    "$magick plain.tif -define morphology:compose=Plus -morphology Convolve '3x3: 1,0,-1 2,0,-2 1,0,-1;3x3: 1,2,1 0,0,0 -1,-2,-1' peer.tif"
