#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages of a Release build with cpack, checks their control fields and
# files, runs lintian on them, unpacks them in a temporary root and runs the installed programs and
# the Python module there; then installs the build under another prefix and checks that its texts
# name that prefix's files.
#   package_test.sh BUILD SOURCE VERSION [PYTHON]   (PYTHON: the interpreter the module is built for)
set -euo pipefail
build=$1 source=$2 version=$3 python=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack could not build the package"
    exit 1
fi
# halvorne, and python3-halvorne with the module.
names=(halvorne)
[[ -z $python ]] || names+=(python3-halvorne)
debs=("$work"/out/*.deb)
expected_debs=$(printf "$work/out/%s_${version}_amd64.deb\n" "${names[@]}" | LC_ALL=C sort)
[[ $(printf '%s\n' "${debs[@]}" | LC_ALL=C sort) == "$expected_debs" ]] ||
    { echo "FAIL: expected $(echo $expected_debs), got: ${debs[*]}"; exit 1; }
deb=$work/out/halvorne_${version}_amd64.deb
for d in "${debs[@]}"; do
    echo "package: $(basename "$d"), $(stat -c %s "$d") bytes"
    dpkg-deb --field "$d" Package Version Architecture Installed-Size Depends Recommends Suggests
done

[[ $(dpkg-deb --field "$deb" Version) == "$version" ]] || fail "the package's version is not $version"
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6charts6 libqt6svg6 libcups2; do
    [[ ", $depends," == *", $lib "* || ", $depends," == *", $lib,"* ]] || fail "Depends lacks $lib"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
expected="./usr/bin/halvorne
./usr/bin/halvorne-batch
./usr/share/applications/halvorne.desktop
./usr/share/bash-completion/completions/halvorne-batch
./usr/share/doc/halvorne/README.md.gz
./usr/share/doc/halvorne/changelog.gz
./usr/share/doc/halvorne/copyright
./usr/share/halvorne/examples/example.Sim
./usr/share/halvorne/examples/latin-hypercube.csv
./usr/share/icons/hicolor/256x256/apps/halvorne.png
./usr/share/icons/hicolor/scalable/apps/halvorne.svg
./usr/share/man/man1/halvorne-batch.1.gz
./usr/share/man/man1/halvorne.1.gz
./usr/share/metainfo/org.halvorne.simulation.metainfo.xml
./usr/share/mime/packages/halvorne.xml"
files=$(cd "$root" && find . -type f -o -type l | LC_ALL=C sort)
[[ $files == "$expected" ]] || fail "the package's files differ from the list:
$(diff <(echo "$expected") <(echo "$files") || true)"
cmp -s "$root/usr/share/halvorne/examples/example.Sim" "$source/examples/example.Sim" ||
    fail "the installed example differs from examples/example.Sim"
cmp -s <(zcat "$root/usr/share/doc/halvorne/README.md.gz") "$source/README.md" ||
    fail "the installed README differs from README.md"

# The texts that name installed files name the package's: the manual pages (as man shows them),
# the desktop entry, the metainfo and the completion.
# (Each under the prefix.)
texts=(share/man/man1/halvorne.1.gz share/man/man1/halvorne-batch.1.gz
       share/applications/halvorne.desktop share/metainfo/org.halvorne.simulation.metainfo.xml
       share/bash-completion/completions/halvorne-batch)
echo "paths the installed texts name:"
bash "$here/own_paths.sh" "$root" "${texts[@]/#/$root/usr/}" || fail "an installed text names a file the package lacks"
# Read whole first: grep -q leaving early would end the listing with SIGPIPE, a failure under pipefail.
named=$(bash "$here/own_paths.sh" "$root" "$root/usr/share/man/man1/halvorne-batch.1.gz")
for example in example.Sim latin-hypercube.csv; do
    grep -qx "  /usr/share/halvorne/examples/$example (halvorne-batch.1.gz)" <<< "$named" ||
        fail "the manual page of halvorne-batch does not name the installed $example"
done
grep -qE '^Exec=/usr/bin/halvorne( |$)' "$root/usr/share/applications/halvorne.desktop" ||
    fail "the desktop entry does not start /usr/bin/halvorne"
# The check itself: the configured prefix's example, which the package does not hold.
echo "see /usr/local/share/halvorne/examples/example.Sim." > "$work/wrong-prefix.txt"
if bash "$here/own_paths.sh" "$root" "$work/wrong-prefix.txt" > /dev/null; then
    fail "own_paths.sh takes a path the package does not hold"
fi

# The installed files pass their validators.
desktop-file-validate "$root/usr/share/applications/halvorne.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --no-color "$root"/usr/share/metainfo/*.metainfo.xml > "$work/as.log" 2>&1 ||
    { cat "$work/as.log"; fail "appstreamcli validate"; }
grep -q "<release version=\"$version\"" "$root"/usr/share/metainfo/*.metainfo.xml ||
    fail "the metainfo has no release $version"
for page in "$root"/usr/share/man/man1/*.1.gz; do
    man_errors=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings=all -E UTF-8 -P cat -l "$page" 2>&1 > /dev/null) || true
    [[ -z $man_errors ]] || fail "$page: $man_errors"
done

# The installed MIME type: the databases built from the installed tree, as the package's triggers
# build them, know *.Sim files and open them with the program.
mime_log=$(XDG_DATA_DIRS=$root/usr/share update-mime-database "$root/usr/share/mime" 2>&1) || true
[[ -z $mime_log ]] || fail "update-mime-database: $mime_log"
grep -q ':application/x-halvorne-scenario:\*\.sim$' "$root/usr/share/mime/globs2" ||
    fail "the installed MIME database has no *.sim glob"
update-desktop-database "$root/usr/share/applications" || fail "update-desktop-database"
grep -qx 'application/x-halvorne-scenario=halvorne.desktop;' "$root/usr/share/applications/mimeinfo.cache" ||
    fail "the installed desktop entry does not open scenario files"

# The installed batch runner runs from the unpacked root and gives the build's bytes.
batch=$root/usr/bin/halvorne-batch
[[ $("$batch" --version) == "halvorne-batch $version" ]] || fail "halvorne-batch --version: $("$batch" --version)"
! ldd "$batch" | grep -E 'lib(cups|gnutls|krb5|avahi-client)\.so' || fail "the installed halvorne-batch loads printing libraries"
echo "halvorne-batch loads $(ldd "$batch" | wc -l) libraries, halvorne $(ldd "$root/usr/bin/halvorne" | wc -l)"
args=(--seed 7 --replications 3 --threads 2 --format csv example.Sim)
installed_out=$(cd "$root/usr/share/halvorne/examples" && "$batch" "${args[@]}") || fail "the installed halvorne-batch failed"
built_out=$(cd "$source/examples" && "$build/src/batch/halvorne-batch" "${args[@]}")
[[ -n $installed_out && $installed_out == "$built_out" ]] || fail "the installed halvorne-batch gives other figures"

# The module, imported from the unpacked package by the interpreter it is built for, is this
# version and gives the installed halvorne-batch's days.
if [[ -n $python ]]; then
    pydeb=$work/out/python3-halvorne_${version}_amd64.deb
    pydepends=$(dpkg-deb --field "$pydeb" Depends)
    for dep in python3 python3-numpy libc6 libstdc++6; do
        [[ ", $pydepends," == *", $dep "* || ", $pydepends," == *", $dep,"* ]] || fail "python3-halvorne's Depends lacks $dep"
    done
    [[ $(dpkg-deb --field "$pydeb" Section) == python ]] || fail "python3-halvorne is not in the section python"
    pyroot=$work/pyroot
    dpkg-deb -x "$pydeb" "$pyroot"
    module=$(cd "$pyroot" && find . -type f -name 'halvorne.*.so')
    pyfiles=$(cd "$pyroot" && find . -type f -o -type l | LC_ALL=C sort)
    expected_py="./usr/lib/python3/dist-packages/$(basename "$module")
./usr/share/doc/python3-halvorne/changelog.gz
./usr/share/doc/python3-halvorne/copyright"
    [[ $pyfiles == "$expected_py" && $module == ./usr/lib/python3/dist-packages/halvorne.cpython-* ]] ||
        fail "python3-halvorne's files differ from the list:
$(diff <(echo "$expected_py") <(echo "$pyfiles") || true)"
    (cd "$root/usr/share/halvorne/examples" && "$batch" --seed 7 --replications 3 --days "$work/days.csv" example.Sim > /dev/null)
    # Run outside the sources, so that nothing else named halvorne can be found.
    if ! (cd "$work" && PYTHONPATH=$pyroot/usr/lib/python3/dist-packages "$python" - "$pyroot" "$version" \
            "$root/usr/share/halvorne/examples/example.Sim" "$work/days.csv" <<'EOF'
import csv, math, sys
import halvorne
root, version, example, days = sys.argv[1:]
assert halvorne.__file__.startswith(root), halvorne.__file__
assert halvorne.__version__ == version, halvorne.__version__
table = halvorne.run_days(halvorne.Scenario.load(example), 3, 7, threads=2)
rows = list(csv.DictReader(open(days)))
for i, row in enumerate(rows):
    for name, text in row.items():
        value = table[name][i]
        assert (math.isnan(value) if text == "" else float(text) == value), (i, name, text, value)
print(f"the packaged module: halvorne {halvorne.__version__}, {len(rows)} days as halvorne-batch's")
EOF
    ); then
        fail "the packaged Python module cannot be imported or gives other days"
    fi
fi

# lintian: nothing of error severity and, down to its information level, no hardening tag
# (PIE, -z relro, -z now, _FORTIFY_SOURCE, the stack protector); the rest is shown.
for d in "${debs[@]}"; do
    lintian --fail-on error --display-info --tag-display-limit 0 "$d" > "$work/lintian.log" 2>&1 || {
        cat "$work/lintian.log"
        fail "lintian reports errors in $(basename "$d")"
    }
    echo "lintian, $(basename "$d"): $(grep -c '^[EWIP]:' "$work/lintian.log" || true) tags"
    cat "$work/lintian.log"
    ! grep -E '^[EWIP]: [^ ]+ hardening-' "$work/lintian.log" || fail "lintian finds hardening missing in $(basename "$d")"
done

# cmake --install under another prefix: the same files, and the texts name that prefix's.
prefix=/opt/halvorne-test
DESTDIR=$work/dest cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 || {
    cat "$work/install.log"
    fail "cmake --install --prefix $prefix failed"
}
installed=$(cd "$work/dest$prefix" && find . -type f -o -type l | LC_ALL=C sort)
packaged=$(sed 's|^\./usr/|./|' <<< "$expected")
if [[ -n $python ]]; then
    # Outside /usr and /usr/local the module goes where the interpreter's prefix scheme puts one.
    site=./$("$python" -c 'import sysconfig; print(sysconfig.get_path("platlib", "posix_prefix", {"platbase": "."}))')
    packaged=$( (echo "$packaged"; sed -e "s|^\./usr/lib/python3/dist-packages/|$site/|" -e 's|^\./usr/|./|' <<< "$expected_py") |
        LC_ALL=C sort)
    (cd "$work" && PYTHONPATH=$work/dest$prefix/${site#./} "$python" -c "import halvorne; assert halvorne.__file__.startswith('$work/dest$prefix/')") ||
        fail "the module installed under $prefix cannot be imported from there"
fi
[[ $installed == "$packaged" ]] || fail "cmake --install gives other files than the package:
$(diff <(echo "$packaged") <(echo "$installed") || true)"
echo "paths the texts installed under $prefix name:"
bash "$here/own_paths.sh" "$work/dest" "${texts[@]/#/$work/dest$prefix/}" ||
    fail "a text installed under $prefix names a file it lacks"
grep -qE "^Exec=$prefix/bin/halvorne( |\$)" "$work/dest$prefix/share/applications/halvorne.desktop" ||
    fail "the desktop entry installed under $prefix does not start $prefix/bin/halvorne"

if ((failed)); then exit 1; fi
echo "package: ok"
