#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a window test on a private X server of the size given with a real window manager
# (openbox), which frames, places and decorates the windows as a desktop does. Fails, never
# skips, when the server or the manager cannot start. Every wait is bounded.
# Usage: with_window_manager.sh WIDTHxHEIGHT TEST [ARGUMENTS...]
set -euo pipefail

fail() { echo "with_window_manager: $*" >&2; exit 1; }

[[ $# -ge 2 && "$1" =~ ^[0-9]+x[0-9]+$ ]] || fail "usage: $0 WIDTHxHEIGHT TEST [ARGUMENTS...]"
screen=$1
shift
for tool in Xvfb openbox xprop xwininfo xmessage; do command -v "$tool" >/dev/null || fail "$tool is not installed"; done

scratch=$(mktemp -d)
xvfb_pid=
openbox_pid=
cleanup() {
  [[ -n "$openbox_pid" ]] && kill "$openbox_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -nolisten tcp -screen 0 "${screen}x24" 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$scratch/display" ]] && break; sleep 0.1; done
[[ -s "$scratch/display" ]] || { cat "$scratch/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n1 "$scratch/display")"

# The manager with its own home, so it reads and writes nothing of the user's.
mkdir "$scratch/home"
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
  openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
openbox_pid=$!
# Ready once it has announced itself on the root window.
ready=
for _ in $(seq 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then ready=1; break; fi
  kill -0 "$openbox_pid" 2>/dev/null || break
  sleep 0.1
done
[[ -n "$ready" ]] || { cat "$scratch/openbox.log" >&2; fail "openbox did not start"; }
# It announces itself before it takes windows in: a window mapped in between stays unframed for
# good (seen on a loaded machine). Ready once it has framed one of ours; a probe that came too
# early is left unframed, so a new one is mapped every 2 seconds.
framed=
for _ in $(seq 10); do
  xmessage -title halvorne-wm-probe probe >"$scratch/probe.log" 2>&1 &
  probe_pid=$!
  for _ in $(seq 20); do
    if xprop -name halvorne-wm-probe _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; then framed=1; break; fi
    sleep 0.1
  done
  kill "$probe_pid" 2>/dev/null || true
  wait "$probe_pid" 2>/dev/null || true
  [[ -n "$framed" ]] && break
done
[[ -n "$framed" ]] || { cat "$scratch/probe.log" "$scratch/openbox.log" >&2; fail "openbox framed no window"; }

export QT_QPA_PLATFORM=xcb
export HALVORNE_TEST_SCREEN="$screen"
# Under the sanitizers: D-Bus's own allocations at exit are no leak of the program's.
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
status=0
timeout -k 5 120 "$@" || status=$?
[[ $status -eq 0 ]] || fail "the test failed with status $status on a ${screen} screen"
