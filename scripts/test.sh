#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test command. Installs what is missing, then runs every stage, each in the build folder of
# its preset (CMakePresets.json), with warnings as errors:
#   normal      every test and benchmark build (build/)
#   clang-tidy  the checks of .clang-tidy on src/, through the normal build's compile database
#   release     in a fresh clone in a temporary folder, as a new user: run.sh (the Release build
#               of the two programs, build-release/ there), the README's install and package
#               commands and its batch example, then the package test in that build
#   sanitizers  every test under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
#   tsan        the tests of the libraries without Qt under ThreadSanitizer (build-tsan/); the
#               engine's tests and the day record's checks run on one thread and are left out
#               (sanitizers and tsan build at -O1 with line tables only: the reports keep their
#               file and line, and the build takes half the time of -O2 -g)
#   fuzz        each libFuzzer target for FUZZ_SECONDS seconds, default 30 (build-fuzz/)
# A failing stage does not stop the later ones. JOBS=N limits the parallel jobs (default: every
# core). The run ends with one line, "N passed, M failed", over all stages.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test || exit 1

jobs=${JOBS:-$(nproc)}
if [[ ! $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "JOBS must be a whole number from 1, not '$jobs'" >&2
    exit 2
fi
export QT_QPA_PLATFORM=offscreen
export FUZZ_SECONDS=${FUZZ_SECONDS:-30}
export JOBS=$jobs

passed=0
failed=0
times=()
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Counts the tests of one CTest run from its summary line; a run without one counts as a failure.
count_ctest() {
    local summary
    summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [[ -z $summary ]]; then
        echo "!! $1: CTest ran no test"
        failed=$((failed + 1))
        return
    fi
    local f t
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<< "$summary")
    t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<< "$summary")
    passed=$((passed + t - f))
    failed=$((failed + f))
}

# Configures and builds a preset; a failure counts as one failed test of the stage.
build_preset() {
    if cmake --preset "$1" > "$log" 2>&1 || { cat "$log"; false; }; then
        if cmake --build --preset "$1" -j "$jobs"; then return 0; fi
    fi
    echo "!! $1: the build failed"
    failed=$((failed + 1))
    return 1
}

test_preset() {
    ctest --preset "$1" -j "$jobs" 2>&1 | tee "$log"
    count_ctest "$1"
}

stage_normal() { build_preset normal && test_preset normal; }

# The normal build's compile database; the test runs JOBS clang-tidy processes at once.
stage_clang_tidy() {
    if [[ -f build/compile_commands.json ]]; then
        test_preset clang-tidy
    else
        echo "!! clang-tidy: the normal build has no compile database"
        failed=$((failed + 1))
    fi
}

# A fresh clone of the repository, with the working tree's changes, in a temporary folder that is
# kept when something fails there; its build-release/ is run.sh's, where the package test runs.
stage_release() {
    local clone before=$failed
    clone=$(mktemp -d)/halvorne
    if CMAKE_BUILD_PARALLEL_LEVEL=$jobs bash tests/package/fresh_clone_test.sh "$PWD" "$clone"; then
        passed=$((passed + 1))
    else
        echo "!! release: the fresh clone's steps failed"
        failed=$((failed + 1))
    fi
    if [[ -x $clone/build-release/src/app/halvorne ]]; then
        (cd "$clone" && ctest --preset release -j "$jobs") 2>&1 | tee "$log"
        count_ctest release
    fi
    if ((failed == before)); then
        rm -rf "$(dirname "$clone")"
    else
        echo "!! release: the clone is kept in $clone"
    fi
}

stage_sanitizers() { build_preset sanitizers && test_preset sanitizers; }

stage_tsan() { build_preset tsan && test_preset tsan; }

stage_fuzz() { build_preset fuzz && test_preset fuzz; }

# run_stage NAME BUDGET: BUDGET is the stage's share, in seconds, of CI's time on 2 cores.
run_stage() {
    local name=$1 budget=$2 start=$SECONDS
    echo "== Stage $name (budget $budget s on 2 cores)"
    "stage_${name//-/_}"
    local took=$((SECONDS - start)) note=""
    ((took > budget)) && note=", over its budget"
    times+=("$(printf '%-11s %5d s  (budget %4d s%s)' "$name" "$took" "$budget" "$note")")
}

run_stage normal 420
run_stage clang-tidy 240
run_stage release 150
run_stage sanitizers 720
run_stage tsan 420
run_stage fuzz 240

echo "== Stage times (JOBS=$jobs)"
printf '  %s\n' "${times[@]}"
echo "$passed passed, $failed failed"
((failed == 0))
