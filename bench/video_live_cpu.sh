#!/usr/bin/env bash
# CPU share of one core that the program takes while the video window shows live video from
# the simulated board (a moving scene of PGM frames), under Xvfb.
#
#     bench/video_live_cpu.sh [PROGRAM] [RUNS] [SECONDS]
#
# PROGRAM defaults to build/release/src/app/vistarel. For each run the program starts with its
# own settings and data folders, Page Up opens the video window, and after two seconds of live
# video the process's user + system time is read from /proc over SECONDS. Prints every run and
# the median, as a percentage of one core. The idle program (no video window) is measured the
# same way in alternation, so that the figure shows what live video adds.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/release/src/app/vistarel}"
runs="${2:-5}"
secs="${3:-10}"
[ -x "$bin" ] || { echo "no program at $bin" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/frames"
# A scene that changes from frame to frame, as a camera's does.
for i in 0 1 2 3; do
    a=$((i * 20)) b=$((255 - i * 20))
    /usr/bin/convert -size 768x512 "gradient:rgb($a,$a,$a)-rgb($b,$b,$b)" -colorspace Gray \
        -depth 8 "$work/frames/f$i.pgm"
done
printf 'IOADDR 2A0\nSIMSOURCE %s\n' "$work/frames" >"$work/vcapini.ini"

measure() {  # $1 = live|idle; prints the CPU share in percent
    local mode="$1"
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -s "$bin" "$work" "$mode" "$secs" <<'INNER'
set -eu
bin="$1"; work="$2"; mode="$3"; secs="$4"
export QT_QPA_PLATFORM=xcb VISTAREL_DATA_DIR="$work" VISTAREL_CONFIG_DIR="$work/cfg-$$"
export XDG_RUNTIME_DIR="$work/run-$$"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
"$bin" & pid=$!
for _ in $(seq 1 100); do
    win=$(xdotool search --onlyvisible --pid "$pid" --name "^Vistarel" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || { kill "$pid"; echo "no window" >&2; exit 1; }
if [ "$mode" = live ]; then
    xdotool windowfocus "$win" 2>/dev/null || true
    sleep 0.5
    xdotool key Prior
    for _ in $(seq 1 50); do
        xdotool search --onlyvisible --pid "$pid" --name "^Video" >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdotool search --onlyvisible --pid "$pid" --name "^Video" >/dev/null 2>&1 ||
        { kill "$pid"; echo "no video window" >&2; exit 1; }
fi
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
a=$(ticks); t0=$(date +%s.%N)
sleep "$secs"
b=$(ticks); t1=$(date +%s.%N)
kill "$pid"; wait "$pid" 2>/dev/null || true
python3 -c "print(f'{100.0 * ($b - $a) / $hz / ($t1 - $t0):.1f}')"
INNER
}

live=(); idle=()
for _ in $(seq 1 "$runs"); do
    live+=("$(measure live)")
    idle+=("$(measure idle)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
echo "live video, % of one core: ${live[*]}  median $(median "${live[@]}")"
echo "program idle, % of one core: ${idle[*]}  median $(median "${idle[@]}")"
