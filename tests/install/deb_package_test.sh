#!/usr/bin/env bash
# Builds the Debian package from the build tree, reads its control data and
# contents, unpacks it into a throw-away root and runs what it installed.
#   deb_package_test.sh CPACK BUILD_DIR VERSION WINDOW MANPAGES
# Exits 77 (skipped) when the packaging tools are not installed.
set -uo pipefail
cpack=$1 build=$2 version=$3 window=$4 manpages=$5
source "$(dirname "$0")/layout.sh"

tools=(dpkg dpkg-deb dpkg-shlibdeps file gzip readelf)
[ "$window" = yes ] && tools+=(desktop-file-validate appstreamcli)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/install-deps.sh package)"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! said=$("$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" 2>&1); then
  echo "FAIL: cpack: $said" >&2
  exit 1
fi
architecture=$(dpkg --print-architecture)
deb="$work/out/tavrin-links_${version}_${architecture}.deb"
if [ ! -f "$deb" ]; then
  echo "FAIL: no $deb; cpack made: $(ls "$work/out")" >&2
  exit 1
fi

info=$(dpkg-deb --info "$deb")
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tavrin-links ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$architecture" ] || fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
# Computed from the programs' libraries, so libc6 and libcurl carry versions.
wanted=('libc6 (>= ' 'libcurl4 (>= ')
[ "$window" = yes ] && wanted+=('libqt6widgets6 (>= ' 'libqt6keychain1 (>= ' fonts-wqy-microhei qt6-qpa-plugins
                                 libqt6svg6)
for dependency in "${wanted[@]}"; do
  [[ "$depends" == *"$dependency"* ]] || fail "Depends lacks '$dependency': $depends"
done
description=$(field Description)
[[ "$description" == *"download addresses"* ]] || fail "the description has no English text: $description"
[[ "$description" == *"下载地址"* ]] || fail "the description has no Chinese text: $description"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"

# Every file of the package is owned by root, programs are 0755 and data 0644.
contents=$(dpkg-deb --contents "$deb")
while read -r mode owner _ _ _ path _; do
  [ "$owner" = root/root ] || fail "$path is owned by $owner"
  case "$path" in
    */) [ "$mode" = drwxr-xr-x ] || fail "$path has mode $mode" ;;
    ./usr/bin/*) [ "$mode" = -rwxr-xr-x ] || fail "$path has mode $mode" ;;
    *) [ "$mode" = -rw-r--r-- ] || fail "$path has mode $mode" ;;
  esac
done <<<"$contents"
listed=$(awk '$1 !~ /^d/ {print $6}' <<<"$contents" | sed 's|^\./usr/||' | LC_ALL=C sort)
if [ "$listed" != "$(expected_files "$window" "$manpages")" ]; then
  fail "the package's files differ from the expected ones (< expected, > packaged):"
  diff <(expected_files "$window" "$manpages") <(echo "$listed") >&2
fi

dpkg -x "$deb" "$work/root"
check_installed_tree "$work/root" /usr "$version" "$window" "$manpages"
status=$?
if [ $status -ne 0 ] || [ $failures -gt 0 ]; then
  echo "$info" >&2
  exit 1
fi
