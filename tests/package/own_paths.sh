#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Finds the program's own paths (absolute, naming halvorne) in installed texts and fails on any
# that ROOT does not hold. A manual page (*.1.gz) is read as man shows it, so roff's escapes are
# gone. Prints each path found, and "none" when the texts name none.
#   own_paths.sh ROOT FILE...    (ROOT: an unpacked package, or "" for this system)
set -euo pipefail
root=$1
shift
missing=0
found=0
for file in "$@"; do
    if [[ $file == *.1.gz ]]; then
        text=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -l -E ascii -P cat "$file" 2> /dev/null)
    else
        text=$(< "$file")
    fi
    # A path starts after a blank, "=", a quote or a bracket, not inside a URL (after ":" or "/");
    # the character before it, matched too, is dropped, and so is a full stop after it.
    while IFS= read -r path; do
        [[ $path == *halvorne* ]] || continue
        found=$((found + 1))
        if [[ -e $root$path ]]; then
            echo "  $path ($(basename "$file"))"
        else
            echo "FAIL: $file names $path, which is not installed"
            missing=1
        fi
    done < <(grep -oE '(^|[^A-Za-z0-9_.:/~-])/[A-Za-z0-9_.+@%=/-]+' <<< "$text" | sed -E 's|^[^/]||; s|\.$||' | sort -u)
done
((found)) || echo "  none"
exit "$missing"
