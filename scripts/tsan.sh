#!/usr/bin/env bash
# Builds the concurrency test under ThreadSanitizer and runs it (x86-64 Linux only; elsewhere
# it says so and succeeds).
#
#   scripts/tsan.sh [--no-install] [--fresh]
#
# The build lives in build/tsan (ZORAKU_TSAN_BUILD overrides it); --fresh configures it anew,
# --no-install skips the package check. The exit status is non-zero on a race report or a
# failed check.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZORAKU_TSAN_BUILD:-$root/build/tsan}
test_program=reliability_concurrency_test

usage() {
  sed -n '2,9s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

install=1
fresh=()
for arg in "$@"; do
  case $arg in
    -h|--help) usage; exit 0 ;;
    --no-install) install=0 ;;
    --fresh) fresh=(--fresh) ;;
    *) echo "tsan.sh: unknown argument '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done

if [ "$(uname -s)" != Linux ] || [ "$(uname -m)" != x86_64 ]; then
  echo "tsan.sh: ThreadSanitizer runs on x86-64 Linux only; skipped on $(uname -s) $(uname -m)"
  exit 0
fi

source "$root/scripts/packages.sh"
if [ $install -eq 1 ]; then
  zoraku_require_packages "${ZORAKU_PACKAGES_POSIX[@]}" libtsan2 ||
    { echo "tsan.sh: FAILED to install the packages it needs" >&2; exit 1; }
fi

mkdir -p "$(dirname "$build")"
cmake -S "$root" -B "$build" -G Ninja "${fresh[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZORAKU_SANITIZE=thread -DZORAKU_BUILD_BENCHMARKS=OFF -DZORAKU_BUILD_TOOLS=OFF \
  >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log" >&2; echo "tsan.sh: configuring FAILED" >&2; exit 1; }
cmake --build "$build" --target "$test_program" || { echo "tsan.sh: building FAILED" >&2; exit 1; }

export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
log="$build/$test_program.log"
run() { "$build/bin/$test_program" >"$log" 2>&1; }
run
status=$?
# The runtime of this compiler cannot place its shadow memory under some kernels' address
# randomisation; it then fails before main. The same run without randomisation is the same test.
if [ $status -ne 0 ] && grep -q "unexpected memory mapping\|FATAL: ThreadSanitizer" "$log" &&
   ! grep -q "WARNING: ThreadSanitizer" "$log" && command -v setarch >/dev/null; then
  echo "tsan.sh: the runtime could not map its shadow memory; running without address randomisation"
  setarch "$(uname -m)" -R "$build/bin/$test_program" >"$log" 2>&1
  status=$?
fi
cat "$log"
if [ $status -ne 0 ] || grep -q "WARNING: ThreadSanitizer" "$log"; then
  echo "tsan.sh: FAILED (exit $status; log in $log)" >&2
  exit 1
fi
echo "tsan.sh: passed, no data race reported"
