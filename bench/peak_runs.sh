# Sourced by the scripts that measure the command line's peak memory
# (endless_pages.sh, course_memory.sh), after bench/loopback_site.sh: runs a
# case RUNS times under GNU time and prints its median peak and wall time,
# its exit status and a summary of what it printed, against a goal.
# Expects `runs`, `limit` (seconds a run may take) and `work` to be set;
# `case_env` may hold NAME=value settings for the commands (a proxy).
gnu_time=/usr/bin/time
for tool in timeout "$gnu_time"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
case_env=()

# One run of a case: "<peak KiB> <wall s> <exit status>"; its output and
# errors are left in $work/out and $work/err. INPUT is its standard input.
run_once() {
  local input=$1 status=0
  shift
  env "${case_env[@]}" "$gnu_time" -f '%M %e' -o "$work/time" timeout "$limit" "$@" \
    <"$input" >"$work/out" 2>"$work/err" || status=$?
  echo "$(tail -n1 "$work/time") $status"
}

median() { sort -n | sed -n "$(((runs + 1) / 2))p"; }
mb() { awk -v k="$1" 'BEGIN { printf "%.0f", k * 1024 / 1e6 }'; }

row() { printf '%-52s %9s %8s %7s  %s\n' "$@"; }

# measure NAME GOAL_MB CHECK INPUT COMMAND...: GOAL_MB empty for none; CHECK
# is a function that reads $work/out and $work/err of the last run and prints
# a one-line summary.
measure() {
  local name=$1 goal=$2 check=$3 input=$4
  shift 4
  local peaks=() walls=() result status summary
  for _ in $(seq "$runs"); do
    result=$(run_once "$input" "$@")
    peaks+=("$(echo "$result" | cut -d' ' -f1)")
    walls+=("$(echo "$result" | cut -d' ' -f2)")
    status=$(echo "$result" | cut -d' ' -f3)
  done
  summary=$("$check")
  local peak wall
  peak=$(printf '%s\n' "${peaks[@]}" | median)
  wall=$(printf '%s\n' "${walls[@]}" | median)
  row "$name" "$(mb "$peak")" "$wall" "$status" "$summary"
  if [ -n "$goal" ]; then
    local verdict="met"
    [ "$(mb "$peak")" -le "$goal" ] || verdict="MISSED"
    [ "$status" -eq 124 ] && verdict="MISSED (still running after $limit s)"
    echo "    goal $goal MB: $verdict"
  fi
}
