#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program as assistive technology sees it: starts a private X server, a private D-Bus
# session (which starts the accessibility bus on demand), the program in a scratch folder,
# and then atspi_check.py, which finds the controls by name over AT-SPI. Fails, never
# skips, when any piece is missing or cannot start. Every wait is bounded.
# Usage: atspi_test.sh PATH/TO/halvorne
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3  # Debian's, where python3-pyatspi is installed

fail() { echo "atspi_test: $*" >&2; exit 1; }

if [[ "${1:-}" != --inside-session ]]; then
  [[ $# -eq 1 ]] || fail "usage: $0 PATH/TO/halvorne"
  for tool in Xvfb dbus-run-session; do command -v "$tool" >/dev/null || fail "$tool is not installed"; done
  [[ -x /usr/libexec/at-spi-bus-launcher ]] || fail "at-spi2-core is not installed"
  "$python" -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed"
  # The accessibility bus puts its socket in the runtime folder (or the home's cache): one of
  # our own, so runs side by side do not meet.
  private=$(mktemp -d)
  trap 'rm -rf "$private"' EXIT
  mkdir -m 700 "$private/runtime" "$private/home"
  XDG_RUNTIME_DIR="$private/runtime" HOME="$private/home" \
    timeout -k 5 120 dbus-run-session -- bash "$0" --inside-session "$1"
  exit
fi
program=$(realpath "$2")

scratch=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$scratch/display" ]] && break; sleep 0.1; done
[[ -s "$scratch/display" ]] || { cat "$scratch/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n1 "$scratch/display")"

# Qt's bridge to the accessibility bus, on whether or not a screen reader asked for it.
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
mkdir "$scratch/cwd"
(cd "$scratch/cwd" && exec "$program") >"$scratch/program.log" 2>&1 &
program_pid=$!

if ! "$python" "$here/atspi_check.py" "$program_pid"; then
  echo "--- program output" >&2
  cat "$scratch/program.log" >&2
  fail "the accessibility check failed"
fi
# The check ended the program through its own Exit, which writes the settings.
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end through Exit"
wait "$program_pid" || fail "the program ended with status $?"
program_pid=
[[ -s "$scratch/cwd/CarData.Ini" ]] || fail "Exit wrote no settings file"
echo "atspi_test: passed"
