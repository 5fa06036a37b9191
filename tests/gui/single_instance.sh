#!/usr/bin/env bash
# One program per user. A second start hands its file to the running program and exits 0 within
# a second; the running program opens the file (its title names it). Without a file the second
# start only brings the first to the front and also exits 0. The first start runs under Xvfb, so
# that the window's title can be read as a user would see it.
set -u
bin="$1"
limit_ms="${2:-1000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/run"
export VISTAREL_CONFIG_DIR="$work/cfg"
mkdir -m 700 "$XDG_RUNTIME_DIR"
/usr/bin/convert -size 64x48 gradient:black-white -depth 8 "$work/B.TIF"
cp "$work/B.TIF" "$work/Zweites Bild.TIF"

xvfb-run -a -s "-screen 0 1024x768x24" bash -s "$bin" "$work" "$limit_ms" <<'INNER'
set -u
bin="$1"; work="$2"; limit_ms="$3"
export QT_QPA_PLATFORM=xcb
fail() { echo "$*" >&2; kill "$first" 2>/dev/null; wait "$first" 2>/dev/null; exit 1; }
"$bin" & first=$!
for _ in $(seq 1 200); do [ -S "$XDG_RUNTIME_DIR/vistarel.socket" ] && break; sleep 0.05; done
[ -S "$XDG_RUNTIME_DIR/vistarel.socket" ] || fail "the first start does not listen"

# Without a file: exit 0, the first one keeps running.
timeout 10 "$bin"; rc=$?
[ "$rc" -eq 0 ] || fail "second start without a file: exit $rc"
kill -0 "$first" 2>/dev/null || fail "the first start ended"

# With a file, given relative to the second start's folder.
start=$(date +%s%N)
(cd "$work" && timeout 10 "$bin" "Zweites Bild.TIF"); rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$rc" -eq 0 ] || fail "second start with a file: exit $rc"
[ "$ms" -lt "$limit_ms" ] || fail "second start took $ms ms"
found=""
for _ in $(seq 1 100); do
  found=$(xdotool search --name "Zweites Bild.TIF" 2>/dev/null | head -n 1)
  [ -n "$found" ] && break
  sleep 0.05
done
[ -n "$found" ] || fail "the running program did not open the file"
echo "second start handed its file over in $ms ms; the window is $(xdotool getwindowname "$found")"
kill "$first"; wait "$first" 2>/dev/null
exit 0
INNER
