#!/usr/bin/env bash
# A second start beeps and exits 0 at once, without a window.
set -u
bin="$1"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$(mktemp -d)"
export VISTAREL_CONFIG_DIR="$XDG_RUNTIME_DIR/cfg"
chmod 700 "$XDG_RUNTIME_DIR"
"$bin" & first=$!
for _ in $(seq 1 100); do [ -e "$XDG_RUNTIME_DIR/vistarel.lock" ] && break; sleep 0.1; done
timeout 20 "$bin"; rc=$?
kill "$first" 2>/dev/null; wait "$first" 2>/dev/null
rm -rf "$XDG_RUNTIME_DIR"
[ "$rc" -eq 0 ] && echo "second instance exited 0" && exit 0
echo "second instance: exit $rc" >&2; exit 1
