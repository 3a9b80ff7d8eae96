#!/usr/bin/env bash
# Runs what the documentation says a user can run, against an installed build.
#
#   scripts/docs-check.sh BUILD_DIR [FILE.md ...]
#
# BUILD_DIR is a native build (e.g. build/posix); it is installed into a scratch prefix first.
# FILE.md defaults to README.md and docs/*.md. A fenced block is checked when its info string
# marks it (other blocks are illustrations and stay out, e.g. the Windows-only lines):
#   ```sh run              a shell block, run with bash -e in a scratch folder
#   ```cpp program NAME    a whole program, written to NAME in that folder (later blocks of the
#                          same page build it), then compiled against the install and run
#   ```cmake project       a CMake snippet, wrapped in a project that builds app from app.cpp,
#                          configured against the install, built and run
# In every block the prefix /opt/zoraku stands for the scratch prefix, and build/posix for
# BUILD_DIR, so the lines stay what a user types. Each page gets its own scratch folder; the
# blocks of a page run in order and see what earlier ones made. The exit status is non-zero
# when any block failed.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
case "${1:-}" in
  ""|-h|--help) sed -n '2,18s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; [ -n "${1:-}" ]; exit $? ;;
esac
build=$(cd "$1" && pwd) || exit 2
shift
pages=("$@")
[ ${#pages[@]} -gt 0 ] || pages=("$root/README.md" "$root"/docs/*.md)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zoraku-docs.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/opt/zoraku
# The build's library folder (on Debian the multiarch one, lib/x86_64-linux-gnu).
libdir=$prefix/$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; echo "docs-check: installing $build FAILED" >&2; exit 1; }

# The user's words, with the two places swapped for this run's.
localise() { sed -e "s#/opt/zoraku#$prefix#g" -e "s#build/posix#$build#g"; }

failed=0
checked=0
run_block() {  # page, line, kind, name, text file
  local page=$1 line=$2 kind=$3 name=$4 text=$5 work=$6 log=$scratch/block.log status=0
  case $kind in
    run)
      (cd "$work" && localise <"$text" | bash -e) >"$log" 2>&1 || status=$? ;;
    program)
      cp "$text" "$work/$name"
      local exe="$work/${name%.*}.docs-check"
      (cd "$work" && c++ -std=c++17 "$name" -o "$exe" -I"$prefix/include" -L"$libdir" \
         -lzoraku -ltaviru -lbrasku -Wl,-rpath,"$libdir" && "$exe") >"$log" 2>&1 || status=$? ;;
    project)
      local project="$work/cmake-project"
      mkdir -p "$project"
      [ -f "$work/app.cpp" ] || { echo "no app.cpp: a 'cpp program app.cpp' block must come first" >"$log"; status=1; }
      if [ $status -eq 0 ]; then
        cp "$work/app.cpp" "$project/app.cpp"
        { printf 'cmake_minimum_required(VERSION 3.25)\nproject(app CXX)\nset(CMAKE_CXX_STANDARD 17)\nadd_executable(app app.cpp)\n'
          localise <"$text"; } >"$project/CMakeLists.txt"
        (cmake -S "$project" -B "$project/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" &&
           cmake --build "$project/build" && "$project/build/app") >"$log" 2>&1 || status=$?
      fi ;;
  esac
  checked=$((checked + 1))
  if [ $status -ne 0 ]; then
    failed=1
    echo "docs-check: FAILED: ${page#"$root"/}:$line (\`\`\`$kind${name:+ $name}), exit $status" >&2
    sed 's/^/  | /' "$log" >&2
  fi
}

for page in "${pages[@]}"; do
  work="$scratch/$(basename "$page" .md)"
  mkdir -p "$work"
  # One record per marked block: line, kind, name; the block's text in a file of its own.
  n=0
  while IFS=$'\t' read -r line kind name; do
    n=$((n + 1))
    run_block "$page" "$line" "$kind" "$name" "$scratch/block.$n" "$work"
  done < <(awk -v out="$scratch/block." '
    !inside && /^```(sh run|cpp program [^ ]+|cmake project)[ \t]*$/ {
      inside = 1; count++; file = out count
      split(substr($0, 4), info, " ")
      record = sprintf("%d\t%s\t%s", NR, info[1] == "sh" ? "run" : info[2], info[1] == "cpp" ? info[3] : "")
      printf "" > file; next
    }
    # The record goes out once its text is complete on disk.
    inside && /^```[ \t]*$/ { inside = 0; close(file); print record; fflush(); next }
    inside { print >> file }
  ' "$page")
done

echo "docs-check: $checked blocks checked, $([ $failed -eq 0 ] && echo "all passed" || echo "some FAILED")"
exit $failed
