#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The desktop entry, the AppStream metainfo and the manual pages pass their validators with
# nothing to report (hints, warnings and pedantic notes included); the MIME type of scenario
# files is taken by update-mime-database without a word and is the one the entry opens.
set -euo pipefail
packaging=$1 generated=$2
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check() {
    local output
    if ! output=$("$@" 2>&1) || [[ -n $output && $output != *'Validation was successful.' ]]; then
        echo "FAIL: $*"
        echo "$output"
        failed=1
    fi
}
check desktop-file-validate "$packaging/halvorne.desktop"
mkdir -p "$work/mime/packages"
cp "$packaging/halvorne-mime.xml" "$work/mime/packages/halvorne.xml"
# update-mime-database ends with 0 even on a file it cannot parse: what it says is the verdict.
if output=$(XDG_DATA_DIRS=$work XDG_DATA_HOME=$work update-mime-database "$work/mime" 2>&1) && [[ -n $output ]]; then
    echo "FAIL: update-mime-database: $output"
    failed=1
fi
type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$packaging/halvorne-mime.xml")
grep -qx "[0-9]*:$type:\*\.sim" "$work/mime/globs2" || { echo "FAIL: no *.sim glob for '$type'"; failed=1; }
grep -qx "MimeType=$type;" "$packaging/halvorne.desktop" || { echo "FAIL: the desktop entry does not open $type"; failed=1; }
grep -q '^Exec=halvorne --settings-in-config-dir %f$' "$packaging/halvorne.desktop" ||
    { echo "FAIL: the desktop entry's Exec"; failed=1; }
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
