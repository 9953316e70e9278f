# Checks of an installed tree, sourced by the install and package tests.
#   check_installed_tree ROOT PREFIX VERSION WINDOW MANPAGES
# ROOT is what DESTDIR (or dpkg -x) wrote into, PREFIX the prefix below it
# (/usr), WINDOW and MANPAGES "yes" when the window and the manual pages were
# built. Every check that fails says
# what it found; the function returns non-zero when any failed.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The files an install holds, relative to the prefix, and no others.
expected_files() {
  local window=$1 manpages=$2
  {
    echo bin/tavrin-links-cli
    [ "$manpages" = yes ] && echo share/man/man1/tavrin-links-cli.1.gz
    if [ "$window" = yes ]; then
      echo bin/tavrin-links
      echo share/applications/tavrin-links.desktop
      echo share/icons/hicolor/scalable/apps/tavrin-links.svg
      echo share/metainfo/io.github.tavrin_links.tavrin_links.metainfo.xml
      [ "$manpages" = yes ] && echo share/man/man1/tavrin-links.1.gz
    fi
  } | LC_ALL=C sort
}

# The value of KEY in the [Desktop Entry] group of a desktop file.
desktop_key() {
  sed -n "/^\[Desktop Entry\]/,/^\[/s/^$2=//p" "$1" | head -n 1
}

check_installed_tree() {
  local root=$1 prefix=$2 version=$3 window=$4 manpages=$5
  local top="$root$prefix"

  local found
  found=$(cd "$top" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
  if [ "$found" != "$(expected_files "$window" "$manpages")" ]; then
    fail "the installed files differ from the expected ones (< expected, > installed):"
    diff <(expected_files "$window" "$manpages") <(echo "$found") >&2
  fi
  if [ -n "$(cd "$root" && find . -path "./${prefix#/}" -prune -o -type f -print)" ]; then
    fail "files outside $prefix: $(cd "$root" && find . -path "./${prefix#/}" -prune -o -type f -print)"
  fi

  # No display: the window's --help and --version must work without one.
  local -a no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
  local programs=(tavrin-links-cli)
  [ "$window" = yes ] && programs+=(tavrin-links)
  local program
  for program in "${programs[@]}"; do
    local binary="$top/bin/$program"
    [ -x "$binary" ] || { fail "$binary is not executable"; continue; }
    local said
    said=$("${no_display[@]}" "$binary" --version 2>&1) || fail "$program --version failed: $said"
    [ "$said" = "$program $version" ] || fail "$program --version said '$said', not '$program $version'"
    if readelf -d "$binary" | grep -Eq '\((RPATH|RUNPATH)\)'; then
      fail "$program carries a library search path: $(readelf -d "$binary" | grep -E 'RPATH|RUNPATH')"
    fi

    [ "$manpages" = yes ] || continue
    local page="$top/share/man/man1/$program.1.gz"
    local roff
    if roff=$(gzip -dc "$page" 2>&1); then
      grep -q "^\.TH .*\"$program $version\"" <<<"$roff" || fail "$page is not the page of $program $version"
    else
      fail "$page does not decompress: $roff"
    fi
  done
  # The subcommands' own options are in the page, not only the top-level ones.
  if [ "$manpages" = yes ]; then
    local cli_page
    cli_page=$(gzip -dc "$top/share/man/man1/tavrin-links-cli.1.gz" 2>/dev/null)
    grep -q -- '\\-\\-jobs' <<<"$cli_page" || fail "the page of tavrin-links-cli does not describe resolve --jobs"
  fi

  [ "$window" = yes ] || return $((failures > 0))

  # The window's page names the command line, and its Chinese caption
  # survived the making of the page.
  if [ "$manpages" = yes ]; then
    local window_page
    window_page=$(gzip -dc "$top/share/man/man1/tavrin-links.1.gz" 2>/dev/null)
    grep -q 'tavrin\\-links\\-cli' <<<"$window_page" || fail "the page of tavrin-links does not name tavrin-links-cli"
    grep -q '课程地址解析' <<<"$window_page" || fail "the page of tavrin-links lost the window's caption"
  fi

  # A help that could not be written is not reported as shown.
  if [ -w /dev/full ] && "${no_display[@]}" "$top/bin/tavrin-links" --help >/dev/full 2>&1; then
    fail "tavrin-links --help into a full disk exits with 0"
  fi

  local desktop="$top/share/applications/tavrin-links.desktop"
  local said
  if ! said=$(desktop-file-validate "$desktop" 2>&1); then
    fail "desktop-file-validate: $said"
  elif grep -Eq 'error:|warning:' <<<"$said"; then
    fail "desktop-file-validate: $said"
  fi
  local exec icon
  exec=$(desktop_key "$desktop" Exec)
  [ -x "$top/bin/${exec%% *}" ] || fail "the desktop entry starts '${exec%% *}', which is not in $prefix/bin"
  icon=$(desktop_key "$desktop" Icon)
  [ -f "$top/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
    fail "the desktop entry's icon '$icon' is not in the hicolor theme"

  # validate checks the file; validate-tree also that its desktop entry exists.
  local metainfo="$top/share/metainfo/io.github.tavrin_links.tavrin_links.metainfo.xml"
  said=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $said"
  said=$(appstreamcli validate-tree --no-net "$root" 2>&1) || fail "appstreamcli validate-tree: $said"

  return $((failures > 0))
}
