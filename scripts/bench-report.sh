#!/usr/bin/env bash
# Runs every benchmark program of one preset (through bench-all.sh) and prints one table of
# our rows against their baselines, as ratios of the time per iteration.
#
#   scripts/bench-report.sh [--min-time SECONDS] [--keep DIR] [PRESET]
#
# PRESET: posix (default), posix-m32, win32 or win64 (under Wine, win64 in the 64-bit prefix).
# SECONDS goes to bench-all.sh (its default 0.05). --keep DIR keeps the programs' raw output
# there. The table is Markdown, headed by the machine it ran on (processors, CPU model, date);
# docs/benchmarks.md holds the latest.
# Rows pair by the naming convention of bench/README.md: "CASE/ours" beside "CASE/BASELINE".
# Natively the programs report JSON (--benchmark_format=json); the Windows harness prints only
# its console table, which is read instead.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
usage() { sed -n '2,13s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }

preset=posix
min_time=()
keep=""
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --min-time) [ $# -ge 2 ] || { usage >&2; exit 2; }; min_time=(--min-time "$2"); shift ;;
    --keep) [ $# -ge 2 ] || { usage >&2; exit 2; }; keep=$2; shift ;;
    posix|posix-m32|win32|win64) preset=$1 ;;
    *) echo "bench-report.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zoraku-bench-report.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

format=()
case $preset in win32|win64) ;; *) format=(-- --benchmark_format=json) ;; esac
echo "bench-report: running the benchmarks of $preset ..." >&2
"$root/scripts/bench-all.sh" "${min_time[@]}" "$preset" "${format[@]}" > "$work/raw.txt"
status=$?
[ -z "$keep" ] || { mkdir -p "$keep" && cp "$work/raw.txt" "$keep/$preset.txt"; }

# One file per program: bench-all.sh heads each program's output with "=== NAME (PRESET) ===";
# what comes before the first head is the build's output.
awk -v dir="$work" '
  /^=== [^ ]+ \([^ ]+\) ===$/ { n++; file = sprintf("%s/section-%03d-%s", dir, n, $2); next }
  file != "" { sub(/\r$/, ""); print > file }
' "$work/raw.txt"

# Rows: program, benchmark name, real time per iteration in nanoseconds.
: > "$work/rows.tsv"
for section in "$work"/section-*; do
  [ -e "$section" ] || continue
  program=${section##*/section-???-}
  program=${program%.exe}
  if grep -q '^{' "$section"; then
    cmake -DINPUT="$section" -DPROGRAM="$program" -DOUTPUT="$work/rows.tsv" \
          -P "$root/scripts/bench-rows.cmake" || status=1
  else
    # The console table: NAME TIME UNIT CPU UNIT ITERATIONS ...
    awk -v program="$program" '
      BEGIN { scale["ns"] = 1; scale["us"] = 1e3; scale["ms"] = 1e6; scale["s"] = 1e9 }
      NF >= 6 && ($3 in scale) && ($5 in scale) && $2 ~ /^[0-9.]+$/ {
        printf "%s\t%s\t%.6g\n", program, $1, $2 * scale[$3]
      }' "$section" >> "$work/rows.tsv"
  fi
done

cpu=$(sed -n 's/^model name[[:space:]]*:[[:space:]]*//p' /proc/cpuinfo 2>/dev/null | head -n 1)
compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' \
           "$root/build/$preset"/CMakeFiles/*/CMakeCXXCompiler.cmake 2>/dev/null | head -n 1)
[ -z "$compiler" ] || compiler=$("$compiler" --version 2>/dev/null | head -n 1)

echo "Preset \`$preset\`; $(nproc) processors, ${cpu:-unknown CPU}; $(date -u '+%Y-%m-%d %H:%M UTC')"
[ -z "$compiler" ] || echo "Compiler: $compiler"
echo "The last column is our time per iteration over the baseline's: below 1, ours is faster."
case $preset in win32|win64) echo "Run under $(wine --version 2>/dev/null || echo Wine) with the compatible harness (wall-clock time)." ;; esac
echo

# A name is CASE/CONTENDER, then the arguments Google Benchmark appends (numbers) and its run
# options (with ':', such as iterations:3). Our rows' contender is "ours" or "ours_VARIANT".
# Each of them is put beside every other contender of its case with the same arguments, or
# with none.
awk -F '\t' '
  function split_name(text, parts,   n, i, a, c, k) {
    n = split(text, parts, "/")
    a = ""
    while (n > 2 && (parts[n] ~ /^[0-9]+$/ || parts[n] ~ /:/)) {
      if (parts[n] !~ /:/) a = (a == "" ? parts[n] : parts[n] "/" a)
      n--
    }
    c = parts[n]
    k = parts[1]
    for (i = 2; i < n; i++) k = k "/" parts[i]
    return k "\t" c "\t" a
  }
  function show(v) {
    if (v >= 1e9) return sprintf("%.3g s", v / 1e9)
    if (v >= 1e6) return sprintf("%.3g ms", v / 1e6)
    if (v >= 1e3) return sprintf("%.3g us", v / 1e3)
    return sprintf("%.3g ns", v)
  }
  {
    split(split_name($2, p), f, "\t")
    row++
    name[row] = $2; program[row] = $1; kase[row] = f[1]; contender[row] = f[2]; args[row] = f[3]
    n = split($3, t, "*")  # JSON rows: time*scale
    ns[row] = n == 2 ? t[1] * t[2] : t[1] + 0
  }
  END {
    print "| program | case | ours | baseline | ours per iteration | baseline per iteration | ours / baseline |"
    print "|---|---|---|---|---:|---:|---:|"
    for (i = 1; i <= row; i++) {
      if (contender[i] != "ours" && contender[i] !~ /^ours_/) continue
      paired = 0
      for (j = 1; j <= row; j++) {
        if (program[j] != program[i] || kase[j] != kase[i]) continue
        if (contender[j] == "ours" || contender[j] ~ /^ours_/) continue
        if (args[j] != args[i] && args[j] != "") continue
        label = kase[i] (args[i] == "" ? "" : "/" args[i])
        printf "| %s | %s | %s | %s | %s | %s | %.2f |\n", program[i], label, contender[i],
               contender[j] (args[j] == "" ? "" : "/" args[j]), show(ns[i]), show(ns[j]),
               (ns[j] > 0 ? ns[i] / ns[j] : 0)
        paired = 1
      }
      if (!paired) printf "bench-report: no baseline beside %s: %s\n", program[i], name[i] > "/dev/stderr"
    }
  }' "$work/rows.tsv"

[ -s "$work/rows.tsv" ] || { echo "bench-report.sh: no benchmark rows were read" >&2; status=1; }
exit $status
