#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the project needs, or says how to.
# Run by run.sh and test.sh; `deps.sh test` adds what only the tests need.
set -euo pipefail

# To build and run the program: libqt6svg6 draws its SVG icon; xvfb and xauth give xvfb-run, the
# way to start it on a machine without a display.
packages=(cmake ninja-build g++ pkg-config
          qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev libcups2-dev
          rapidjson-dev nettle-dev libdragonbox-dev
          libqt6svg6 fonts-liberation fonts-dejavu-core xvfb xauth)
if [[ "${1:-}" == test ]]; then
  packages+=(libgtest-dev libbenchmark-dev xvfb xauth cups cups-client
             clang libclang-rt-14-dev valgrind slurm-wlm munge
             at-spi2-core python3-pyatspi dbus-daemon)
  # clang-tidy; the package test: cpack's dpkg-shlibdeps, lintian, the desktop and AppStream
  # validators, the MIME database and man (which reports mistakes in the manual pages).
  packages+=(clang-tidy-14 dpkg-dev lintian desktop-file-utils shared-mime-info appstream man-db)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing Debian packages. Install them with:"
    echo "  sudo apt-get install --no-install-recommends ${missing[*]}"
    exit 1
  fi
fi
