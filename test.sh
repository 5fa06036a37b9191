#!/usr/bin/env bash
# Installs build and referee packages, builds a Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; then an optimised gcc build and a clang build
# of everything run the tests again.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${REFEREE_PACKAGES[@]}"
check_referees
scripts/check_format.sh
scripts/check_layers.sh
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVISTAREL_SANITIZE=ON >/dev/null
cmake --build build/test
(cd build/test && ctest --output-on-failure -j2 "$@")
# The same tests once more, optimised and without sanitizers: that build runs the vectorised
# row kernels as users get them and keeps large blocks on huge-page mappings.
cmake -S . -B build/reltest -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTAREL_GUI=OFF >/dev/null
cmake --build build/reltest
(cd build/reltest && ctest --output-on-failure -j2 "$@")
# Everything once more with clang (the program, the driver, the batch tool and the tests), so
# that both compilers stay green; optimised, without sanitizers.
CC=clang-14 CXX=clang++-14 cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/clang
(cd build/clang && ctest --output-on-failure -j2 "$@")
