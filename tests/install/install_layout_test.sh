#!/usr/bin/env bash
# Installs the build tree into a temporary DESTDIR and checks what arrived.
#   install_layout_test.sh CMAKE BUILD_DIR VERSION WINDOW MANPAGES
set -uo pipefail
cmake=$1 build=$2 version=$3 window=$4 manpages=$5
source "$(dirname "$0")/layout.sh"

tools=(gzip readelf)
[ "$window" = yes ] && tools+=(desktop-file-validate appstreamcli)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh test)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! said=$(DESTDIR="$work/root" "$cmake" --install "$build" --prefix /usr 2>&1); then
  echo "FAIL: cmake --install: $said" >&2
  exit 1
fi
check_installed_tree "$work/root" /usr "$version" "$window" "$manpages"
