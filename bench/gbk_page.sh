#!/usr/bin/env bash
# `tavrin-links-cli lessons` on a 50 MB GBK course page that bench/page_server
# serves (/gbk/course, charset=gbk), against `iconv -f GB18030 -t UTF-8` alone
# on the same bytes from a file, and, when BEFORE names one, against another
# build of tavrin-links-cli on the same page. The ways run in turn (A B A B
# ...); the script prints the median wall time, processor time (user +
# system) and peak resident set of each (GNU time), their ratios, and the
# load average before and after. It first checks that every tavrin-links-cli
# lists the page's every lesson, the same way.
#
#   bench/gbk_page.sh [BUILD_DIR]                 RUNS=7 by default
#   BEFORE=path/to/older/tavrin-links-cli bench/gbk_page.sh
# BUILD_DIR (default build/bench) is configured and built as
# bench/cli_vs_pipelines.sh does it. Needs curl, iconv and GNU time
# (scripts/install-deps.sh bench).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
runs=${RUNS:-7}
before=${BEFORE:-}
. bench/build_cli.sh
cli=$PWD/$build/src/cli/tavrin-links-cli
gnu_time=/usr/bin/time
for tool in curl iconv "$gnu_time"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done

. bench/loopback_site.sh

url=$origin/gbk/course
curl -s -o "$work/page.gbk" "$url"
lessons=$(iconv -f GB18030 -t UTF-8 "$work/page.gbk" | grep -o 'class="kc_ls"' | wc -l)
"$cli" lessons "$url" >"$work/lessons"
[ "$(wc -l <"$work/lessons")" -eq "$lessons" ] || {
  echo "tavrin-links-cli listed $(wc -l <"$work/lessons") lessons of $lessons" >&2; exit 1; }
if [ -n "$before" ]; then
  "$before" lessons "$url" | cmp -s - "$work/lessons" || {
    echo "$before lists the page otherwise" >&2; exit 1; }
fi
echo "page: $(stat -c %s "$work/page.gbk") bytes of GBK, $lessons lessons, listed alike by every tavrin-links-cli"

now_cli() { "$cli" lessons "$url"; }
before_cli() { "$before" lessons "$url"; }
iconv_alone() { iconv -f GB18030 -t UTF-8 "$work/page.gbk"; }
export cli before url work
ways=(now_cli iconv_alone)
[ -n "$before" ] && ways=(now_cli before_cli iconv_alone)

echo "load before: $(uptime)"
for _ in $(seq "$runs"); do
  for way in "${ways[@]}"; do
    # One line a run: wall seconds, user seconds, system seconds, peak KiB.
    "$gnu_time" -f '%e %U %S %M' -a -o "$work/$way" bash -c "$(declare -f "$way"); $way" >/dev/null
  done
done
echo "load after: $(uptime)"

median() { sort -n | sed -n "$(((runs + 1) / 2))p"; }
wall_ms() { awk '{ printf "%d\n", $1 * 1000 }' "$work/$1" | median; }
cpu_ms() { awk '{ printf "%d\n", ($2 + $3) * 1000 }' "$work/$1" | median; }
peak_mib() { awk '{ printf "%d\n", $4 / 1024 }' "$work/$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

echo
echo "medians of $runs runs: wall ms, processor ms (user + system), peak MiB"
for way in "${ways[@]}"; do
  printf '  %-12s %6s ms  %6s ms  %4s MiB\n' "$way" "$(wall_ms "$way")" "$(cpu_ms "$way")" "$(peak_mib "$way")"
done
echo "now_cli / iconv_alone: wall $(ratio "$(wall_ms now_cli)" "$(wall_ms iconv_alone)")," \
     "processor $(ratio "$(cpu_ms now_cli)" "$(cpu_ms iconv_alone)")"
if [ -n "$before" ]; then
  echo "now_cli / before_cli: wall $(ratio "$(wall_ms now_cli)" "$(wall_ms before_cli)")," \
       "processor $(ratio "$(cpu_ms now_cli)" "$(cpu_ms before_cli)")"
fi
