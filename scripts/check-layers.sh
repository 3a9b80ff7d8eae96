#!/usr/bin/env bash
# Checks the #include lines of the library, its companions and the tool against the layer
# table below, the table of docs/architecture.md: a file may include the headers of its own
# folder and of the folders its row names, and nothing else of the tree. The build enforces
# the same table through each layer's include path (src/CMakeLists.txt); this check also sees
# what a build of one target never compiles (the other OS's files) and includes that climb
# out of their folder ("../").
#
#   scripts/check-layers.sh [--root DIR]
#
# It first proves itself on a small tree of its own (a clean include passes, each kind of
# fault is caught), then checks the tree at DIR (default: this checkout). Exit status 0 when
# every include keeps to the table, 1 with a line per include that does not, 2 on a usage
# error or when the self-check fails.
set -uo pipefail

# folder (from the top of the tree)   may include (folders of src/, lowest first)
layer_table=(
  "src/support       -"
  "src/runtime       -"
  "src/store         src/support"
  "src/os            src/support"
  "src/frame         src/os src/support"
  "src/os/posix      src/frame src/os src/store src/support"
  "src/os/win32      src/frame src/os src/store src/support"
  "src/environment   src/frame src/os src/support"
  "src/filesystem    src/frame src/os src/support"
  "src/numeric       src/frame src/os src/support"
  "src/timing        src/frame src/os src/support"
  "src/bus           src/frame src/os src/support"
  "platform/taviru   src/support"
  "platform/brasku   src/support"
  "platform/zorakk   -"
  "tools/zoraku      src/support"
)

usage() {
  sed -n '2,14s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

# The row of a file: the longest folder of the table that holds it.
row_of() {
  local file=$1 best= row folder
  for row in "${layer_table[@]}"; do
    folder=${row%% *}
    if [[ $file == "$folder"/* && ${#folder} -gt ${#best} ]]; then best=$folder; fi
  done
  echo "$best"
}

# check_tree ROOT: prints one line per include that breaks the table; answers 1 if any did.
check_tree() {
  local root=$1 bad=0 file folder row allowed line number text target dir found where
  declare -A may=()
  for row in "${layer_table[@]}"; do
    read -r folder allowed <<<"$row"
    may[$folder]=$allowed
  done
  while IFS= read -r file; do
    folder=$(row_of "$file")
    [ -n "$folder" ] || continue
    dir=$(dirname "$file")
    while IFS=: read -r number text; do
      target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">].*/\1/' <<<"$text")
      if [[ $target == ../* || $target == */../* ]]; then
        echo "$file:$number: includes \"$target\", which climbs out of its folder"
        bad=1
        continue
      fi
      # Its own folder: beside the file, or under the folder of its row.
      if [ -f "$root/$dir/$target" ] || [ -f "$root/$folder/$target" ]; then continue; fi
      # Anything else of the tree is a header of src/ by its folder; public and system
      # headers (include/, the compiler's) are open to everyone.
      [ -f "$root/src/$target" ] || continue
      where=src/$(dirname "$target")
      [ "$where" = "$folder" ] && continue
      found=0
      for allowed in ${may[$folder]}; do [ "$allowed" = "$where" ] && found=1; done
      if [ $found -eq 0 ]; then
        echo "$file:$number: includes \"$target\" ($where); $folder may include ${may[$folder]// /, } only"
        bad=1
      fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$root/$file")
  done < <(cd "$root" && find src platform tools -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
  return $bad
}

# A tree with one clean include and one of each fault; the check must name exactly the faults.
self_check() {
  local scratch expected actual
  scratch=$(mktemp -d) || return 1
  mkdir -p "$scratch/src/support" "$scratch/src/store" "$scratch/src/os/posix" \
           "$scratch/src/filesystem" "$scratch/platform/taviru/posix" "$scratch/tools/zoraku"
  : >"$scratch/src/support/codec.h"
  : >"$scratch/src/store/store.h"
  : >"$scratch/src/os/seam.h"
  : >"$scratch/src/filesystem/listing.h"
  : >"$scratch/platform/taviru/os.h"
  printf '#include "store/store.h"\n#include "support/codec.h"\n#include <stdio.h>\n' \
    >"$scratch/src/os/posix/fine.cpp"
  printf '#include "os.h"\n#include "support/codec.h"\n' >"$scratch/platform/taviru/posix/fine.cpp"
  printf '#include "os/seam.h"\n' >"$scratch/src/store/up.cpp"
  printf '  #  include <filesystem/listing.h>\n' >"$scratch/src/os/posix/up.cpp"
  printf '#include "store/store.h"\n' >"$scratch/src/filesystem/sideways.cpp"
  printf '#include "../store/store.h"\n' >"$scratch/src/support/climb.cpp"
  printf '#include "store/store.h"\n' >"$scratch/tools/zoraku/up.cpp"
  expected=$'src/filesystem/sideways.cpp:1\nsrc/os/posix/up.cpp:1\nsrc/store/up.cpp:1\nsrc/support/climb.cpp:1\ntools/zoraku/up.cpp:1'
  actual=$(check_tree "$scratch" | cut -d: -f1,2 | sort)
  rm -rf "$scratch"
  if [ "$actual" != "$expected" ]; then
    echo "check-layers: the self-check FAILED: it named" >&2
    echo "${actual:-nothing}" >&2
    echo "instead of" >&2
    echo "$expected" >&2
    return 1
  fi
}

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --root) shift; [ -d "${1:-}" ] || { echo "check-layers: --root needs a folder" >&2; exit 2; }
            root=$(cd "$1" && pwd) ;;
    *) echo "check-layers: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

self_check || exit 2
if report=$(check_tree "$root"); then
  count=$(cd "$root" && find src platform tools -type f \( -name '*.cpp' -o -name '*.h' \) | wc -l)
  echo "check-layers: the includes of $count files keep to the layer table"
  exit 0
fi
echo "$report"
echo "check-layers: FAILED: includes that break the layer table (docs/architecture.md): $(echo "$report" | wc -l)"
exit 1
