#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for the given CPU seconds each, one after the
# other, on a copy of its seed corpus, and prints one line per target: CPU seconds spent, runs,
# coverage (libFuzzer's cov and ft), corpus size and findings. A target whose round got less CPU
# than asked (a busy machine) runs again on its grown corpus until the CPU time is reached.
# Exit status 1 when any target found something.
#   fuzz/campaign.sh SECONDS [TARGET ...]      e.g. fuzz/campaign.sh 600
# Findings stay in build/fuzz/campaign/TARGET/ (crash-*, leak-*, timeout-*, oom-*), the grown
# corpora in build/fuzz/campaign/TARGET/corpus/ and the logs beside them.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?Sekunden fehlen: fuzz/campaign.sh SEKUNDEN [ZIEL ...]}
shift
build=build/fuzz
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in fuzz/*_fuzz.cpp; do
    n=$(basename "$f" .cpp)
    targets+=("${n%_fuzz}")
  done
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVISTAREL_FUZZ=ON -DVISTAREL_SANITIZE=ON -DVISTAREL_GUI=OFF -DVISTAREL_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/%/_fuzz}" >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
printf '%-14s %8s %12s %8s %8s %8s %9s\n' target cpu_s runs cov ft corpus findings
found=0
for t in "${targets[@]}"; do
  work="$build/campaign/$t"
  mkdir -p "$work/corpus"
  [ -d "fuzz/corpus/$t" ] && cp -n "fuzz/corpus/$t"/* "$work/corpus"/ 2>/dev/null || true
  log="$work/fuzz.log"
  # Text formats need no long inputs: short ones keep the runs fast (gradation files count
  # 80 bytes, a configuration token 4096).
  case "$t" in
    settings) maxlen=4096 ;;
    gradation) maxlen=256 ;;
    driver_config) maxlen=16384 ;;
    *) maxlen=65536 ;;
  esac
  : >"$log"
  cpu=0
  runs=0
  last=
  while [ "$cpu" -lt "$seconds" ]; do
    left=$((seconds - cpu))
    # Keep going after a finding, so that one bug does not hide the rest of the time.
    /usr/bin/time -f '%U %S' -o "$work/cpu.txt" \
      "$build/fuzz/${t}_fuzz" -max_total_time="$left" -rss_limit_mb=4096 -max_len="$maxlen" \
      -timeout=25 -print_final_stats=1 -fork=1 -ignore_crashes=1 -ignore_timeouts=1 \
      -ignore_ooms=1 -artifact_prefix="$work/" "$work/corpus" >>"$log" 2>&1 || true
    used=$(tail -n 1 "$work/cpu.txt" 2>/dev/null | awk '{ printf "%d", $1 + $2 + 0.5 }')
    used=${used:-0}
    [ "$used" -lt 1 ] && used=1
    cpu=$((cpu + used))
    # The last status line of a round carries its figures; -fork mode prints them as
    # cov:/ft:/corp:/exec/s.
    round=$(grep -E '#[0-9]+' "$log" | grep -E 'cov: ' | tail -n 1 || true)
    if [ -n "$round" ] && [ "$round" != "$last" ]; then
      runs=$((runs + $(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$round")))
      last=$round
    fi
  done
  # The highest figures of all rounds: a short last round starts with ft equal to cov.
  cov=$(grep -E '#[0-9]+: +cov: ' "$log" | sed -nE 's/.* cov: ([0-9]+).*/\1/p' | sort -n | tail -n 1)
  ft=$(grep -E '#[0-9]+: +cov: ' "$log" | sed -nE 's/.* ft: ([0-9]+).*/\1/p' | sort -n | tail -n 1)
  corp=$(find "$work/corpus" -type f | wc -l)
  n=$(find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
       -o -name 'oom-*' \) | wc -l)
  [ "$n" -gt 0 ] && found=1
  printf '%-14s %8s %12s %8s %8s %8s %9s\n' "$t" "$cpu" "$runs" "${cov:-?}" "${ft:-?}" "$corp" "$n"
done
exit $found
