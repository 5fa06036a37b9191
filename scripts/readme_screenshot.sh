#!/usr/bin/env bash
# Makes docs/screenshot.png, the README's picture of the program: a photo-like picture with a
# drawing over it, in a window on a virtual screen.
#   scripts/readme_screenshot.sh [BUILD]      BUILD: a build folder with src/app/vistarel
#                                             (default build/release, as run.sh makes it)
# Needs xvfb-run, ImageMagick and xdotool (./test.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(realpath "${1:-build/release}")/src/app/vistarel"
[ -x "$bin" ] || { echo "kein Programm: $bin (erst ./run.sh oder cmake --build)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
/usr/bin/convert -seed 11 -size 640x420 plasma:steelblue-khaki -blur 0x2 -depth 8 "$work/Landschaft.TIF"
# Three objects in the drawing's own format: a line (two ends), an ellipse and a rounded
# rectangle (centre and half extents).
python3 - "$work/Skizze.VMG" <<'PY'
import struct, sys
def record(kind, points, colour, width=70.0, rounded=0, radius=0):
    pts = points + [(0.0, 0.0)] * (20 - len(points))
    body = struct.pack('<6hfhIIhhhhfff', -1, -1, kind, 0, 0, 0, width, 0, colour, 0xFFFFFFFF,
                       0, rounded, radius, len(points), 0.0, 0.0, 360.0)
    body += b''.join(struct.pack('<ff', x, y) for x, y in pts)
    return body + struct.pack('<h', 0)
objs = [record(1, [(40.0, 40.0), (600.0, 380.0)], 0x0000C0),
        record(4, [(300.0, 170.0), (200.0, 100.0)], 0xC00000),
        record(3, [(320.0, 330.0), (240.0, 50.0)], 0x008000, rounded=1, radius=30)]
assert all(len(o) == 208 for o in objs)
open(sys.argv[1], 'wb').write(struct.pack('<h', len(objs)) + b''.join(objs))
PY
export XDG_RUNTIME_DIR="$work/run" VISTAREL_CONFIG_DIR="$work/cfg"
mkdir -m 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 1100x760x24" bash -s "$bin" "$work" <<'INNER'
set -eu
bin="$1"; work="$2"
QT_QPA_PLATFORM=xcb "$bin" "$work/Landschaft.TIF" "$work/Skizze.VMG" & pid=$!
for _ in $(seq 1 100); do
  win=$(xdotool search --name "Landschaft.TIF" 2>/dev/null | head -n 1) && [ -n "$win" ] && break
  sleep 0.1
done
xdotool windowmove "$win" 0 0 windowsize "$win" 1100 760
sleep 1.5
/usr/bin/import -window root "$work/shot.png"
kill "$pid"
INNER
mkdir -p docs
/usr/bin/convert "$work/shot.png" -strip docs/screenshot.png
echo "docs/screenshot.png"
