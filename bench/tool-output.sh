#!/usr/bin/env bash
# The zoraku tool's output to a device against the same output to a pipe: `zoraku ls` of a
# directory of ENTRIES files, the whole process timed, the two cases run in turn.
#
#   bench/tool-output.sh [PRESET] [ENTRIES] [RUNS]
#
# PRESET: posix (default) or win32 (under Wine, the prefix of scripts/wine-env.sh; keep a
# wineserver running, see scripts/wine-server.sh). ENTRIES defaults to 5000, RUNS to 10.
# Rows, each the min and median wall time of the whole process over RUNS runs, after one
# warm-up run of each case that is not counted:
#   ls_ENTRIES_to_null/ours       standard output is the null device (/dev/null; under Wine
#                                 a character device, as NUL is)
#   ls_ENTRIES_to_pipe/BASELINE   standard output is a pipe that this script reads
#   and on win32 the same through cmd's own redirection to NUL:
#   ls_ENTRIES_cmd_to_nul/ours    cmd /c "zoraku.exe ls DIR > NUL"
#   ls_ENTRIES_cmd_to_pipe/BASELINE  cmd /c "zoraku.exe ls DIR"
# then the paired ratio ours/BASELINE: the two cases alternate (ours, BASELINE, ours, ...) and
# the ratio is taken pair by pair, its median printed, so a drift of the machine's speed during
# the run moves both. On posix the instructions of one run of each case follow, counted by
# valgrind's callgrind (repeatable whatever the machine is doing; the counter frequency fixed by
# ZORAKK_TSC_FREQUENCY so the calibration counts alike). The tool buffers its output whatever
# the device, so the ratio stays near 1; it must stay within 1.2.
# ZORAKU_TOOL picks another zoraku program of the same preset (an older build, for comparison).
# Needs python3 (the timer) and, for posix, valgrind: scripts/packages.sh lists both.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${1:-posix}
entries=${2:-5000}
runs=${3:-10}
case $preset in
  -h|--help) sed -n '2,24s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
  posix|win32) ;;
  *) echo "tool-output.sh: unknown preset '$preset'" >&2; exit 2 ;;
esac
source "$root/scripts/packages.sh"
zoraku_require_packages "${ZORAKU_PACKAGES_BENCH[@]}" >&2 || exit 1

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

# paired RUNS NAME_A NAME_B -- A... -- B...: runs A with standard output on the null device and
# B with it on a pipe read to its end, in turn, and prints the two rows and the paired ratio.
paired() {
  python3 - "$@" <<'EOF'
import statistics, subprocess, sys, time

args = sys.argv[1:]
runs, name_a, name_b = int(args[0]), args[1], args[2]
split = args.index("--", 4)
command_a, command_b = args[4:split], args[split + 1:]

def once(command, to_pipe):
    start = time.perf_counter()
    if to_pipe:
        child = subprocess.Popen(command, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        while child.stdout.read(65536):
            pass
        child.wait()
    else:
        child = subprocess.run(command, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if child.returncode != 0:
        sys.exit("tool-output.sh: %s exited with %d" % (" ".join(command), child.returncode))
    return elapsed

once(command_a, False)  # warm-up: caches, the wineserver's first answers
once(command_b, True)
a, b = [], []
for _ in range(runs):
    a.append(once(command_a, False))
    b.append(once(command_b, True))
ratios = [x / y for x, y in zip(a, b)]
row = "%-34s %10.4f %10.4f"
print(row % (name_a, min(a), statistics.median(a)))
print(row % (name_b, min(b), statistics.median(b)))
print("%-34s %21.2f" % ("ratio ours/BASELINE (paired)", statistics.median(ratios)))
EOF
}

echo "zoraku ls of $entries entries ($preset), whole process, wall seconds of $runs runs each"
printf '%-34s %10s %10s\n' "CASE" "min" "median"
paired "$runs" "ls_${entries}_to_null/ours" "ls_${entries}_to_pipe/BASELINE" \
  -- "${run[@]}" ls "$listed" -- "${run[@]}" ls "$listed" || exit 1
if [ "$preset" = win32 ]; then
  winprogram="Z:$program"
  paired "$runs" "ls_${entries}_cmd_to_nul/ours" "ls_${entries}_cmd_to_pipe/BASELINE" \
    -- "$root/scripts/wine-run.sh" cmd /c "$winprogram ls $listed > NUL" \
    -- "$root/scripts/wine-run.sh" cmd /c "$winprogram ls $listed" || exit 1
else
  # Instructions of the tool's own process (callgrind counts user space, not the system's work).
  instructions() {  # OUTPUT-FILE: the total of the events line "summary: N"
    sed -n 's/^summary: \([0-9]*\).*/\1/p' "$1"
  }
  ZORAKK_TSC_FREQUENCY=3000000000 valgrind --tool=callgrind --callgrind-out-file="$dir/null.out" \
    "$program" ls "$listed" >/dev/null 2>"$dir/null.log" || { cat "$dir/null.log" >&2; exit 1; }
  ZORAKK_TSC_FREQUENCY=3000000000 valgrind --tool=callgrind --callgrind-out-file="$dir/pipe.out" \
    "$program" ls "$listed" 2>"$dir/pipe.log" | cat >/dev/null || { cat "$dir/pipe.log" >&2; exit 1; }
  printf '%-34s %21s\n' "CASE" "instructions"
  printf '%-34s %21s\n' "ls_${entries}_to_null/ours" "$(instructions "$dir/null.out")"
  printf '%-34s %21s\n' "ls_${entries}_to_pipe/BASELINE" "$(instructions "$dir/pipe.out")"
fi
