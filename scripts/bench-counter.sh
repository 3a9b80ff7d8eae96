#!/usr/bin/env bash
# Runs the counter readings of timing_bench in many processes, one after the other, and
# prints for each row (ours beside rdtsc) the ratio of the best and of the worst process.
#
#   scripts/bench-counter.sh [--runs N] [--cpu N] [PRESET]
#
# PRESET: posix (default), posix-m32 or win32 (under Wine). --runs: processes (default 12).
# --cpu pins every process to one processor (taskset -c). A process's figure for a row is
# the least of its repetitions (five natively; the Windows harness measures once), so that
# what a process chose (its frequency, its placement in memory) shows and a moment's noise
# of a shared machine mostly does not. Builds timing_bench; installs nothing.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
usage() { sed -n '2,11s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }

preset=posix
runs=12
cpu=""
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --runs) [ $# -ge 2 ] || { usage >&2; exit 2; }; runs=$2; shift ;;
    --cpu) [ $# -ge 2 ] || { usage >&2; exit 2; }; cpu=$2; shift ;;
    posix|posix-m32|win32) preset=$1 ;;
    *) echo "bench-counter.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
case $runs in ''|*[!0-9]*|0) echo "bench-counter.sh: --runs wants a positive number" >&2; exit 2 ;; esac

cd "$root"
cmake --preset "$preset" >/dev/null || exit 1
cmake --build --preset "$preset" --target timing_bench >/dev/null || exit 1
program=build/$preset/bin/timing_bench
runner=()
flags=(--benchmark_filter='^read_counter_(ns|us|ms|ns_sweep)/(ours|rdtsc)' --benchmark_min_time=0.02)
if [ "$preset" = win32 ]; then
  source "$root/scripts/wine-server.sh"
  trap zoraku_wineserver_stop EXIT
  zoraku_wineserver_start || exit 1
  runner=("$root/scripts/wine-run.sh")
  program=$program.exe
else
  # Repetitions of all rows interleaved, so that a row and its baseline share the moments.
  flags+=(--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true)
fi
[ -z "$cpu" ] || runner=(taskset -c "$cpu" "${runner[@]}")

for ((run = 1; run <= runs; ++run)); do
  "${runner[@]}" "$program" "${flags[@]}" 2>/dev/null | sed "s/^/$run /" ||
    { echo "bench-counter.sh: run $run failed" >&2; exit 1; }
done | awk -v runs="$runs" -v preset="$preset" '
  # "RUN NAME TIME UNIT ...": keep each process'"'"'s least time per row, in ns.
  $2 ~ /^read_counter_/ && $2 !~ /_(mean|median|stddev|cv)$/ && ($4 == "ns" || $4 == "us") {
    t = $3 * ($4 == "us" ? 1000 : 1)
    key = $1 SUBSEP $2
    if (!(key in best) || t < best[key]) best[key] = t
    if ($2 ~ /\/ours/) rows[$2] = 1
  }
  END {
    printf "| %s: row | ours, best process | ours, worst process | rdtsc there | ratio, best | ratio, worst |\n", preset
    print "|---|---|---|---|---|---|"
    n = 0
    for (row in rows) names[++n] = row
    # Rows in a stable order: the readings, then the sweep by frequency.
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) {
      a = names[i]; b = names[j]; sub(/.*\//, "", a); sub(/.*\//, "", b)
      ka = names[i] ~ /sweep/ ? 1e6 + a : 0; kb = names[j] ~ /sweep/ ? 1e6 + b : 0
      if (ka > kb || (ka == kb && names[i] > names[j])) { t = names[i]; names[i] = names[j]; names[j] = t }
    }
    for (i = 1; i <= n; ++i) {
      ours = names[i]; base = ours; sub(/\/ours/, "/rdtsc", base)
      lo = 1e18; hi = -1
      for (r = 1; r <= runs; ++r) {
        if (!((r SUBSEP ours) in best) || !((r SUBSEP base) in best)) continue
        q = best[r SUBSEP ours] / best[r SUBSEP base]
        if (q < lo) { lo = q; loOurs = best[r SUBSEP ours] }
        if (q > hi) { hi = q; hiOurs = best[r SUBSEP ours]; hiBase = best[r SUBSEP base] }
      }
      if (hi < 0) continue
      printf "| %s | %.1f ns | %.1f ns | %.1f ns | %.2f | %.2f |\n", ours, loOurs, hiOurs, hiBase, lo, hi
    }
  }'
