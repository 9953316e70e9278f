#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang and runs them.
#   scripts/fuzz.sh TARGET [SECONDS]   one target, 300 seconds unless told
#   scripts/fuzz.sh all [SECONDS]      every target, as many at once as there
#                                      are cores, 60 seconds each unless told
# TARGET is text_primitives, charset, course_page or download_address.
#
# New inputs are kept in build/fuzz/corpus/TARGET; the seeds in
# tests/fuzz/corpus/TARGET are only read. An input that crashes or breaks a
# property is written to build/fuzz/findings/TARGET/ and named on the way out;
# the status is then non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(text_primitives charset course_page download_address)
usage() {
    echo "usage: $0 TARGET|all [SECONDS]   (TARGET: ${targets[*]})" >&2
    exit 2
}
[ $# -ge 1 ] && [ $# -le 2 ] || usage
which=$1
if [ "$which" = all ]; then
    seconds=${2:-60}
    chosen=("${targets[@]}")
else
    seconds=${2:-300}
    [[ " ${targets[*]} " == *" $which "* ]] || usage
    chosen=("$which")
fi
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || usage

build=build/fuzz
echo "=== $build: building the fuzz targets with clang"
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVRIN_WARNINGS_AS_ERRORS=ON -DTAVRIN_BUILD_GUI=OFF -DTAVRIN_BUILD_TESTS=OFF \
    -DTAVRIN_BUILD_MANPAGES=OFF -DTAVRIN_BUILD_FUZZERS=ON >/dev/null
if [ ${#chosen[@]} -eq 1 ]; then
    cmake --build "$build" -j "$(nproc)" --target "fuzz_${chosen[0]}"
else
    cmake --build "$build" -j "$(nproc)" --target tavrin_fuzzers
fi

# Runs one target for the given time; its output goes to its log.
run_target() {
    local target=$1 log=$2
    local corpus=$build/corpus/$target findings=$build/findings/$target
    mkdir -p "$corpus" "$findings"
    # Leaks are checked too; an input slower than the time-out counts as found.
    "$build/tests/fuzz/fuzz_$target" \
        -max_total_time="$seconds" -max_len=4096 -timeout=25 -rss_limit_mb=2048 \
        -dict="tests/fuzz/dictionaries/$target.dict" -artifact_prefix="$findings/" \
        -print_final_stats=1 "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1
}

# One line per target: how fast it ran, or what it found and where.
report() {
    local target=$1 log=$2 status=$3
    local runs rate
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    if [ "$status" -eq 0 ]; then
        echo "fuzz $target: held for ${seconds} s, ${runs:-?} inputs, ${rate:-?} exec/s"
        return
    fi
    echo "fuzz $target: FAILED (status $status) after ${runs:-?} inputs; the end of $log:"
    grep -v '^    #\|^INFO:\|^#[0-9]\|^0x' "$log" | tail -n 25 | sed 's/^/    /'
    local reproducer
    reproducer=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    if [ -n "$reproducer" ]; then
        echo "fuzz $target: reproducer: $reproducer"
        echo "fuzz $target: run it again: $build/tests/fuzz/fuzz_$target $reproducer"
    fi
}

mkdir -p "$build/logs"
failed=0
if [ ${#chosen[@]} -eq 1 ]; then
    target=${chosen[0]}
    log=$build/logs/$target.log
    echo "=== fuzz $target for ${seconds} s (log: $log)"
    status=0
    run_target "$target" "$log" || status=$?
    report "$target" "$log" "$status"
    [ "$status" -eq 0 ] || failed=1
else
    # As many targets at once as there are cores, each on a core of its own;
    # each writes its status to a file, read once all have ended.
    slots=$(nproc)
    for target in "${chosen[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do
            wait -n || true
        done
        echo "=== fuzz $target for ${seconds} s"
        rm -f "$build/logs/$target.status"
        (
            status=0
            run_target "$target" "$build/logs/$target.log" || status=$?
            echo "$status" >"$build/logs/$target.status"
        ) &
    done
    wait
    for target in "${chosen[@]}"; do
        status=$(cat "$build/logs/$target.status" 2>/dev/null || echo 1)
        report "$target" "$build/logs/$target.log" "$status"
        [ "$status" -eq 0 ] || failed=1
    done
fi
exit "$failed"
