#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file carries its licence line: C++, CMake and Python files on their first line,
# scripts right after the "#!" line (or first when they have none).
set -euo pipefail
root=$1
cd "$root"
line_cpp='// SPDX-License-Identifier: MIT'
line_hash='# SPDX-License-Identifier: MIT'

if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    # Tracked files and new ones not yet added, without what .gitignore leaves out (build folders).
    mapfile -t files < <(git ls-files --cached --others --exclude-standard | sort -u)
else
    mapfile -t files < <(find . -path './build*' -prune -o -path ./.git -prune -o -type f -print | sed 's|^\./||')
fi

missing=()
checked=0
for f in "${files[@]}"; do
    [[ -f $f ]] || continue
    case $f in fuzz/corpus/* | */data/* | docs/*) continue ;; esac
    first=$(head -n 1 -- "$f" | tr -d '\r')
    case $f in
        *.cpp | *.cc | *.h | *.hpp) want=$line_cpp got=$first ;;
        CMakeLists.txt | */CMakeLists.txt | *.cmake) want=$line_hash got=$first ;;
        *.sh | *.bash | *.py) want=$line_hash got=$first ;;
        *)
            # Scripts without a suffix (.ci/run) are known by their "#!" line.
            [[ $first =~ ^#!.*(bash|sh)$ ]] || continue
            want=$line_hash got=
            ;;
    esac
    if [[ $first == '#!'* ]]; then got=$(sed -n 2p -- "$f" | tr -d '\r'); fi
    checked=$((checked + 1))
    [[ $got == "$want" ]] || missing+=("$f")
done

if ((${#missing[@]})); then
    echo "FAIL: ${#missing[@]} of $checked source files lack the line '$line_cpp' (C++) or '$line_hash'"
    echo "(CMake first line; scripts right after the #! line):"
    printf '  %s\n' "${missing[@]}"
    exit 1
fi
echo "SPDX lines: all $checked source files carry one"
