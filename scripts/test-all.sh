#!/usr/bin/env bash
# Installs what is missing (Debian 12, as root), then builds and tests every preset: native
# x86-64, the sanitizer build, 32-bit Linux and the Windows build under Wine.
#
#   scripts/test-all.sh [--no-install] [--fresh] [PRESET ...]
#
# PRESET is one of posix, posix-debug, posix-m32, win32 (default: all four, in that order).
# Each preset's workflow (configure, build, test) runs in build/PRESET; --fresh configures
# it anew. --no-install skips the package check. A failing preset does not stop the others;
# the exit status is non-zero when any failed.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
all_presets=(posix posix-debug posix-m32 win32)

usage() {
  sed -n '2,10s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

install=1
fresh=()
presets=()
for arg in "$@"; do
  case $arg in
    -h|--help) usage; exit 0 ;;
    --no-install) install=0 ;;
    --fresh) fresh=(--fresh) ;;
    posix|posix-debug|posix-m32|win32) presets+=("$arg") ;;
    *) echo "test-all.sh: unknown argument '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done
[ ${#presets[@]} -gt 0 ] || presets=("${all_presets[@]}")

source "$root/scripts/packages.sh"
if [ $install -eq 1 ]; then
  zoraku_require_packages "${ZORAKU_PACKAGES_ALL[@]}" || { echo "test-all: FAILED to install the build's packages" >&2; exit 1; }
fi

# One wineserver for the whole Wine run: each test program then starts in a fraction of a
# second instead of bringing up a server of its own.
own_wineserver=0
start_wineserver() {
  source "$root/scripts/wine-env.sh"
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineserver -p </dev/null >/dev/null 2>&1
  case $? in
    0) own_wineserver=1 ;;
    2) echo "test-all: a wineserver already serves $WINEPREFIX; using it" ;;
    *) echo "test-all: wineserver did not start" >&2; return 1 ;;
  esac
  # The first program of a server session starts Wine's services, which live as long as the
  # server and keep the standard streams they inherited. Started here, they hold /dev/null;
  # started by a test, they would hold CTest's output pipe open and CTest would wait forever.
  # The same run sets up a new prefix once, before tests run in parallel.
  wine wineboot </dev/null >/dev/null 2>&1 || { echo "test-all: wineboot failed" >&2; return 1; }
}
stop_wineserver() {
  if [ $own_wineserver -eq 1 ]; then
    wineserver -k
    own_wineserver=0
  fi
}
trap stop_wineserver EXIT

summary=()
failed=0
for preset in "${presets[@]}"; do
  echo "=== $preset ==="
  started=$SECONDS
  status=0
  if [ "$preset" = win32 ]; then
    start_wineserver || status=$?
  fi
  if [ $status -eq 0 ]; then
    (cd "$root" && cmake --workflow --preset "$preset" "${fresh[@]}") || status=$?
  fi
  [ "$preset" = win32 ] && stop_wineserver
  elapsed=$((SECONDS - started))
  if [ $status -eq 0 ]; then
    summary+=("$(printf 'test-all: %-12s passed  (%ds)' "$preset" "$elapsed")")
  else
    summary+=("$(printf 'test-all: %-12s FAILED  (%ds, exit %d)' "$preset" "$elapsed" "$status")")
    failed=1
  fi
done

echo
printf '%s\n' "${summary[@]}"
exit $failed
