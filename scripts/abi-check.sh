#!/usr/bin/env bash
# Compares the binary interface of a built libzoraku.so.2 with the baseline in abi/, using
# abidw and abidiff (Debian's abigail-tools).
#
#   scripts/abi-check.sh [LIBRARY]            check (default: build/posix/lib/libzoraku.so.2)
#   scripts/abi-check.sh --update [LIBRARY]   write the library's interface as the new baseline
#
# The library must carry debugging information (the build compiles it with -g) and be a
# Release build of the baseline's architecture. Exit status of a check: 0 when the interface is
# the baseline's or only adds functions and variables (the report says what was added), 1 when
# anything of the baseline was removed or changed (the report says what), 2 when the check
# could not run. docs/packaging.md says when to renew the baseline and when the SONAME must
# change.
set -uo pipefail

# grep -q would stop reading early, and under pipefail the writer's SIGPIPE fails the pipe.
quiet_grep() { grep "$@" >/dev/null; }

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
update=0
library=
for arg in "$@"; do
  case $arg in
    -h|--help) sed -n '2,13s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
    --update) update=1 ;;
    -*) echo "abi-check: unknown option '$arg'" >&2; exit 2 ;;
    *) library=$arg ;;
  esac
done
[ -n "$library" ] || library=$root/build/posix/lib/libzoraku.so.2

for tool in abidw abidiff readelf; do
  if ! command -v $tool >/dev/null; then
    echo "abi-check: $tool not found (scripts/packages.sh installs abigail-tools and binutils)" >&2
    exit 2
  fi
done
if [ ! -f "$library" ]; then
  echo "abi-check: no library at $library (build the posix preset first)" >&2
  exit 2
fi
if ! readelf -S "$library" | quiet_grep '\.debug_info'; then
  echo "abi-check: $library has no debugging information; the check needs the types" >&2
  exit 2
fi

soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
case $(readelf -h "$library" | sed -n 's/^ *Machine: *//p') in
  *X86-64*) arch=x86_64 ;;
  *80386*) arch=i386 ;;
  *) echo "abi-check: $library is of an architecture without a baseline" >&2; exit 2 ;;
esac
baseline=$root/abi/$soname.$arch.abi

# Only the types of the public headers count; paths and ids that differ from one checkout or
# build to the next are left out, so a renewed baseline differs only where the interface does.
dump() {
  abidw --headers-dir "$root/include" --drop-private-types --no-corpus-path --short-locs \
    --no-comp-dir-path --type-id-style hash "$1"
}

if [ $update -eq 1 ]; then
  mkdir -p "$root/abi"
  if ! dump "$library" > "$baseline.new"; then
    rm -f "$baseline.new"
    echo "abi-check: abidw failed on $library" >&2
    exit 2
  fi
  mv "$baseline.new" "$baseline"
  echo "abi-check: wrote $baseline ($(grep -c '<elf-symbol ' "$baseline") exported symbols of $soname)"
  exit 0
fi

if [ ! -f "$baseline" ]; then
  echo "abi-check: no baseline for $soname on $arch ($baseline)." >&2
  echo "A new SONAME starts a new baseline: scripts/abi-check.sh --update $library" >&2
  exit 1
fi

report=$(abidiff --headers-dir2 "$root/include" --drop-private-types "$baseline" "$library")
rc=$?
if [ $((rc & 3)) -ne 0 ]; then
  echo "$report"
  echo "abi-check: abidiff could not compare $library with $baseline (exit $rc)" >&2
  exit 2
fi
if [ $rc -eq 0 ]; then
  echo "abi-check: $soname ($arch) has the interface of the baseline"
  exit 0
fi

# abidiff calls only removals incompatible; a changed function or variable (a parameter's
# type, a class's layout, a virtual function's slot) breaks callers as well.
summary_count() {  # summary_count LINE-PREFIX WORD: the number before WORD on that line, or 0
  echo "$report" | sed -n "s/^$1 changes summary: .*\b\([0-9][0-9]*\) $2.*/\1/p" | head -1 |
    grep . || echo 0
}
broken=0
for kind in Functions Variables 'Function symbols' 'Variable symbols'; do
  for word in Removed Changed; do
    n=$(summary_count "$kind" "$word")
    [ "$n" -eq 0 ] || broken=1
  done
done
if [ $((rc & 8)) -ne 0 ] || [ $broken -eq 1 ] ||
   echo "$report" | quiet_grep "^ELF SONAME changed\|architecture changed"; then
  echo "$report"
  echo "abi-check: FAILED: $library breaks the interface of $soname ($arch): it removes or changes what the baseline exports (above)." >&2
  echo "An incompatible change needs a new major version and SONAME; see docs/packaging.md." >&2
  exit 1
fi
added=$(( $(summary_count Functions Added) + $(summary_count Variables Added) +
          $(summary_count 'Function symbols' Added) + $(summary_count 'Variable symbols' Added) ))
echo "$report"
echo "abi-check: $soname ($arch) is compatible with the baseline: $added addition(s), nothing removed or changed"
exit 0
