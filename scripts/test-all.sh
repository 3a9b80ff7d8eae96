#!/usr/bin/env bash
# Installs what is missing (Debian 12, as root), then builds and tests every preset: native
# x86-64, the sanitizer build, 32-bit Linux, the Windows build under Wine (also with UBSan),
# the Windows suite once more in a 64-bit (WoW64) Wine prefix, the Microsoft-ABI Windows
# build (win32-msvc) under Wine in both prefixes, the two 64-bit Windows builds (win64,
# win64-msvc) in the 64-bit prefix, then runs the fuzz targets, the ThreadSanitizer stage and
# the packages stage.
#
#   scripts/test-all.sh [--no-install] [--fresh] [PRESET ...]
#
# PRESET is one of posix, posix-debug, posix-m32, win32, win32-wow64, win32-ubsan, win32-msvc,
# win32-msvc-wow64, win64, win64-msvc, or one of the extra stages layers
# (scripts/check-layers.sh: the includes keep to the layer table), format
# (scripts/check-format.sh: the sources keep to .clang-format), fuzz (scripts/fuzz.sh), tsan
# (scripts/tsan.sh) and packages (scripts/package-check.sh: the Debian packages, the Windows
# zips, the ABI check); the default is all of them: layers and format first, then the others
# in that order.
# Each preset's workflow (configure, build, test) runs in build/PRESET (a *-wow64 preset tests
# the build of the preset without that suffix in the 64-bit prefix, where the win64 presets
# run too); --fresh configures it anew. --no-install skips the package check. A failing preset
# does not stop the others; the exit status is non-zero when any failed.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
all_presets=(layers format posix posix-debug posix-m32 win32 win32-wow64 win32-ubsan win32-msvc
             win32-msvc-wow64 win64 win64-msvc fuzz tsan packages)

usage() {
  sed -n '2,21s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

install=1
fresh=()
presets=()
for arg in "$@"; do
  case $arg in
    -h|--help) usage; exit 0 ;;
    --no-install) install=0 ;;
    --fresh) fresh=(--fresh) ;;
    layers|format|posix|posix-debug|posix-m32|win32|win32-wow64|win32-ubsan|win32-msvc|win32-msvc-wow64|win64|win64-msvc|fuzz|tsan|packages)
      presets+=("$arg") ;;
    *) echo "test-all.sh: unknown argument '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done
[ ${#presets[@]} -gt 0 ] || presets=("${all_presets[@]}")
stage_install=()
[ $install -eq 1 ] || stage_install=(--no-install)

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
  # The *-wow64 and win64* presets run in the 64-bit prefix (scripts/wine-env.sh), with a
  # server of its own.
  case $preset in
    *-wow64|win64*) export ZORAKU_WINE_ARCH=win64 ;;
    *) export ZORAKU_WINE_ARCH=win32 ;;
  esac
  source "$root/scripts/wine-env.sh"
  case $preset in
    win32*|win64*) zoraku_wineserver_start || status=$? ;;
  esac
  if [ $status -eq 0 ]; then
    case $preset in
      # Each extra stage checks its own packages (clang and its fuzzer runtime, TSan's).
      fuzz|tsan) bash "$root/scripts/$preset.sh" "${stage_install[@]}" "${fresh[@]}" || status=$? ;;
      layers) bash "$root/scripts/check-layers.sh" || status=$? ;;
      format) bash "$root/scripts/check-format.sh" || status=$? ;;
      # Starts the wineserver for its Windows step itself.
      packages) bash "$root/scripts/package-check.sh" --no-install "${fresh[@]}" || status=$? ;;
      *) (cd "$root" && cmake --workflow --preset "$preset" "${fresh[@]}") || status=$? ;;
    esac
  fi
  case $preset in
    win32*|win64*) zoraku_wineserver_stop ;;
  esac
  elapsed=$((SECONDS - started))
  if [ $status -eq 0 ]; then
    summary+=("$(printf 'test-all: %-16s passed  (%ds)' "$preset" "$elapsed")")
  else
    summary+=("$(printf 'test-all: %-16s FAILED  (%ds, exit %d)' "$preset" "$elapsed" "$status")")
    failed=1
  fi
done

echo
printf '%s\n' "${summary[@]}"
exit $failed
