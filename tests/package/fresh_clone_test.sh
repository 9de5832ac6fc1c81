#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A new user's first steps in a fresh clone, each command as the README shows it and in its order:
# the run command (with -platform offscreen, as the README gives it for a machine without a
# display; the program is ended once it has made its main window), the install command, the
# package command and the batch example. The clone also gets the working tree's changes and new
# files, so a run before a commit tests them. The install goes to /usr/local in a mount namespace
# of its own, on a tmpfs: nothing reaches the machine's /usr/local.
#   fresh_clone_test.sh SOURCE CLONE    (CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

run_command=(bash scripts/run.sh -platform offscreen)
install_command=(cmake --install build-release)
package_command=(cpack -G DEB --config build-release/CPackConfig.cmake)
batch_command=(build-release/src/batch/halvorne-batch --seed 42 --replications 100 --trace days.csv examples/example.Sim)

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# In the mount namespace: the install command on an empty /usr/local, and what it installed.
if [[ ${1:-} == --install ]]; then
    mount -t tmpfs -o size=64m,mode=0755 halvorne-test /usr/local
    if ! "${install_command[@]}" > install.log 2>&1; then
        cat install.log
        echo "FAIL: ${install_command[*]}"
        exit 1
    fi
    echo "${install_command[*]}: $(grep -c '^-- Installing:' install.log) files under /usr/local"
    export PATH=/usr/local/bin:$PATH
    [[ $(halvorne-batch --version) == "$(build-release/src/batch/halvorne-batch --version)" ]] ||
        fail "the installed halvorne-batch is not the one built"
    [[ $(man -w halvorne-batch 2>&1) == /usr/local/share/man/man1/halvorne-batch.1.gz ]] ||
        fail "man does not find the installed page of halvorne-batch: $(man -w halvorne-batch 2>&1)"
    echo "paths the texts installed under /usr/local name:"
    bash "$here/own_paths.sh" "" /usr/local/share/man/man1/*.1.gz /usr/local/share/applications/halvorne.desktop \
        /usr/local/share/metainfo/*.metainfo.xml /usr/local/share/bash-completion/completions/halvorne-batch ||
        fail "a text installed under /usr/local names a file that is not installed"
    # The manual page's first example, on the example it names.
    halvorne-batch --seed 42 --replications 100 --trace /dev/null /usr/local/share/halvorne/examples/example.Sim \
        > /dev/null || fail "the manual page's example fails on the installed example"
    # Debian's interpreter finds the installed module as it stands, outside the sources.
    if grep -qx 'HALVORNE_PYTHON:BOOL=ON' build-release/CMakeCache.txt; then
        module=$(cd / && /usr/bin/python3 -c 'import halvorne; print(halvorne.__file__)') || module=
        [[ $module == /usr/local/lib/python3*/dist-packages/halvorne.* ]] ||
            fail "/usr/bin/python3 does not import the installed module: ${module:-no module}"
    fi
    exit "$failed"
fi

source=$1 clone=$2
for command in "${run_command[*]}" "${install_command[*]}" "${package_command[*]}" "${batch_command[*]}"; do
    grep -qF -- "$command" "$source/README.md" || fail "the README does not show: $command"
done

if git -C "$source" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git clone --quiet "$source" "$clone"
    changes=$(mktemp)
    trap 'rm -f "$changes"' EXIT
    git -C "$source" diff --binary HEAD > "$changes"
    [[ ! -s $changes ]] || git -C "$clone" apply --binary "$changes"
    (cd "$source" && git ls-files -z --others --exclude-standard | xargs -0 -r cp -a --parents -t "$clone" --)
    echo "fresh clone: $clone ($(git -C "$clone" log -1 --format=%h)$([[ -s $changes ]] && echo ", with the working tree's changes"))"
else
    # Sources without git (an unpacked archive): a copy without the build folders.
    mkdir -p "$clone"
    tar -C "$source" --exclude='./build*' --exclude=./CarData.Ini -cf - . | tar -C "$clone" -xf -
    echo "fresh copy: $clone"
fi
cd "$clone"

# run.sh replaces itself with the program once the build is done; the program writes its settings
# file CarData.Ini into the current folder as it makes its main window, and is then ended.
"${run_command[@]}" > run.log 2>&1 &
pid=$!
program=$clone/build-release/src/app/halvorne
started=0
while kill -0 "$pid" 2> /dev/null && ((SECONDS < 3600)); do
    if [[ -f CarData.Ini && $(readlink "/proc/$pid/exe" 2> /dev/null) == "$program" ]]; then
        started=1
        break
    fi
    sleep 1
done
((started)) && kill -TERM "$pid" 2> /dev/null
status=0
wait "$pid" || status=$?
if ((started && status == 143)); then
    echo "${run_command[*]}: built, started the program, ended it"
else
    tail -n 40 run.log
    echo "FAIL: ${run_command[*]} ended with status $status$( ((started)) || echo ' before the program started')"
    exit 1
fi

# As root this is a namespace of the machine's own users, otherwise one where this user is root.
namespace=(unshare --mount --propagation private)
[[ $(id -u) -eq 0 ]] || namespace=(unshare --user --map-root-user --mount --propagation private)
"${namespace[@]}" bash "$here/fresh_clone_test.sh" --install || fail "${install_command[*]}"

if "${package_command[@]}" > package.log 2>&1; then
    version=$(build-release/src/batch/halvorne-batch --version)
    deb=halvorne_${version#halvorne-batch }_amd64.deb
    if [[ -f $deb && $(dpkg-deb --field "$deb" Package) == halvorne ]]; then
        echo "${package_command[*]}: $deb"
    else
        fail "${package_command[*]} wrote no $deb: $(ls -- *.deb 2> /dev/null)"
    fi
else
    cat package.log
    fail "${package_command[*]}"
fi

# The batch example prints the lines the README shows under it.
if summary=$("${batch_command[@]}"); then
    shown=$(sed -n '/^prints the seven figures/,/^    \.\.\.$/p' README.md | sed -n 's/^    //p' | grep -v '^\.\.\.$')
    [[ -n $shown ]] || fail "the README shows no lines of the batch example's summary"
    while IFS= read -r line; do
        grep -qxF -- "$line" <<< "$summary" || fail "the batch example does not print the README's line: $line"
    done <<< "$shown"
    echo "${batch_command[*]}: the $(wc -l <<< "$shown") lines the README shows"
else
    fail "${batch_command[*]}"
fi

if ((failed)); then exit 1; fi
echo "fresh clone: ok"
