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

source "$root/scripts/wine-server.sh"
trap zoraku_wineserver_stop EXIT

summary=()
failed=0
for preset in "${presets[@]}"; do
  echo "=== $preset ==="
  started=$SECONDS
  status=0
  if [ "$preset" = win32 ]; then
    zoraku_wineserver_start || status=$?
  fi
  if [ $status -eq 0 ]; then
    (cd "$root" && cmake --workflow --preset "$preset" "${fresh[@]}") || status=$?
  fi
  [ "$preset" = win32 ] && zoraku_wineserver_stop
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
