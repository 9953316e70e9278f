#!/usr/bin/env bash
# tavrin-links-cli against pages that never end (bench/page_server's /endless/
# routes): the peak memory (maximum resident set, GNU time) and the wall time
# of each command, and what each prints, against the goal of at most 300 MB
# whatever the server sends:
#   - `lessons` on a course page whose lessons never end, and on one of text
#     that never ends;
#   - `resolve --jobs 6` on 6 lesson pages that never end, and `--jobs 16` on 16.
# Each run is also bounded by this script (TIMEOUT seconds, default 300), so a
# command that never ends shows up as such instead of holding the benchmark.
#
#   bench/endless_pages.sh [BUILD_DIR]
# BUILD_DIR (default build/bench) as for cli_vs_pipelines.sh. RUNS (default 3)
# sets how many runs each case gets; the median peak and time are reported.
# CLI names another tavrin-links-cli to measure against the same server (an
# older build, for a side-by-side run).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
runs=${RUNS:-3}
limit=${TIMEOUT:-300}
goal_mb=300
. bench/build_cli.sh
cli=${CLI:-$PWD/$build/src/cli/tavrin-links-cli}
. bench/loopback_site.sh
. bench/peak_runs.sh

lesson_urls() { seq 1 "$1" | sed "s#^#$origin/endless/lesson/#"; }

echo "$cli"
echo "peak: maximum resident set (median of $runs runs); goal: at most $goal_mb MB each"
row "" "peak MB" "wall s" "status" "what it printed"

lessons_summary() {
  echo "$(wc -l <"$work/out") lessons; $(tail -n1 "$work/err" | cut -c1-100)"
}
# Every line gets an address or a reason: one output line and one reason each.
resolve_summary() {
  local lines reasons
  lines=$(wc -l <"$work/out")
  reasons=$(grep -c '^tavrin-links-cli: line ' "$work/err" || true)
  echo "$lines lines out, $reasons with a reason: $(grep -m1 '^tavrin-links-cli: line ' "$work/err" |
    sed 's#.*/endless/lesson/[0-9]*: ##')"
}

lesson_urls 6 >"$work/urls6"
lesson_urls 16 >"$work/urls16"
measure "lessons, endless lessons" "$goal_mb" lessons_summary /dev/null "$cli" lessons "$origin/endless/course"
measure "lessons, endless text" "$goal_mb" lessons_summary /dev/null "$cli" lessons "$origin/endless/text"
measure "resolve --jobs 6, 6 endless lesson pages" "$goal_mb" resolve_summary "$work/urls6" "$cli" resolve --jobs 6
measure "resolve --jobs 16, 16 endless lesson pages" "$goal_mb" resolve_summary "$work/urls16" "$cli" resolve --jobs 16
