#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Without a display and with no platform chosen the program says what to do and ends with 1;
# a platform chosen with -platform or QT_QPA_PLATFORM starts it (it writes CarData.Ini at start).
# --help and --version need no display; a command line it cannot take ends it with 2.
set -euo pipefail
program=$1
work=$(mktemp -d)
pid=
cleanup() {
    [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
bare=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)

rc=0
"${bare[@]}" "$program" > out 2> err || rc=$?
cat err
[[ $rc -eq 1 ]] || fail "without a display: exit status $rc, expected 1"
grep -q 'xvfb-run -a halvorne' err || fail "the message does not name xvfb-run"
grep -q -- '-platform offscreen' err || fail "the message does not name -platform offscreen"
! grep -q 'build/\|scripts/' err || fail "the message names a path of the source tree"
[[ ! -e CarData.Ini ]] || fail "the program went on without a display"

out=$("${bare[@]}" "$program" --version) || fail "--version: exit status $?"
[[ $out =~ ^halvorne\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed: $out"
out=$("${bare[@]}" "$program" --help) || fail "--help: exit status $?"
[[ $out == *--settings-in-config-dir* && $out == *file* ]] || fail "--help printed: $out"
for wrong in "--bogus" "a.Sim b.Sim"; do
    rc=0
    # shellcheck disable=SC2086 # two words on purpose
    env QT_QPA_PLATFORM=offscreen "$program" $wrong > out 2> err || rc=$?
    [[ $rc -eq 2 ]] || fail "$wrong: exit status $rc, expected 2"
    grep -q -- "--help" err || fail "$wrong: the message does not point to --help: $(cat err)"
done
[[ ! -e CarData.Ini ]] || fail "the program went on after a command line it cannot take"

# Starts the program in its own folder and waits (bounded) until it has written its settings.
starts() {
    local dir=$1
    shift
    mkdir "$dir"
    (cd "$dir" && exec "$@" > out 2> err) &
    pid=$!
    for _ in $(seq 300); do
        [[ -s $dir/CarData.Ini ]] && break
        kill -0 "$pid" 2>/dev/null || { cat "$dir/err"; fail "$* ended before it had started"; }
        sleep 0.1
    done
    [[ -s $dir/CarData.Ini ]] || fail "$* did not start within 30 s"
    kill -0 "$pid" 2>/dev/null || fail "$* ended after its start"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
    ! grep -q 'no display' "$dir/err" || fail "$* was refused"
}
starts by-option "${bare[@]}" "$program" -platform offscreen
starts by-environment "${bare[@]}" QT_QPA_PLATFORM=offscreen "$program"
echo "display check: ok"
