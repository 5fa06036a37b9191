#!/bin/sh
# Times vistarel-convert against libjpeg-turbo's djpeg/cjpeg on one photo-like 12-megapixel
# picture and prints CPU-time ratios (ours / theirs; below 1.0 means we are faster).
# CPU time rather than wall time: the build machines are shared and busy.
#
#   bench/jpeg_compare.sh [path/to/vistarel-convert]
set -eu
convert_bin=${1:-build/rel/src/cli/vistarel-convert}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/convert -size 4000x3000 -seed 7 plasma:fractal -blur 0x1 -attenuate 0.4 \
    +noise Gaussian -depth 8 "$work/photo.ppm"
/usr/bin/cjpeg -quality 85 -outfile "$work/photo.jpg" "$work/photo.ppm"
cp "$work/photo.jpg" "$work/photo.JPG"

# Best of five: user + system seconds.
cpu() {
    best=
    for _ in 1 2 3 4 5; do
        /usr/bin/time -o "$work/time" -f '%U %S' "$@" >/dev/null 2>&1
        t=$(awk '{ print $1 + $2 }' "$work/time")
        if [ -z "$best" ] || awk "BEGIN { exit !($t < $best) }"; then best=$t; fi
    done
    echo "$best"
}

ours_dec=$(cpu "$convert_bin" --info "$work/photo.JPG")
ours_both=$(cpu "$convert_bin" --quality 75 "$work/photo.JPG" "$work/out.JPG")
ours_enc=$(awk "BEGIN { print $ours_both - $ours_dec }")
dj_plain=$(JSIMD_FORCENONE=1 cpu /usr/bin/djpeg -dct int -nosmooth -outfile "$work/d.ppm" "$work/photo.jpg")
dj_simd=$(cpu /usr/bin/djpeg -dct int -nosmooth -outfile "$work/d.ppm" "$work/photo.jpg")
cj_plain=$(JSIMD_FORCENONE=1 cpu /usr/bin/cjpeg -quality 75 -outfile "$work/c.jpg" "$work/photo.ppm")
cj_simd=$(cpu /usr/bin/cjpeg -quality 75 -outfile "$work/c.jpg" "$work/photo.ppm")

ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
echo "decode  ours ${ours_dec}s  djpeg ${dj_plain}s (no SIMD) ${dj_simd}s (SIMD)  ratio $(ratio "$ours_dec" "$dj_plain") / $(ratio "$ours_dec" "$dj_simd")"
echo "encode  ours ${ours_enc}s  cjpeg ${cj_plain}s (no SIMD) ${cj_simd}s (SIMD)  ratio $(ratio "$ours_enc" "$cj_plain") / $(ratio "$ours_enc" "$cj_simd")"
