#!/usr/bin/env bash
# The window against a course page whose one title is 60 MB: the peak memory
# and the longest time its thread is blocked (window_title_bench), RUNS times
# (3 by default), against the goal of at most 300 MB and a window that never
# stops answering. UNCUT=1 also draws the title whole, as before, in the same
# runs.
#   bench/window_title.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build/bench}
runs=${RUNS:-3}
cmake --build "$build" --target page_server window_title_bench >/dev/null
. bench/loopback_site.sh
echo "load: $(uptime)"
for _ in $(seq "$runs"); do
  "$build/bench/window_title_bench" "$origin" ${UNCUT:+uncut}
done
