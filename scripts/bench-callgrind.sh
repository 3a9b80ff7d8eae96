#!/usr/bin/env bash
# Counts the instructions per call of the counter readings and the conversions (callgrind),
# one row of timing_bench at a time, and prints them as a table.
#
#   scripts/bench-callgrind.sh [--filter REGEX] [--save FILE] [--compare FILE]
#                              [--program FILE] [PRESET]
#
# PRESET: posix (default) or posix-m32. Each row of ours runs under callgrind with collection
# only inside the library function it measures (the reading, convertFromCycles or
# convertToCycles of the row's form), so the figure is that function's instructions,
# callees included, over its calls. --filter picks rows by name (a grep -E pattern). --save
# keeps the table's figures in FILE; --compare FILE prints them beside this run's, with the
# difference, and exits 1 when any row takes more instructions than there. --program counts
# a timing_bench kept from another build (before a change) instead of building this one's.
# Unlike times, these counts do not depend on what else the machine runs.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
usage() { sed -n '2,15s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }

preset=posix
filter=.
save=
compare=
program=
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --filter|--save|--compare|--program)
      [ $# -ge 2 ] || { usage >&2; exit 2; }
      case $1 in
        --filter) filter=$2 ;; --save) save=$2 ;; --compare) compare=$2 ;; --program) program=$2 ;;
      esac
      shift ;;
    posix|posix-m32) preset=$1 ;;
    *) echo "bench-callgrind.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
if [ -n "$compare" ] && [ ! -f "$compare" ]; then
  echo "bench-callgrind.sh: no figures at $compare" >&2
  exit 2
fi

source "$root/scripts/packages.sh"
zoraku_require_packages "${ZORAKU_PACKAGES_BENCH[@]}" || exit 1

if [ -n "$program" ]; then
  [ -x "$program" ] || { echo "bench-callgrind.sh: no program at $program" >&2; exit 2; }
else
  cd "$root"
  cmake --preset "$preset" >/dev/null || exit 1
  cmake --build --preset "$preset" --target timing_bench >/dev/null || exit 1
  program=$root/build/$preset/bin/timing_bench
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The library function a row measures (callgrind's demangled name; * matches any text).
function_of() {
  case $1 in
    read_counter_ms/*) echo readCPUCounterValue_u64_ms ;;
    read_counter_us/*) echo readCPUCounterValue_u64_us ;;
    read_counter_ns*|read_counter_outside/ours/1/*) echo readCPUCounterValue_u64_ns ;;
    read_counter_outside/ours/2/*) echo readCPUCounterValue_u64_us ;;
    read_counter_outside/ours/3/*) echo readCPUCounterValue_u64_ms ;;
    from_cycles_path_u32/*) echo 'nZORAK100::tCPUCycleCounter::convertFromCycles(unsigned int,*' ;;
    from_cycles_path/*) echo 'nZORAK100::tCPUCycleCounter::convertFromCycles(nTAVIRU100::u64,*' ;;
    to_cycles_u32/*) echo 'nZORAK100::tCPUCycleCounter::convertToCycles(unsigned int,*' ;;
    to_cycles/*) echo 'nZORAK100::tCPUCycleCounter::convertToCycles(nTAVIRU100::u64,*' ;;
  esac
}

measured='read_counter_(ns|us|ms|ns_sweep|outside)|from_cycles_path(_u32)?|to_cycles(_u32)?'
rows=$("$program" --benchmark_list_tests=true | grep -E "^($measured)/ours" | grep -E -- "$filter")
[ -n "$rows" ] || { echo "bench-callgrind.sh: no row matches '$filter'" >&2; exit 2; }

table=$work/table
for row in $rows; do
  name=$(function_of "$row")
  out=$work/callgrind.out
  # Collection starts and ends with the function; the file then holds only its cost and the
  # calls into it. A run long enough for many thousand calls, so that the figure is the mean
  # over the row's whole set of counts.
  if ! valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$name" \
       "$program" --benchmark_filter="^${row}\$" --benchmark_min_time=0.3 >/dev/null 2>&1; then
    echo "bench-callgrind.sh: $row failed under callgrind" >&2
    exit 1
  fi
  # The calls: every "calls=" line after a reference to a function of that name.
  awk -v row="$row" -v pattern="$name" '
    BEGIN {
      gsub(/[.()\[\]+?^$|]/, "\\\\&", pattern); gsub(/\*/, ".*", pattern)
      pattern = "^" pattern "$"
    }
    /^summary:/ { total = $2 }
    /^c?fn=\(/ {
      id = $1; sub(/^c?fn=/, "", id)
      text = $0; sub(/^c?fn=\([0-9]+\) ?/, "", text)
      if (text != "") names[id] = text
      callee = ($1 ~ /^cfn=/) ? id : ""
      next
    }
    /^calls=/ {
      if (callee != "" && names[callee] ~ pattern) { split($1, c, "="); calls += c[2] }
      next
    }
    END {
      if (calls < 10000) {
        print "bench-callgrind.sh: only " calls + 0 " calls of " row > "/dev/stderr"
        exit 1
      }
      printf "%s %.1f\n", row, total / calls
    }' "$out" >> "$table" || exit 1
done

[ -z "$save" ] || cp "$table" "$save"
if [ -z "$compare" ]; then
  printf "| %s: row | instructions per call |\n|---|---|\n" "$preset"
  awk '{ printf "| %s | %s |\n", $1, $2 }' "$table"
  exit 0
fi
printf "| %s: row | before | now | difference |\n|---|---|---|---|\n" "$preset"
awk 'NR == FNR { before[$1] = $2; next }
  {
    if (!($1 in before)) { printf "| %s | - | %s | new |\n", $1, $2; next }
    d = $2 - before[$1]
    if (d > 0.05) worse = 1
    printf "| %s | %s | %s | %+.1f |\n", $1, before[$1], $2, d
  }
  END { exit worse }' "$compare" "$table"
