#!/usr/bin/env bash
# Whole-process comparisons with peer tools on the same generated inputs, in one run.
# Prints, per row, the best of N wall-clock times of vistarel-convert divided by the peer's
# (below 1.0: we are faster). Machines are shared and noisy: quote the ratios, not the times.
#   bench/compare.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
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
    awk -v l="$1" -v a="$a" -v b="$b" 'BEGIN { printf "%-28s %6.2f\n", l, a / b }'
}

printf "%-28s %6s\n" "12 MP, ours / peer" "ratio"
row "LZW decode (tifftopnm)" "$ours lzw.tif out.ppm" "/usr/bin/tifftopnm lzw.tif > peer.ppm"
row "PackBits decode (tifftopnm)" "$ours packbits.tif out.ppm" "/usr/bin/tifftopnm packbits.tif > peer.ppm"
row "LZW encode (tiffcp)" "$ours --compression lzw plain.tif out.tif" "/usr/bin/tiffcp -c lzw plain.tif peer.tif"
row "PackBits encode (tiffcp)" "$ours --compression packbits plain.tif out.tif" "/usr/bin/tiffcp -c packbits plain.tif peer.tif"
