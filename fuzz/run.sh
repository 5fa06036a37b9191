#!/usr/bin/env bash
# Runs one fuzz target for a number of seconds on a copy of its seed corpus.
#   fuzz/run.sh TARGET [SECONDS]      e.g. fuzz/run.sh tiff 300
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?Ziel fehlt (NAME einer Datei fuzz/NAME_fuzz.cpp)}
seconds=${2:-60}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVISTAREL_FUZZ=ON -DVISTAREL_SANITIZE=ON -DVISTAREL_GUI=OFF -DVISTAREL_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target "${target}_fuzz"
work="$build/corpus-$target"
mkdir -p "$work"
[ -d "fuzz/corpus/$target" ] && cp -n "fuzz/corpus/$target"/* "$work"/ 2>/dev/null || true
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=4096 -max_len=65536 \
  -artifact_prefix="$build/" "$work"
