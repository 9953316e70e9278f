#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that are not installed yet.
#   scripts/install-deps.sh run     what building and starting the window needs
#   scripts/install-deps.sh package what building the Debian package needs
#   scripts/install-deps.sh test    what building and running every test needs
#   scripts/install-deps.sh bench   and what the benchmarks in bench/ need
set -euo pipefail

build=(g++ cmake ninja-build pkg-config libcurl4-openssl-dev libpcre2-dev libcli11-dev
       nlohmann-json3-dev qt6-base-dev qt6-qpa-plugins qtkeychain-qt6-dev help2man libsqlite3-dev
       libsecret-1-dev libssl-dev)
run=(fonts-wqy-microhei libqt6svg6)
# The validators of the installed desktop files, and what CPack needs to build a
# .deb and compute its dependencies (dpkg-shlibdeps, file).
package=(desktop-file-utils appstream dpkg-dev file)
# clang and its runtimes (libFuzzer among them) build the fuzz targets; aria2c
# downloads a course in the command line's end-to-end test; Boost.Regex is the
# reference the lesson search is compared with; a headless Chromium writes the
# real cookie stores that the cookie reading is checked against, one with its
# key in a GNOME Keyring on a session bus of the test's own (dbus-daemon); the
# test run also builds the benchmarks (without running them), so that they
# keep up with the code.
test=(libgtest-dev libgmock-dev libboost-regex-dev xvfb xauth openssl curl clang libclang-rt-dev aria2
      libbenchmark-dev chromium dbus-daemon gnome-keyring)
bench=(time)

case "${1:-test}" in
  run) wanted=("${build[@]}" "${run[@]}") ;;
  package) wanted=("${build[@]}" "${run[@]}" "${package[@]}") ;;
  test) wanted=("${build[@]}" "${run[@]}" "${package[@]}" "${test[@]}") ;;
  bench) wanted=("${build[@]}" "${run[@]}" "${package[@]}" "${test[@]}" "${bench[@]}") ;;
  *) echo "usage: $0 run|package|test|bench" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
