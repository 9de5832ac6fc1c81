#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the project needs, or says how to.
# Run by run.sh and test.sh; `deps.sh test` adds what only the tests need.
set -euo pipefail

# To build and run the program: libqt6svg6 draws its SVG icon; xvfb and xauth give xvfb-run, the
# way to start it on a machine without a display. dpkg-dev gives the Release build its hardening
# flags (dpkg-buildflags) and the package command its dependencies (dpkg-shlibdeps, with file).
# The Python module is built for Debian's python3 with pybind11 and hands back numpy arrays.
# Boost.Math (headers only) gives Student's t quantiles at any level. libxcb1-dev's header names
# the X events a window reads its frame from.
packages=(cmake ninja-build g++ pkg-config
          qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev libcups2-dev libxcb1-dev
          rapidjson-dev nettle-dev libdragonbox-dev libboost-dev
          libqt6svg6 fonts-liberation fonts-dejavu-core xvfb xauth dpkg-dev file
          pybind11-dev python3-dev python3-numpy)
if [[ "${1:-}" == test ]]; then
  packages+=(libgtest-dev libbenchmark-dev xvfb xauth cups cups-client
             clang libclang-rt-14-dev valgrind slurm-wlm munge
             at-spi2-core python3-pyatspi dbus-daemon)
  # The module's tests (pytest; its tables as pandas DataFrames) and the documentation's example;
  # the summaries' statistics recomputed independently (scipy, mpmath).
  packages+=(python3-pytest python3-pandas python3-matplotlib python3-scipy python3-mpmath)
  # The window tests under a real window manager: openbox frames the windows, x11-utils reads
  # their frames (xprop, xwininfo).
  packages+=(openbox x11-utils)
  # clang-tidy; the package test: cpack's dpkg-shlibdeps, lintian, the desktop and AppStream
  # validators, the MIME database and man (which reports mistakes in the manual pages).
  packages+=(clang-tidy-14 lintian desktop-file-utils shared-mime-info appstream man-db)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Another program may hold the package lock: an unattended upgrade at a desktop's start, a second
# install. Both apt-get runs wait for it, up to lock_wait seconds.
lock_wait=600

# apt-get update gives up at once on a held lock of the package lists, whatever the timeout says,
# so it is tried again, saying so, until the lock is free or lock_wait has passed.
update_lists() {
  local start=$SECONDS log
  log=$(mktemp)
  until apt-get update 2> "$log"; do
    if ! grep -q 'Could not get lock' "$log" || ((SECONDS - start >= lock_wait)); then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    echo "Waiting for the package lists' lock, $(grep -m 1 -o 'held by process.*' "$log" || echo 'held by another program')" \
         "($((SECONDS - start)) of $lock_wait s)..."
    sleep 5
  done
  cat "$log" >&2
  rm -f "$log"
}

if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: ${missing[*]}"
    echo "(apt-get waits up to $((lock_wait / 60)) minutes for a package lock another program holds.)"
    export DEBIAN_FRONTEND=noninteractive
    update_lists
    # No -q: apt-get shows what it downloads, with a progress line on a terminal.
    apt-get install -y -o DPkg::Lock::Timeout="$lock_wait" --no-install-recommends "${missing[@]}"
  else
    echo "Missing Debian packages. Install them with:"
    echo "  sudo apt-get install -o DPkg::Lock::Timeout=$lock_wait --no-install-recommends ${missing[*]}"
    exit 1
  fi
fi
