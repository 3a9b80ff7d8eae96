#!/usr/bin/env bash
# paditoa beside std::to_chars with the same padding: the paditoa rows of numeric_bench over
# RUNS interleaved runs, min and median of each row, and on the native presets the instructions
# per call counted by valgrind's callgrind (bench/paditoa_count), which do not depend on load.
#
#   bench/paditoa-figures.sh [PRESET] [RUNS]
#
# PRESET: posix (default), posix-m32 or win32 (under Wine, the prefix of scripts/wine-env.sh).
# RUNS defaults to 5. ZORAKU_BEFORE=DIR adds the same rows of an older build: DIR holds its
# numeric_bench (numeric_bench.exe on win32) and, natively, its paditoa_count; its runs
# alternate with this build's. The table is Markdown, headed by the CPU model and the load
# average before and after. ZORAKU_BENCH_MIN_TIME=SECONDS sets each row's minimum time (the
# program's own default otherwise). Needs python3 and, natively, valgrind (scripts/packages.sh).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${1:-posix}
runs=${2:-5}
case $preset in
  posix|posix-m32) exe="" ;;
  win32) exe=".exe" ;;
  -h|--help) sed -n '2,12s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
  *) echo "paditoa-figures.sh: unknown preset '$preset'" >&2; exit 2 ;;
esac
case $runs in ''|*[!0-9]*|0) echo "paditoa-figures.sh: RUNS must be a positive number" >&2; exit 2 ;; esac
bin="$root/build/$preset/bin"
before=${ZORAKU_BEFORE:-}
min_time=()
[ -z "${ZORAKU_BENCH_MIN_TIME:-}" ] || min_time=(--benchmark_min_time="$ZORAKU_BENCH_MIN_TIME")
[ -x "$bin/numeric_bench$exe" ] || { echo "paditoa-figures.sh: build $preset first ($bin/numeric_bench$exe)" >&2; exit 1; }

runner=()
if [ "$preset" = win32 ]; then
  source "$root/scripts/wine-server.sh"
  trap zoraku_wineserver_stop EXIT
  zoraku_wineserver_start || exit 1
  runner=("$root/scripts/wine-run.sh")
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zoraku-paditoa.XXXXXX") || exit 1
trap 'rm -rf "$work"; [ "$preset" != win32 ] || zoraku_wineserver_stop' EXIT

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for ((run = 1; run <= runs; run++)); do
  for build in after before; do
    if [ "$build" = after ]; then dir=$bin; else [ -n "$before" ] || continue; dir=$before; fi
    "${runner[@]}" "$dir/numeric_bench$exe" --benchmark_filter='^paditoa/' "${min_time[@]}" \
        > "$work/$build.$run.txt" 2>/dev/null || { echo "paditoa-figures.sh: $dir/numeric_bench$exe failed" >&2; exit 1; }
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# Instructions per call: (count of CALLS2 calls - count of CALLS1 calls) / (CALLS2 - CALLS1).
cases="r10_w10_long 4294967295 10 10
r10_w10_short 42 10 10
r10_w4_cut 4294967295 4 10
r10_w20_long 4294967295 20 10
r10_w1_short 7 1 10
r16_w8_long 4294967295 8 16
r16_w8_short 42 8 16
r16_w4_cut 0x12345 4 16
r16_w16_long 4294967295 16 16
r2_w32_long 4294967295 32 2
r8_w11_long 4294967295 11 8
r3_w21_long 4294967295 21 3
r7_w12_long 4294967295 12 7
r36_w7_long 4294967295 7 36
r36_w10_short 1000 10 36"
: > "$work/instructions.tsv"
if [ "$preset" != win32 ] && command -v valgrind > /dev/null; then
  count() {  # PROGRAM WHICH VALUE WIDTH RADIX CALLS
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 |
      sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
  }
  while read -r name value width radix; do
    for which in ours to_chars_pad before; do
      program=$bin/paditoa_count; mode=$which
      if [ "$which" = before ]; then
        [ -n "$before" ] && [ -x "$before/paditoa_count" ] || continue
        program=$before/paditoa_count; mode=ours
      fi
      low=$(count "$program" "$mode" "$value" "$width" "$radix" 1000)
      high=$(count "$program" "$mode" "$value" "$width" "$radix" 11000)
      printf '%s\t%s\t%s\n' "$name" "$which" "$(( (high - low + 5000) / 10000 ))" >> "$work/instructions.tsv"
    done
  done <<< "$cases"
fi

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "paditoa, $preset: $(nproc) processors, ${cpu:-unknown CPU}, $(date -u +%Y-%m-%d); $runs interleaved runs"
echo "load average before: $load_before; after: $load_after"
echo
python3 - "$work" "$runs" "$before" <<'PY'
import glob, os, re, statistics, sys
work, runs, before = sys.argv[1], int(sys.argv[2]), sys.argv[3]
units = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
times = {}  # (build, row) -> [ns]
for path in glob.glob(os.path.join(work, "*.txt")):
    build = os.path.basename(path).split(".")[0]
    for line in open(path, errors="replace"):
        m = re.match(r"^(paditoa/\S+)\s+([0-9.]+) (ns|us|ms|s)\s", line)
        if m:
            times.setdefault((build, m.group(1)), []).append(float(m.group(2)) * units[m.group(3)])
ins = {}
for line in open(os.path.join(work, "instructions.tsv")):
    name, which, n = line.split("\t")
    ins[(name, which)] = int(n)
cases = []
for (build, row) in times:
    case = row.split("/")[1]
    if case not in cases:
        cases.append(case)
order = ["r10_w10_long", "r10_w10_short", "r10_w4_cut", "r10_w20_long", "r10_w1_short",
         "r16_w8_long", "r16_w8_short", "r16_w4_cut", "r16_w16_long", "r2_w32_long",
         "r8_w11_long", "r3_w21_long", "r7_w12_long", "r36_w7_long", "r36_w10_short"]
cases.sort(key=lambda c: order.index(c) if c in order else len(order))
def stat(build, case, kind):
    v = times.get((build, "paditoa/%s/%s" % (case, kind)))
    return (min(v), statistics.median(v)) if v else None
def fmt(s):
    return "%.3g / %.3g" % s if s else "-"
head = "| case | ours min / median ns | to_chars_pad | to_chars_pad_call | ours / to_chars_pad | ours / to_chars_pad_call |"
if before:
    head += " before min / median ns | before / to_chars_pad |"
if ins:
    head += " instructions ours | to_chars_pad |" + (" before |" if before else "")
print(head)
print("|" + "---|" * (head.count("|") - 1))
for case in cases:
    ours, inline, call = (stat("after", case, k) for k in ("ours", "to_chars_pad", "to_chars_pad_call"))
    row = "| %s | %s | %s | %s | %.2f | %.2f |" % (case, fmt(ours), fmt(inline), fmt(call),
                                                  ours[1] / inline[1], ours[1] / call[1])
    if before:
        old = stat("before", case, "ours")
        base = stat("before", case, "to_chars_pad")
        row += " %s | %s |" % (fmt(old), "%.2f" % (old[1] / base[1]) if old and base else "-")
    if ins:
        row += " %s | %s |" % (ins.get((case, "ours"), "-"), ins.get((case, "to_chars_pad"), "-"))
        if before:
            row += " %s |" % ins.get((case, "before"), "-")
    print(row)
print()
print("Ratios are of the medians; each run of numeric_bench holds all three rows of a case, so a")
print("row's baseline comes from the same run. Instructions are per call, including the loop.")
PY
