#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the README's screenshots into docs/: the example day at its end (seed 42) on a private
# 1600x1000 screen under openbox, each window with its frame: the main window, the simulation
# window with the day chart beside it, the experiment window, the windows at 14 points and in a
# dark theme. Builds what it needs in build/ (the normal preset).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" test
cd "$root"
cmake --preset normal >/dev/null
cmake --build --preset normal --target halvorne_screenshots -j "${JOBS:-4}"
HALVORNE_SCREENSHOTS="$root/docs" \
  bash "$root/tests/ui/window_manager/with_window_manager.sh" 1600x1000 "$root/build/tests/ui/halvorne_screenshots"
