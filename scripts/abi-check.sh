#!/usr/bin/env bash
# Compares the binary interface of a built library with its baseline in abi/.
#
#   scripts/abi-check.sh [LIBRARY ...]            check (default: build/posix/lib/libzoraku.so.2)
#   scripts/abi-check.sh --update [--release VERSION] LIBRARY ...
#                                                 write each library's interface as its baseline
#   scripts/abi-check.sh --baseline FILE LIBRARY  check against another baseline file
#
# libzoraku.so.2: abidw and abidiff (Debian's abigail-tools) compare the functions, variables
# and types; the library must carry debugging information (the build compiles it with -g) and
# be a Release build of the baseline's architecture. Baseline abi/libzoraku.so.2.ARCH.abi.
# A DLL (zoraku.dll, taviru.dll, brasku.dll, zorakk.dll): its export table, read with
# llvm-readobj, against abi/NAME.FLAVOUR.exports, where FLAVOUR is win32 for the mingw-w64
# build (the DLL imports msvcrt.dll) and win32-msvc for the Microsoft C++ ABI build (it imports
# ucrtbase.dll). A C++ name carries its parameters, so a changed signature is a removed name.
# Exit status of a check: 0 when every library has the interface of its baseline or only adds
# to it (the report says what was added), 1 when anything of a baseline was removed or changed
# (the report says what), 2 when the check could not run. --release names the release a
# baseline is written from (default: the project version of this tree). docs/packaging.md
# says when to renew a baseline and when the SONAME must change.
set -uo pipefail

# grep -q would stop reading early, and under pipefail the writer's SIGPIPE fails the pipe.
quiet_grep() { grep "$@" >/dev/null; }

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
update=0
release=
baseline_file=
libraries=()
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) sed -n '2,20s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
    --update) update=1 ;;
    --release) shift; release=${1:-} ;;
    --release=*) release=${1#--release=} ;;
    --baseline) shift; baseline_file=${1:-} ;;
    --baseline=*) baseline_file=${1#--baseline=} ;;
    -*) echo "abi-check: unknown option '$1'" >&2; exit 2 ;;
    *) libraries+=("$1") ;;
  esac
  shift
done
[ ${#libraries[@]} -gt 0 ] || libraries=("$root/build/posix/lib/libzoraku.so.2")
if [ -n "$baseline_file" ] && { [ ${#libraries[@]} -ne 1 ] || [ $update -eq 1 ]; }; then
  echo "abi-check: --baseline compares one library and writes nothing" >&2
  exit 2
fi
[ -n "$release" ] || release=$(sed -n 's/^project(zoraku VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

# --- libzoraku.so.2: abidw and abidiff ------------------------------------------------------

check_so() {
  local library=$1 tool
  for tool in abidw abidiff readelf; do
    if ! command -v $tool >/dev/null; then
      echo "abi-check: $tool not found (scripts/packages.sh installs abigail-tools and binutils)" >&2
      return 2
    fi
  done
  if ! readelf -S "$library" | quiet_grep '\.debug_info'; then
    echo "abi-check: $library has no debugging information; the check needs the types" >&2
    return 2
  fi

  local soname arch baseline
  soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  case $(readelf -h "$library" | sed -n 's/^ *Machine: *//p') in
    *X86-64*) arch=x86_64 ;;
    *80386*) arch=i386 ;;
    *) echo "abi-check: $library is of an architecture without a baseline" >&2; return 2 ;;
  esac
  baseline=${baseline_file:-$root/abi/$soname.$arch.abi}

  if [ $update -eq 1 ]; then
    mkdir -p "$root/abi"
    if ! dump_so "$library" > "$baseline.new"; then
      rm -f "$baseline.new"
      echo "abi-check: abidw failed on $library" >&2
      return 2
    fi
    mv "$baseline.new" "$baseline"
    echo "abi-check: wrote $baseline ($(grep -c '<elf-symbol ' "$baseline") exported symbols of $soname)"
    return 0
  fi

  if [ ! -f "$baseline" ]; then
    echo "abi-check: no baseline for $soname on $arch ($baseline)." >&2
    echo "A new SONAME starts a new baseline: scripts/abi-check.sh --update $library" >&2
    return 1
  fi

  local report rc
  report=$(abidiff --headers-dir2 "$root/include" --drop-private-types "$baseline" "$library")
  rc=$?
  if [ $((rc & 3)) -ne 0 ]; then
    echo "$report"
    echo "abi-check: abidiff could not compare $library with $baseline (exit $rc)" >&2
    return 2
  fi
  if [ $rc -eq 0 ]; then
    echo "abi-check: $soname ($arch) has the interface of the baseline"
    return 0
  fi

  # abidiff calls only removals incompatible; a changed function or variable (a parameter's
  # type, a class's layout, a virtual function's slot) breaks callers as well.
  summary_count() {  # summary_count LINE-PREFIX WORD: the number before WORD on that line, or 0
    echo "$report" | sed -n "s/^$1 changes summary: .*\b\([0-9][0-9]*\) $2.*/\1/p" | head -1 |
      grep . || echo 0
  }
  local broken=0 kind word n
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
    return 1
  fi
  local added
  added=$(( $(summary_count Functions Added) + $(summary_count Variables Added) +
            $(summary_count 'Function symbols' Added) + $(summary_count 'Variable symbols' Added) ))
  echo "$report"
  echo "abi-check: $soname ($arch) is compatible with the baseline: $added addition(s), nothing removed or changed"
  return 0
}

# Only the types of the public headers count; paths and ids that differ from one checkout or
# build to the next are left out, so a renewed baseline differs only where the interface does.
dump_so() {
  abidw --headers-dir "$root/include" --drop-private-types --no-corpus-path --short-locs \
    --no-comp-dir-path --type-id-style hash "$1"
}

# --- DLLs: the export table ----------------------------------------------------------------
#
# Callers import by name (the import libraries name every function), so the names are the
# interface; ordinals are the linker's and are not kept.

readobj=
find_readobj() {
  [ -n "$readobj" ] && return 0
  readobj=$(command -v llvm-readobj-14 || command -v llvm-readobj) || {
    echo "abi-check: llvm-readobj not found (scripts/packages.sh installs llvm)" >&2
    return 2
  }
}

# dll_exports DLL: its exported names, sorted, one a line.
dll_exports() {
  "$readobj" --coff-exports "$1" | sed -n 's/^ *Name: \(..*\)$/\1/p' | LC_ALL=C sort -u
}

# dll_flavour DLL: win32 (mingw-w64, GNU C++ ABI) or win32-msvc (Microsoft C++ ABI), told
# apart by the C runtime the DLL imports; win64 for an x86-64 DLL.
dll_flavour() {
  local info width flavour
  info=$("$readobj" --coff-imports "$1") || return 2
  case $(echo "$info" | sed -n 's/^Arch: *//p') in
    i386) width=win32 ;;
    x86_64) width=win64 ;;
    *) echo "abi-check: $1 is of an architecture without a baseline" >&2; return 2 ;;
  esac
  if echo "$info" | quiet_grep -ix ' *Name: ucrtbase\.dll'; then
    flavour=$width-msvc
  elif echo "$info" | quiet_grep -ix ' *Name: msvcrt\.dll'; then
    flavour=$width
  else
    echo "abi-check: $1 imports neither msvcrt.dll nor ucrtbase.dll: which flavour is it?" >&2
    return 2
  fi
  echo "$flavour"
}

# demangled: each name of standard input with its C++ reading, for the report.
demangled() {
  local name reading undname
  undname=$(command -v llvm-undname-14 || command -v llvm-undname || true)
  while read -r name; do
    reading=
    case $name in
      \?*) [ -n "$undname" ] && reading=$("$undname" "$name" 2>/dev/null | sed -n '2p') ;;
      _Z*) reading=$(c++filt "$name" 2>/dev/null) ;;
    esac
    if [ -n "$reading" ] && [ "$reading" != "$name" ]; then
      echo "$name    $reading"
    else
      echo "$name"
    fi
  done
}

check_dll() {
  local library=$1 dll flavour baseline
  find_readobj || return 2
  "$readobj" --file-headers "$library" >/dev/null 2>&1 ||
    { echo "abi-check: $library is not a PE image llvm-readobj can read" >&2; return 2; }
  dll=$(basename "$library" | tr '[:upper:]' '[:lower:]')
  flavour=$(dll_flavour "$library") || return 2
  baseline=${baseline_file:-$root/abi/$dll.$flavour.exports}
  local exports
  exports=$(dll_exports "$library")

  if [ $update -eq 1 ]; then
    mkdir -p "$root/abi"
    {
      echo "# The export table of $dll, flavour $flavour, in release $release: one exported name"
      echo "# a line, sorted. Written by scripts/abi-check.sh --update; see docs/packaging.md."
      echo "$exports"
    } > "$baseline"
    echo "abi-check: wrote $baseline ($(echo "$exports" | grep -c .) exports of $dll, $flavour, release $release)"
    return 0
  fi

  if [ ! -f "$baseline" ]; then
    echo "abi-check: no baseline for $dll in flavour $flavour ($baseline)." >&2
    echo "A new DLL or flavour starts one: scripts/abi-check.sh --update $library" >&2
    return 1
  fi
  local from wanted removed added
  from=$(sed -n '1s/.* in release \([^:]*\):.*/\1/p' "$baseline")
  wanted=$(grep -v '^#' "$baseline" | grep . | LC_ALL=C sort -u)
  removed=$(LC_ALL=C comm -23 <(echo "$wanted") <(echo "$exports") | grep .)
  added=$(LC_ALL=C comm -13 <(echo "$wanted") <(echo "$exports") | grep .)
  local what="$dll ($flavour) against the export table of ${from:-the baseline}"
  if [ -n "$removed" ]; then
    echo "Removed or changed exports (the baseline's names that $dll does not export):"
    echo "$removed" | demangled | sed 's/^/  [D] /'
    if [ -n "$added" ]; then
      echo "Added exports:"
      echo "$added" | demangled | sed 's/^/  [A] /'
    fi
    echo "abi-check: FAILED: $what: $(echo "$removed" | grep -c .) export(s) removed or changed (above)." >&2
    echo "A caller linked against the baseline's import library no longer loads; see docs/packaging.md." >&2
    return 1
  fi
  if [ -z "$added" ]; then
    echo "abi-check: $what: the same $(echo "$exports" | grep -c .) names"
    return 0
  fi
  echo "Added exports:"
  echo "$added" | demangled | sed 's/^/  [A] /'
  echo "abi-check: $what: compatible, $(echo "$added" | grep -c .) addition(s), nothing removed or changed"
  return 0
}

status=0
for library in "${libraries[@]}"; do
  if [ ! -f "$library" ]; then
    echo "abi-check: no library at $library (build the posix preset first)" >&2
    rc=2
  else
    case $library in
      *.dll|*.DLL) check_dll "$library" ;;
      *) check_so "$library" ;;
    esac
    rc=$?
  fi
  # The worst answer wins: could not run (2) over a break (1) over compatible (0).
  [ $rc -le $status ] || status=$rc
done
exit $status
