#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a bounded number of inputs over its seed corpus.
#
#   scripts/fuzz.sh [--no-install] [--fresh] [--scale K] [--time SECONDS] [TARGET ...]
#
# TARGET is a target name (default: all). --scale K runs K times the usual number of inputs;
# --time SECONDS runs each target for that long instead (no input bound). --fresh configures
# the build anew. --no-install skips the package check. Inputs that fail are kept in
# build/fuzz/artifacts; the working corpus, which grows from run to run, in build/fuzz/corpus.
# The exit status is non-zero when any target failed.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZORAKU_FUZZ_BUILD:-$root/build/fuzz}

# target, inputs per run, longest input. The fast ones run a million inputs (a few seconds
# each); the parser and the matcher do more work per input and run fewer.
targets_table=(
  "number_reader_fuzz 1000000 128"
  "strstr_fuzz 1000000 256"
  "xstrrncpy_fuzz 1000000 1100"
  "number_text_round_trip_fuzz 1000000 16"
  "registry_text_fuzz 300000 4096"
  "wildcard_fuzz 500000 256"
)

usage() {
  sed -n '2,11s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

install=1
fresh=()
scale=1
seconds=0
chosen=()
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --no-install) install=0 ;;
    --fresh) fresh=(--fresh) ;;
    --scale) shift; scale=${1:-}; [[ $scale =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: --scale needs a positive whole number" >&2; exit 2; } ;;
    --time) shift; seconds=${1:-}; [[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: --time needs a number of seconds" >&2; exit 2; } ;;
    -*) echo "fuzz.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
    *) chosen+=("$1") ;;
  esac
  shift
done

# A misspelt target would otherwise run nothing and pass.
for name in "${chosen[@]}"; do
  known=0
  for row in "${targets_table[@]}"; do [ "${row%% *}" = "$name" ] && known=1; done
  if [ $known -eq 0 ]; then
    echo "fuzz.sh: unknown target '$name'; the targets are: $(printf '%s ' "${targets_table[@]%% *}")" >&2
    exit 2
  fi
done

source "$root/scripts/packages.sh"
if [ $install -eq 1 ]; then
  zoraku_require_packages "${ZORAKU_PACKAGES_POSIX[@]}" clang-14 libclang-rt-14-dev ||
    { echo "fuzz.sh: FAILED to install the packages it needs" >&2; exit 1; }
fi

mkdir -p "$(dirname "$build")"
cmake -S "$root" -B "$build" -G Ninja "${fresh[@]}" \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZORAKU_SANITIZE=fuzzer-no-link,address,undefined -DZORAKU_FUZZ=ON \
  -DZORAKU_BUILD_BENCHMARKS=OFF -DZORAKU_BUILD_TOOLS=OFF >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log" >&2; echo "fuzz.sh: configuring FAILED" >&2; exit 1; }
cmake --build "$build" --target fuzz_targets || { echo "fuzz.sh: building FAILED" >&2; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/artifacts"

summary=()
failed=0
for row in "${targets_table[@]}"; do
  read -r target runs max_len <<<"$row"
  if [ ${#chosen[@]} -gt 0 ] && [[ " ${chosen[*]} " != *" $target "* ]]; then continue; fi
  seeds="$root/tests/fuzz/corpus/$target"
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  bound=(-runs=$((runs * scale)))
  [ "$seconds" -gt 0 ] && bound=(-max_total_time="$seconds")
  log="$build/$target.log"
  echo "=== $target"
  started=$EPOCHREALTIME
  "$build/bin/$target" "${bound[@]}" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$corpus" "$seeds" >"$log" 2>&1
  status=$?
  elapsed=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  done_line=$(grep -E '^Done [0-9]+ runs' "$log" | tail -1)
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $status -eq 0 ] && [ -n "$done_line" ]; then
    rate=$(awk -v n="${executed:-0}" -v t="$elapsed" 'BEGIN { printf "%d", (t > 0 ? n / t : 0) }')
    summary+=("$(printf 'fuzz: %-28s passed  %9s inputs  %7s/s  (%ss)' "$target" "${executed:-?}" "$rate" "$elapsed")")
  else
    tail -40 "$log" >&2
    summary+=("$(printf 'fuzz: %-28s FAILED  (exit %d; %s; inputs in %s)' "$target" "$status" "$log" "$build/artifacts")")
    failed=1
  fi
done

echo
printf '%s\n' "${summary[@]}"
exit $failed
