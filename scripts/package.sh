#!/usr/bin/env bash
# Installs what is missing, builds the release and makes the Debian package
# build/package/tavrin-links_<version>_<architecture>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_GUI=ON -DTAVRIN_BUILD_TESTS=OFF >/dev/null
cmake --build build/package
cpack -G DEB --config build/package/CPackConfig.cmake -B build/package >/dev/null

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/package/CPackConfig.cmake)
deb="build/package/tavrin-links_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "cpack made no $deb" >&2; exit 1; }
echo "$deb"
echo "Install it with: sudo apt install ./$deb" >&2
