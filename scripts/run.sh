#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the two programs as shipped with their manual pages (the
# release preset, build-release/: what the README's install and package commands take) and
# starts the desktop program. The test command builds in folders of its own, so neither disturbs
# the other. CMAKE_BUILD_PARALLEL_LEVEL=N limits the parallel build jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"

(cd "$root" && cmake --preset release > /dev/null && cmake --build --preset release)
# Started from the caller's folder: the settings file CarData.Ini lives in the current directory.
exec "$root/build-release/src/app/halvorne" "$@"
