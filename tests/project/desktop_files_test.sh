#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The desktop entry, the AppStream metainfo and the manual pages pass their validators with
# nothing to report (hints, warnings and pedantic notes included).
set -euo pipefail
packaging=$1 generated=$2
failed=0
check() {
    local output
    if ! output=$("$@" 2>&1) || [[ -n $output && $output != *'Validation was successful.' ]]; then
        echo "FAIL: $*"
        echo "$output"
        failed=1
    fi
}
check desktop-file-validate "$packaging/halvorne.desktop"
metainfo=("$generated"/*.metainfo.xml)
[[ -f ${metainfo[0]} ]] || { echo "FAIL: no metainfo file in $generated"; exit 1; }
check appstreamcli validate --no-net --pedantic --no-color "${metainfo[@]}"
pages=("$generated"/*.1)
[[ -f ${pages[0]} ]] || { echo "FAIL: no manual page in $generated"; exit 1; }
for page in "${pages[@]}"; do
    # man renders the page on standard output and reports roff mistakes on standard error.
    if ! output=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings=all -E UTF-8 -P cat -l "$page" 2>&1 > /dev/null) ||
        [[ -n $output ]]; then
        echo "FAIL: manual page $page"
        echo "$output"
        failed=1
    fi
done
if ((failed)); then exit 1; fi
echo "desktop files: ok"
