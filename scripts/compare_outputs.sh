#!/usr/bin/env bash
# Runs two builds of vistarel-convert over the same inputs and reports every output that differs:
# exit status, standard error and the output file's bytes. Use it around a change that must not
# alter what the batch tool writes.
#   scripts/compare_outputs.sh OLD/vistarel-convert NEW/vistarel-convert
# Inputs: the fuzz seed corpora (every picture format and VMG drawings) and a few pictures made
# here with ImageMagick. Exit 0 when both builds agree on everything, 1 otherwise.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 OLD_CONVERT NEW_CONVERT" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
old=$(realpath "$1"); new=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"

# Corpus files take the extension their reader expects.
declare -A ext=([bmp]=BMP [gem_img]=IMG [gif]=GIF [jpeg]=JPG [macpaint]=MAC [pcx]=PCX
                [pnm]=PGM [tiff]=TIF [vmg]=VMG)
for d in "${!ext[@]}"; do
    for f in "$here/fuzz/corpus/$d"/*; do
        [ -f "$f" ] || continue
        cp "$f" "$work/in/${d}_$(basename "$f").${ext[$d]}"
    done
done
cd "$work/in"
/usr/bin/convert -seed 7 -size 211x157 plasma:fractal -depth 8 photo.PPM
/usr/bin/convert -size 173x91 gradient:black-white -depth 8 grey.PGM
/usr/bin/convert photo.PPM -colors 200 -type Palette BMP3:palette.BMP
/usr/bin/convert grey.PGM -threshold 50% -type Bilevel BMP3:bw.BMP
cd "$work"

# One line per job: input, output extension, options.
jobs() {
    for f in in/*; do
        case "$f" in
            *.VMG) printf '%s\t%s\t%s\n' "$f" VMG "" "$f" EPS "" ;;
            *)
                for o in TIF BMP VID PPM PGM PBM JPG; do printf '%s\t%s\t%s\n' "$f" "$o" ""; done
                printf '%s\t%s\t%s\n' "$f" TIF "--compression lzw" "$f" TIF "--compression packbits" \
                    "$f" JPG "--quality 100" "$f" BMP "--invert --mirror h --rotate" \
                    "$f" TIF "--equalize --filter sharpen" "$f" BMP "--convert palette" \
                    "$f" BMP "--convert bw --dither bayer" "$f" VMG "" "$f" PS "--print-size 50x40" ;;
        esac
    done
}

run() {  # binary, tag -> one line per job: job, exit status, hash of stderr, hash of output
    local bin=$1 tag=$2 n=0
    mkdir -p "$tag"
    while IFS=$'\t' read -r input oext opts; do
        n=$((n + 1))
        # Both builds write the same relative name: the EPS title holds the output path.
        local out="$tag/out.$oext" rc=0
        # shellcheck disable=SC2086
        (cd "$tag" && "$bin" $opts "../$input" "out.$oext" 2>err >/dev/null) || rc=$?
        local h=-
        [ -f "$out" ] && h=$(sha256sum <"$out" | cut -c1-16)
        printf '%s %s %s -> %s  rc=%s err=%s out=%s\n' "$input" "$opts" "" "$oext" "$rc" \
            "$(sha256sum <"$tag/err" | cut -c1-8)" "$h"
        rm -f "$out"
    done < <(jobs)
}

run "$old" old >old.txt
run "$new" new >new.txt
total=$(wc -l <old.txt)
if diff old.txt new.txt >diff.txt; then
    echo "identical: $total jobs"
else
    echo "differences (old < > new):"
    cat diff.txt
    exit 1
fi
