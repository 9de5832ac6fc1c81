#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the program as shipped (the release preset, build-release/)
# and starts it. The test command builds its own folders, so neither disturbs the other.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"

(cd "$root" && cmake --preset release > /dev/null && cmake --build --preset release --target halvorne)
# Started from the caller's folder: the settings file CarData.Ini lives in the current directory.
exec "$root/build-release/src/app/halvorne" "$@"
