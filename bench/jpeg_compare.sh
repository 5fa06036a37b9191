#!/bin/sh
# Times vistarel-convert against libjpeg-turbo's djpeg/cjpeg on one photo-like 12-megapixel
# picture and prints CPU-time ratios (ours / theirs; below 1.0 means we are faster).
# CPU time rather than wall time: the build machines are shared and busy.
#
#   bench/jpeg_compare.sh [path/to/vistarel-convert]
#
set -eu
convert_bin=${1:-build/release/src/cli/vistarel-convert}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/convert -size 4000x3000 -seed 7 plasma:fractal -blur 0x1 -attenuate 0.4 \
    +noise Gaussian -depth 8 "$work/photo.ppm"
/usr/bin/cjpeg -quality 85 -outfile "$work/photo.jpg" "$work/photo.ppm"
cp "$work/photo.jpg" "$work/photo.JPG"

# Best of seven: user + system seconds.
here=$(cd "$(dirname "$0")" && pwd)
cpu() { "$here/cputime.py" 7 "$@"; }

# Both sides do the whole job: decoding writes a PPM file, encoding reads one.
ours_dec=$(cpu "$convert_bin" "$work/photo.JPG" "$work/out.PPM")
ours_enc=$(cpu "$convert_bin" --quality 75 "$work/photo.ppm" "$work/out.JPG")
dj_plain=$(JSIMD_FORCENONE=1 cpu /usr/bin/djpeg -dct int -nosmooth -outfile "$work/d.ppm" "$work/photo.jpg")
dj_simd=$(cpu /usr/bin/djpeg -dct int -nosmooth -outfile "$work/d.ppm" "$work/photo.jpg")
cj_plain=$(JSIMD_FORCENONE=1 cpu /usr/bin/cjpeg -quality 75 -outfile "$work/c.jpg" "$work/photo.ppm")
cj_simd=$(cpu /usr/bin/cjpeg -quality 75 -outfile "$work/c.jpg" "$work/photo.ppm")

ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
printf "decode  ours %.3fs  djpeg %.3fs (no SIMD) %.3fs (SIMD)  ratio %s / %s\n" "$ours_dec" "$dj_plain" "$dj_simd" "$(ratio "$ours_dec" "$dj_plain")" "$(ratio "$ours_dec" "$dj_simd")"
printf "encode  ours %.3fs  cjpeg %.3fs (no SIMD) %.3fs (SIMD)  ratio %s / %s\n" "$ours_enc" "$cj_plain" "$cj_simd" "$(ratio "$ours_enc" "$cj_plain")" "$(ratio "$ours_enc" "$cj_simd")"
