#!/usr/bin/env bash
# PNG both ways against referees nobody here wrote:
#  - our files of the four picture types pass pngcheck, and pngtopnm and ImageMagick read them
#    to the pixels we read, with our resolution in pHYs;
#  - files made by pnmtopng and ImageMagick in the variants a user meets (1/2/4-bit grey, 16-bit,
#    grey and alpha, RGBA, interlaced, palette with tRNS) read to the pixels ImageMagick sees
#    over white, and the batch tool says what it reduced;
#  - hostile files (cut short, bad CRC, huge or zero size) are refused with the usual text and
#    leave no output.
#   tests/cli/png_referee.sh path/to/vistarel-convert
set -euo pipefail
convert_bin="$(readlink -f "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
for tool in /usr/bin/pngcheck /usr/bin/pngtopnm /usr/bin/pnmtopng /usr/bin/convert /usr/bin/python3; do
    [ -x "$tool" ] || { echo "referee missing: $tool" >&2; exit 1; }
done
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Netpbm in, compared as RGB (P1..P6, any maxval scaled to 8 bits); max difference allowed.
cat > pnm.py <<'PY'
import struct, sys, zlib

def tokens(data, pos, n):
    out = []
    while len(out) < n:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            while data[pos:pos + 1] not in (b'\n', b''):
                pos += 1
            continue
        start = pos
        while data[pos:pos + 1].isdigit():
            pos += 1
        out.append(int(data[start:pos]))
    return out, pos + 1

def read(path):
    data = open(path, 'rb').read()
    kind = data[1:2]
    if kind == b'4':
        (w, h), pos = tokens(data, 2, 2)
        stride = (w + 7) // 8
        px = []
        for y in range(h):
            for x in range(w):
                v = 0 if (data[pos + y * stride + x // 8] >> (7 - x % 8)) & 1 else 255
                px.append((v, v, v))
        return w, h, px
    (w, h, maxval), pos = tokens(data, 2, 3)
    n = 3 if kind == b'6' else 1
    size = 2 if maxval > 255 else 1
    px = []
    for i in range(w * h):
        s = []
        for c in range(n):
            at = pos + (i * n + c) * size
            v = data[at] if size == 1 else (data[at] << 8) | data[at + 1]
            s.append((v * 255 + maxval // 2) // maxval)
        px.append(tuple(s * 3) if n == 1 else tuple(s))
    return w, h, px

def compare(a, b, tolerance):
    wa, ha, pa = read(a)
    wb, hb, pb = read(b)
    if (wa, ha) != (wb, hb):
        sys.exit(f'{a} {wa}x{ha} against {b} {wb}x{hb}')
    worst = max(max(abs(x - y) for x, y in zip(p, q)) for p, q in zip(pa, pb))
    if worst > tolerance:
        sys.exit(f'{a} against {b}: differ by {worst}')

def make(path, kind, w, h, maxval, sample):
    """A netpbm file of a pattern: kind 5 grey, 6 colour; sample(x, y, c) in 0..maxval."""
    n = 3 if kind == 6 else 1
    out = bytearray(f'P{kind}\n{w} {h}\n{maxval}\n'.encode())
    for y in range(h):
        for x in range(w):
            for c in range(n):
                v = sample(x, y, c)
                out += struct.pack('>H', v) if maxval > 255 else bytes([v])
    open(path, 'wb').write(out)

def chunks(path):
    data = open(path, 'rb').read()
    pos, out = 8, []
    while pos + 8 <= len(data):
        n = struct.unpack('>I', data[pos:pos + 4])[0]
        out.append((pos, data[pos + 4:pos + 8], n))
        pos += 12 + n
    return data, out

def hostile(src):
    data, found = chunks(src)
    idat = next(p for p, t, n in found if t == b'IDAT')
    def ihdr(w, h):
        d = bytearray(data)
        d[16:24] = struct.pack('>II', w, h)
        d[29:33] = struct.pack('>I', zlib.crc32(bytes(d[12:29])))
        return bytes(d)
    bad_crc = bytearray(data)
    bad_crc[idat + 9] ^= 0x40
    files = {'cut.png': data[:idat + 12], 'crc.png': bytes(bad_crc),
             'huge.png': ihdr(100000, 100000), 'zero.png': ihdr(0, 5),
             'bomb.png': ihdr(30000, 10000)}
    for name, d in files.items():
        open(name, 'wb').write(d)

cmd = sys.argv[1]
if cmd == 'compare':
    compare(sys.argv[2], sys.argv[3], int(sys.argv[4]))
elif cmd == 'pattern':
    w, h = 37, 23
    make('rgb.ppm', 6, w, h, 255, lambda x, y, c: (x * 7 + y * 11 + c * 85) % 256)
    make('rgb16.ppm', 6, w, h, 65535, lambda x, y, c: (x * 1791 + y * 2777 + c * 21845) % 65536)
    make('grey.pgm', 5, w, h, 255, lambda x, y, c: (x * 5 + y * 9) % 256)
    make('grey2.pgm', 5, w, h, 3, lambda x, y, c: (x + y) % 4)
    make('grey4.pgm', 5, w, h, 15, lambda x, y, c: (x * 3 + y) % 16)
    make('grey16.pgm', 5, w, h, 65535, lambda x, y, c: (x * 1771 + y * 97) % 65536)
    make('alpha.pgm', 5, w, h, 255, lambda x, y, c: (x * 13 + y * 29) % 256)
    make('alpha16.pgm', 5, w, h, 65535, lambda x, y, c: (x * 3000 + y * 500) % 65536)
    make('few.ppm', 6, w, h, 255, lambda x, y, c: ((x // 4 + y // 3) % 5) * 50 + c * 2)
    out = bytearray(f'P4\n{w} {h}\n'.encode())
    for y in range(h):
        row = bytearray((w + 7) // 8)
        for x in range(w):
            if (x * x + y) % 3 == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    open('bw.pbm', 'wb').write(out)
elif cmd == 'hostile':
    hostile(sys.argv[2])
PY
py() { /usr/bin/python3 pnm.py "$@"; }
py pattern

# ---- Our files, read by the referees ------------------------------------------------------------
"$convert_bin" rgb.ppm colour.PNG
"$convert_bin" grey.pgm grey.PNG
"$convert_bin" rgb.ppm --convert palette palette.PNG
"$convert_bin" grey.pgm --convert bw bw.PNG
for f in colour grey palette bw; do
    /usr/bin/pngcheck -q "$f.PNG" >/dev/null || fail "pngcheck refuses our $f.PNG"
    /usr/bin/pngcheck -v "$f.PNG" | grep -q "11811x11811 pixels/meter" ||
        fail "our $f.PNG has no pHYs of 300 dpi"
    "$convert_bin" "$f.PNG" "ours-$f.PPM"
    /usr/bin/pngtopnm "$f.PNG" > "netpbm-$f.pnm"
    /usr/bin/convert "$f.PNG" -depth 8 "ppm:magick-$f.ppm"
    py compare "ours-$f.PPM" "netpbm-$f.pnm" 0 || fail "pngtopnm reads our $f.PNG otherwise"
    py compare "ours-$f.PPM" "magick-$f.ppm" 0 || fail "ImageMagick reads our $f.PNG otherwise"
done
# The pixels went in unchanged: colour and grey against their sources.
py compare ours-colour.PPM rgb.ppm 0 || fail "colour.PNG does not hold the source's pixels"
py compare ours-grey.PPM grey.pgm 0 || fail "grey.PNG does not hold the source's pixels"
/usr/bin/pngcheck -v bw.PNG | grep -q "1-bit grayscale" || fail "bw.PNG is not 1-bit grey"
/usr/bin/pngcheck -v palette.PNG | grep -q "8-bit palette" || fail "palette.PNG is no palette"

# ---- The referees' files, read by us ------------------------------------------------------------
# name | how it is made | tolerance against ImageMagick over white | what the batch tool must say
# on standard error. ImageMagick cuts 16-bit samples to 8 bits where we round, and mixes alpha
# in its own precision: one step apart there. Files without transparency must also give
# exactly what pngtopnm reads (16-bit samples rounded here).
reduced="16 Bit pro Kanal auf 8 Bit reduziert"
white="Transparenz auf Weiß gesetzt"
variants=(
    "bw1|/usr/bin/pnmtopng -force bw.pbm|0|"
    "grey2|/usr/bin/pnmtopng -force grey2.pgm|0|"
    "grey4-interlaced|/usr/bin/pnmtopng -force -interlace grey4.pgm|0|"
    "grey16|/usr/bin/pnmtopng -force grey16.pgm|1|$reduced"
    "rgb16-interlaced|/usr/bin/pnmtopng -force -interlace rgb16.ppm|1|$reduced"
    "grey-alpha|/usr/bin/pnmtopng -force -alpha=alpha.pgm grey.pgm|1|$white"
    "rgba|/usr/bin/pnmtopng -force -alpha=alpha.pgm rgb.ppm|1|$white"
    "rgba16-interlaced|/usr/bin/pnmtopng -force -interlace -alpha=alpha16.pgm rgb16.ppm|1|$reduced, $white"
    "rgb-key|/usr/bin/pnmtopng -force -transparent=rgb:00/55/aa rgb.ppm|0|$white"
    "magick-rgba16|/usr/bin/convert rgb16.ppm alpha16.pgm -alpha off -compose copy-opacity -composite PNG64:-|1|$reduced, $white"
    "magick-grey-alpha|/usr/bin/convert grey.pgm alpha.pgm -alpha off -compose copy-opacity -composite -define png:color-type=4 PNG:-|1|$white"
    "magick-interlaced|/usr/bin/convert rgb.ppm -interlace PNG PNG24:-|0|"
)
for v in "${variants[@]}"; do
    IFS='|' read -r name make tolerance says <<< "$v"
    eval "$make" > "$name.png" 2>/dev/null || { fail "$name: the referee could not make it"; continue; }
    /usr/bin/pngcheck -q "$name.png" >/dev/null || fail "$name: pngcheck refuses the referee's file"
    [ -n "${PNG_REFEREE_VERBOSE:-}" ] && /usr/bin/pngcheck "$name.png"
    /usr/bin/convert "$name.png" -background white -alpha remove -alpha off -depth 8 "ppm:$name-want.ppm"
    if ! "$convert_bin" "$name.png" "$name.PPM" 2> "$name.err"; then
        fail "$name: refused: $(cat "$name.err")"
        continue
    fi
    py compare "$name.PPM" "$name-want.ppm" "$tolerance" || fail "$name: pixels differ"
    if [[ "$says" != *Transparenz* ]]; then
        /usr/bin/pngtopnm "$name.png" > "$name-netpbm.pnm"
        py compare "$name.PPM" "$name-netpbm.pnm" 0 || fail "$name: pixels differ from pngtopnm's"
    fi
    if [ -n "$says" ]; then
        [ "$(cat "$name.err")" = "PNG: $says" ] || fail "$name: says '$(cat "$name.err")', not '$says'"
    elif [ -s "$name.err" ]; then
        fail "$name: says '$(cat "$name.err")' about a file it read whole"
    fi
done

# A palette file with transparent entries keeps the entries' colours and says it dropped them.
printf 'P3\n2 1\n255\n10 20 30 200 100 0\n' > two.ppm
/usr/bin/pnmtopng -transparent=rgb:0a/14/1e two.ppm > palette-trns.png
/usr/bin/pngcheck -v palette-trns.png | grep -q "palette" || fail "palette-trns.png is no palette"
"$convert_bin" palette-trns.png palette-trns.PPM 2> palette-trns.err || fail "palette-trns refused"
/usr/bin/convert palette-trns.png -alpha off -depth 8 ppm:palette-trns-want.ppm
py compare palette-trns.PPM palette-trns-want.ppm 0 || fail "palette-trns: colours differ"
grep -qF "Transparenz der Palette nicht übernommen" palette-trns.err ||
    fail "palette-trns: says '$(cat palette-trns.err)'"

# ---- Hostile files ------------------------------------------------------------------------------
py hostile colour.PNG
for f in cut crc huge zero bomb; do
    if "$convert_bin" "$f.png" "$f.PPM" 2> "$f.err"; then
        fail "$f.png was read"
    fi
    [ -e "$f.PPM" ] && fail "$f.png left an output"
    case "$f" in
        bomb) grep -qF "viel zu wenig Bilddaten" "$f.err" || fail "$f.png: $(cat "$f.err")" ;;
        *) grep -qF "Diese Datei kann nicht gelesen werden !" "$f.err" || fail "$f.png: $(cat "$f.err")" ;;
    esac
done

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "png referees: ok"
