#!/usr/bin/env bash
# Builds the benchmark programs of one preset and runs each of them, one after the other.
#
#   scripts/bench-all.sh [--min-time SECONDS] [PRESET] [-- BENCHMARK-FLAGS ...]
#
# PRESET: posix (default), posix-m32, win32 or win64 (under Wine, win64 in the 64-bit prefix).
# SECONDS is each benchmark's minimum running time (default 0.05, which keeps the whole run
# within a few minutes); flags after -- go to every program, e.g.
# -- --benchmark_filter=string_append. The benchmarks print ours beside the baseline in one
# table per program. Installs nothing: run scripts/test-all.sh once.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
usage() { sed -n '2,11s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }

preset=posix
min_time=0.05
extra=()
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --min-time) [ $# -ge 2 ] || { usage >&2; exit 2; }; min_time=$2; shift ;;
    --) shift; extra=("$@"); break ;;
    posix|posix-m32|win32|win64) preset=$1 ;;
    posix-debug) echo "bench-all.sh: the sanitizer build measures nothing useful; use posix" >&2; exit 2 ;;
    *) echo "bench-all.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

cd "$root"
# Configure (again: a new bench file needs it), then build the benchmarks and what they link.
cmake --preset "$preset" >/dev/null || exit 1
list="build/$preset/bench/programs.txt"
targets="build/$preset/bench/targets.txt"
[ -s "$targets" ] || { echo "bench-all.sh: no benchmark programs listed in $targets" >&2; exit 1; }
mapfile -t target_names < "$targets"
cmake --build --preset "$preset" --target "${target_names[@]}" || exit 1

runner=()
if [ "$preset" = win32 ] || [ "$preset" = win64 ]; then
  [ "$preset" = win32 ] || export ZORAKU_WINE_ARCH=win64
  source "$root/scripts/wine-server.sh"
  trap zoraku_wineserver_stop EXIT
  zoraku_wineserver_start || exit 1
  runner=("$root/scripts/wine-run.sh")
fi

failed=0
while IFS= read -r program; do
  [ -n "$program" ] || continue
  echo "=== $(basename "$program") ($preset) ==="
  "${runner[@]}" "$program" --benchmark_min_time="$min_time" "${extra[@]}" || { echo "bench-all.sh: $program failed" >&2; failed=1; }
done < "$list"
exit $failed
