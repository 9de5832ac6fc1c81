#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

cmake -S . -B build -G Ninja -DHALVORNE_BUILD_BENCH=OFF -DHALVORNE_BUILD_TESTS=OFF > /dev/null
cmake --build build --target halvorne
exec build/src/app/halvorne
