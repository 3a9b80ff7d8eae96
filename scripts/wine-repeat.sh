#!/usr/bin/env bash
# Runs one Windows program of a build many times under Wine and counts how the runs ended, to
# find a rare failure (docs/reliability.md). A fault in the program or its DLLs is a Windows
# exception, which Wine reports ("Unhandled page fault ...") and answers with the exception
# code's low byte (5 for an access violation); an exit status of 128 + N is signal N of the
# Wine process itself, outside any Windows exception handling.
#
#   scripts/wine-repeat.sh [--count N] [--jobs J] [--keep DIR] PRESET PROGRAM [ARGS ...]
#
# PRESET names the build (build/PRESET/bin/PROGRAM) and the prefix: *-wow64 and win64* run in
# the 64-bit prefix, the other Windows presets in the 32-bit one (win32-wow64 runs the win32
# build). N runs (default 300), J at a time (default 4), each in a folder of its own under DIR
# (default a temporary one), where a failed run keeps its output. The calibration component
# answers 3,000,000,000 counts per second, as the test presets set it. Prints one line per exit
# status seen and exits non-zero when any run failed.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
usage() { sed -n '2,16s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }

count=300
jobs=4
keep=""
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --count|--jobs|--keep)
      [ $# -ge 2 ] || { usage >&2; exit 2; }
      case $1 in --count) count=$2 ;; --jobs) jobs=$2 ;; --keep) keep=$2 ;; esac
      shift 2 ;;
    -*) echo "wine-repeat.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -ge 2 ] || { usage >&2; exit 2; }
preset=$1 program=$2
shift 2
case $preset in
  *-wow64) build=${preset%-wow64}; export ZORAKU_WINE_ARCH=win64 ;;
  win64*) build=$preset; export ZORAKU_WINE_ARCH=win64 ;;
  win32*) build=$preset; export ZORAKU_WINE_ARCH=win32 ;;
  *) echo "wine-repeat.sh: '$preset' is no Windows preset" >&2; exit 2 ;;
esac
path=$root/build/$build/bin/$program
[ -f "$path" ] || { echo "wine-repeat.sh: no $path (build the preset first)" >&2; exit 1; }
[[ $count =~ ^[1-9][0-9]*$ && $jobs =~ ^[1-9][0-9]*$ ]] || { usage >&2; exit 2; }
if [ -z "$keep" ]; then
  keep=$(mktemp -d "${TMPDIR:-/tmp}/zoraku-wine-repeat.XXXXXX") || exit 1
fi
mkdir -p "$keep" || exit 1
export ZORAKK_TSC_FREQUENCY=3000000000 ZORAKK_TIMEBASE_FREQUENCY=3000000000

source "$root/scripts/wine-server.sh"
trap zoraku_wineserver_stop EXIT
zoraku_wineserver_start || exit 1

# One run: its exit status on standard output; a failed run keeps its folder and output.
one_run() {
  local dir=$1/run-$2
  shift 2
  mkdir -p "$dir" && cd "$dir" || return
  "$@" >output.txt 2>&1
  local status=$?
  echo "$status"
  if [ "$status" -eq 0 ]; then
    cd .. && rm -rf "$dir"
  fi
}
export -f one_run
# Every crash counts here: no second start (scripts/wine-run.sh).
export ZORAKU_WINE_RETRY=0
seq 1 "$count" | xargs -P "$jobs" -I{} bash -c 'one_run "$@"' _ "$keep" {} \
    "$root/scripts/wine-run.sh" "$path" "$@" > "$keep/statuses.txt"
failed=0
echo "$count runs of $program ($build, $ZORAKU_WINE_ARCH prefix):"
while read -r runs status; do
  case $status in
    0) what="passed" ;;
    *) failed=1
       if [ "$status" -gt 128 ]; then what="signal $((status - 128)) of the Wine process"
       else what="failed"; fi ;;
  esac
  printf '  %6d  exit status %-3s %s\n' "$runs" "$status" "$what"
done < <(sort -n "$keep/statuses.txt" | uniq -c)
[ "$failed" -eq 0 ] || echo "the failed runs' output: $keep/run-*/output.txt"
exit $failed
