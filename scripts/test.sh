#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, runs all tests;
# then the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, then each
# fuzz target for FUZZ_SECONDS (default 30). Any failure or sanitizer report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== Build and tests"
cmake -S . -B build -G Ninja -DHALVORNE_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Build and tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DHALVORNE_SANITIZE=ON -DHALVORNE_BUILD_BENCH=OFF -DHALVORNE_WERROR=ON
cmake --build build-asan -j "$jobs"
# A report aborts the test process, so CTest counts it as a failure.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== Fuzz targets, ${FUZZ_SECONDS:-30} s each"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DHALVORNE_FUZZ=ON \
      -DHALVORNE_BUILD_UI=OFF -DHALVORNE_BUILD_BENCH=OFF -DHALVORNE_BUILD_TESTS=OFF
cmake --build build-fuzz -j "$jobs" --target fuzzers
# Each fuzz test prints its target's executed-input count; -V shows it for passing tests too.
ctest --test-dir build-fuzz -V -j "$jobs"
