#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# clang-tidy with the checks of .clang-tidy over every source file of src/ (and the headers they
# include from src/), through this build's compile database: any finding fails.
# JOBS sets the parallel runs (default 4).
set -uo pipefail
tidy=$1 build=$2 source=$3
jobs=${JOBS:-4}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

if [[ ! -f $build/compile_commands.json ]]; then
    echo "FAIL: no compile database in $build"
    exit 1
fi
"$tidy" -clang-tidy-binary "${tidy/run-clang-tidy/clang-tidy}" -p "$build" -j "$jobs" -quiet \
    -header-filter="^$source/src/" "^$source/src/.*\.cpp\$" > "$log" 2>&1
rc=$?
# run-clang-tidy always asks for colours: take them out.
sed -i 's/\x1b\[[0-9;]*m//g' "$log"
files=$(grep -cE '^(\S*/)?clang-tidy' "$log")
# run-clang-tidy prints each file's command line and clang's note about suppressed warnings of
# other folders; what is left are findings.
findings=$(grep -vE '^((\S*/)?clang-tidy|[0-9]+ warnings? (and [0-9]+ errors? )?generated|Suppressed [0-9]+ warnings|Use -header-filter|Running clang-tidy|$)' "$log")
if ((rc != 0)) || [[ -n $findings ]] || ((files == 0)); then
    echo "$findings"
    echo "FAIL: clang-tidy found the above in src/ ($files files checked, status $rc)"
    exit 1
fi
echo "clang-tidy: $files files of src/ checked, no finding"
