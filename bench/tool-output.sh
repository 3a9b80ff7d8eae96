#!/usr/bin/env bash
# The zoraku tool's output to a device against the same output to a pipe: `zoraku ls` of a
# directory of ENTRIES files, whole process timed by farm-bench, the two runs paired.
#
#   bench/tool-output.sh [PRESET] [ENTRIES] [RUNS]
#
# PRESET: posix (default) or win32 (under Wine, the prefix of scripts/wine-env.sh; keep a
# wineserver running, see scripts/wine-server.sh). ENTRIES defaults to 5000, RUNS to 10.
# Rows, each the median wall time of the whole process:
#   ls_ENTRIES_to_null/ours       standard output is the null device (/dev/null; under Wine
#                                 a character device, as NUL is)
#   ls_ENTRIES_to_pipe/BASELINE   standard output is a pipe that farm-bench reads
#   and on win32 the same through cmd's own redirection to NUL:
#   ls_ENTRIES_cmd_to_nul/ours    cmd /c "zoraku.exe ls DIR > NUL"
#   ls_ENTRIES_cmd_to_pipe/BASELINE  cmd /c "zoraku.exe ls DIR"
# then the paired ratio ours/BASELINE (median of the pairs). The tool buffers its output
# whatever the device, so the ratio stays near 1; it must stay within 1.2.
# ZORAKU_TOOL picks another zoraku program of the same preset (an older build, for comparison).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${1:-posix}
entries=${2:-5000}
runs=${3:-10}
case $preset in
  -h|--help) sed -n '2,21s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
  posix|win32) ;;
  *) echo "tool-output.sh: unknown preset '$preset'" >&2; exit 2 ;;
esac
command -v farm-bench >/dev/null || { echo "tool-output.sh: farm-bench not found" >&2; exit 1; }

dir=$(mktemp -d /tmp/zoraku-tool-output.XXXXXX)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/tree"
for ((i = 0; i < entries; ++i)); do : > "$dir/tree/entry-$i.dat"; done

if [ "$preset" = win32 ]; then
  program=${ZORAKU_TOOL:-$root/build/win32/bin/zoraku.exe}
  run=("$root/scripts/wine-run.sh" "$program")
  listed="Z:$dir/tree"
else
  program=${ZORAKU_TOOL:-$root/build/posix/bin/zoraku}
  run=("$program")
  listed="$dir/tree"
fi
[ -x "$program" ] || { echo "tool-output.sh: $program not built" >&2; exit 1; }

# One paired farm-bench call: prints "A-median B-median ratio-median" of the wall times.
paired() {
  local a=$1 b=$2 report
  report=$(farm-bench -n "$runs" --timeout 600 --vs "$b" -- sh -c "$a" 2>&1) || {
    echo "$report" >&2
    return 1
  }
  awk '$1 == "A" && $2 == "wall" { a = $5 } $1 == "B" && $2 == "wall" { b = $5 }
       $1 == "A/B" && $2 == "wall" { r = $4 } END { print a, b, r }' <<<"$report"
}

row() { printf '%-34s %10s\n' "$1" "$2"; }
quoted=$(printf '%q ' "${run[@]}")
echo "zoraku ls of $entries entries ($preset), whole process, median wall s of $runs runs"
row "CASE" "wall s"
read -r ours base ratio < <(paired "exec $quoted ls $listed >/dev/null" "sh -c 'exec $quoted ls $listed'")
row "ls_${entries}_to_null/ours" "$ours"
row "ls_${entries}_to_pipe/BASELINE" "$base"
row "ratio ours/BASELINE (paired)" "$ratio"
if [ "$preset" = win32 ]; then
  winprogram="Z:$program"
  read -r ours base ratio < <(paired \
    "exec $root/scripts/wine-run.sh cmd /c '$winprogram ls $listed > NUL'" \
    "$root/scripts/wine-run.sh cmd /c '$winprogram ls $listed'")
  row "ls_${entries}_cmd_to_nul/ours" "$ours"
  row "ls_${entries}_cmd_to_pipe/BASELINE" "$base"
  row "ratio ours/BASELINE (paired)" "$ratio"
fi
