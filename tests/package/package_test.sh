#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package of a Release build with cpack, checks its control fields and its
# files, runs lintian on it, unpacks it in a temporary root and runs the installed programs.
set -euo pipefail
build=$1 source=$2 version=$3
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
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "FAIL: expected one .deb, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb --field "$deb" Package Version Architecture Installed-Size Depends Suggests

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
./usr/share/doc/halvorne/changelog.gz
./usr/share/doc/halvorne/copyright
./usr/share/halvorne/examples/example.Sim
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

# lintian: nothing of error severity; the rest is shown.
lintian --fail-on error --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 || {
    cat "$work/lintian.log"
    fail "lintian reports errors"
}
echo "lintian: $(grep -c '^[EWIP]:' "$work/lintian.log" || true) tags"
cat "$work/lintian.log"

if ((failed)); then exit 1; fi
echo "package: ok"
