#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"

# A build folder made by the test command is reused as it is; a new one builds only the program.
if [[ ! -f "$root/build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DHALVORNE_BUILD_TESTS=OFF -DHALVORNE_BUILD_BENCH=OFF > /dev/null
fi
cmake --build "$root/build" --target halvorne
# Started from the caller's folder: the settings file CarData.Ini lives in the current directory.
exec "$root/build/src/app/halvorne"
