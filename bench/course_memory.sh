#!/usr/bin/env bash
# The peak memory (maximum resident set, GNU time) of tavrin-links-cli on
# large course pages and while results wait for a stalled lesson, against
# the goals of at most 40 MB on each large or unreadable course page and
# 150 MB on a title of 60 MB and on the stalled lesson (bench/page_server's
# /big/ and /held/ routes):
#   - `course` on a 63 MiB course page of 6,500 lessons titled with 10 KB of
#     text each (their lesson pages small), on the same in GBK (63 MiB that
#     decode to 95 MB of text), and on one of 260,000 lessons of the usual
#     size (their lesson pages refused at once, --retries 0);
#   - `course` on a course page of one lesson titled with 60 MB of text, in
#     each format;
#   - `course` on 60 MiB of FF bytes and on 60 MiB of zero bytes;
#   - `course` and `resolve` on 40 lessons: the first never answers (the run
#     gives it --timeout 10), the 39 after it have addresses of 8 MiB;
#   - `lessons` on the six course pages;
#   - the window's 解析(&P) on the 40 lessons (window_memory_bench, when the
#     build has the window), against the goal of at most 300 MB.
#
#   bench/course_memory.sh [BUILD_DIR]
# BUILD_DIR (default build/bench) as for cli_vs_pipelines.sh. RUNS (default 3)
# sets how many runs each case gets; the median peak and time are reported.
# CLI names another tavrin-links-cli to measure against the same server (an
# older build, for a side-by-side run).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
runs=${RUNS:-3}
limit=${TIMEOUT:-600}
. bench/build_cli.sh
window_bench=
if grep -q '^TAVRIN_BUILD_GUI:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake --build "$build" --target window_memory_bench >/dev/null
  window_bench=$build/bench/window_memory_bench
fi
cli=${CLI:-$PWD/$build/src/cli/tavrin-links-cli}
. bench/loopback_site.sh
. bench/peak_runs.sh

echo "$cli"
echo "peak: maximum resident set (median of $runs runs)"
row "" "peak MB" "wall s" "status" "what it printed"

records_summary() {
  local addresses
  addresses=$(awk -F'\t' '$4 != ""' "$work/out" | wc -l)
  echo "$(wc -l <"$work/out") records, $addresses with an address; $(tail -n1 "$work/err" | cut -c1-70)"
}
json_summary() {
  echo "$(wc -l <"$work/out") records of $(wc -c <"$work/out") bytes; $(tail -n1 "$work/err" | cut -c1-60)"
}
aria2_summary() {
  echo "$(grep -c '^  out=' "$work/out" || true) files; $(tail -n1 "$work/err" | cut -c1-60)"
}
lessons_summary() {
  echo "$(wc -l <"$work/out") lessons; $(tail -n1 "$work/err" | cut -c1-80)"
}
resolve_summary() {
  echo "$(wc -l <"$work/out") lines, $(grep -c . "$work/out" || true) addresses; $(grep -m1 '^tavrin-links-cli: line ' "$work/err" |
    sed 's#.*/lesson/held/[a-z]*: ##' | cut -c1-40); $(tail -n1 "$work/err" | cut -c1-50)"
}

{
  echo "$origin/lesson/held/stalled"
  for _ in $(seq 39); do echo "$origin/lesson/held/big"; done
} >"$work/held_urls"

case_env=("http_proxy=$origin")
measure "course, 63 MiB page, 6,500 lessons of 10 KB titles" 40 records_summary /dev/null \
  "$cli" course "$origin/big/course"
measure "course, 63 MiB GBK page, 6,500 lessons of 10 KB titles" 40 records_summary /dev/null \
  "$cli" course "$origin/big/course-gbk"
measure "course, 60 MB title" 150 records_summary /dev/null "$cli" course "$origin/big/title"
measure "course --format json, 60 MB title" 150 json_summary /dev/null \
  "$cli" course --format json "$origin/big/title"
measure "course --format aria2, 60 MB title" 150 aria2_summary /dev/null \
  "$cli" course --format aria2 "$origin/big/title"
measure "course --timeout 10, stalled + 39 of 8 MiB addresses" 150 records_summary /dev/null \
  "$cli" course --timeout 10 "$origin/held/course"
case_env=("http_proxy=$refusing")
measure "course --retries 0, 63 MiB page, 260,000 lessons" 40 records_summary /dev/null \
  "$cli" course --retries 0 "$origin/big/many"
measure "course, 60 MiB of FF bytes" 40 records_summary /dev/null "$cli" course "$origin/big/ff"
measure "course, 60 MiB of zero bytes" 40 records_summary /dev/null "$cli" course "$origin/big/nul"
case_env=("no_proxy=127.0.0.1")
measure "resolve --timeout 10, stalled + 39 of 8 MiB addresses" 150 resolve_summary "$work/held_urls" \
  "$cli" resolve --timeout 10
measure "lessons, 63 MiB page, 6,500 lessons" 40 lessons_summary /dev/null "$cli" lessons "$origin/big/course"
measure "lessons, 63 MiB GBK page, 6,500 lessons" 40 lessons_summary /dev/null "$cli" lessons "$origin/big/course-gbk"
measure "lessons, 63 MiB page, 260,000 lessons" 40 lessons_summary /dev/null "$cli" lessons "$origin/big/many"
measure "lessons, 60 MB title" 150 lessons_summary /dev/null "$cli" lessons "$origin/big/title"
measure "lessons, 60 MiB of FF bytes" 40 lessons_summary /dev/null "$cli" lessons "$origin/big/ff"
measure "lessons, 60 MiB of zero bytes" 40 lessons_summary /dev/null "$cli" lessons "$origin/big/nul"

if [ -n "$window_bench" ]; then
  echo
  echo "the window (window_memory_bench $origin):"
  "$window_bench" "$origin"
fi
