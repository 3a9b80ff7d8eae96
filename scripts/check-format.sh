#!/usr/bin/env bash
# Checks that C and C++ sources keep to .clang-format (clang-format --dry-run --Werror).
#
#   scripts/check-format.sh [--apply] [--all] [FILE ...]
#
# With FILEs, checks those. Without, checks every tracked C/C++ source (git ls-files), unless
# .clang-format-pending says the tree has not been formatted yet: then it says so and passes.
# --all checks the tracked sources even then (to see what formatting would change); --apply
# rewrites the files in place instead of checking (the one formatting commit runs
# `scripts/check-format.sh --apply --all` and removes .clang-format-pending).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
apply=0
all=0
files=()
for arg in "$@"; do
  case $arg in
    -h|--help) sed -n '2,10s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
    --apply) apply=1 ;;
    --all) all=1 ;;
    -*) echo "check-format.sh: unknown option '$arg'" >&2; exit 2 ;;
    *) files+=("$arg") ;;
  esac
done

source "$root/scripts/packages.sh"
zoraku_require_packages clang-format ||
  { echo "check-format: clang-format is missing" >&2; exit 1; }

if [ ${#files[@]} -eq 0 ]; then
  if [ -e "$root/.clang-format-pending" ] && [ $all -eq 0 ]; then
    echo "check-format: skipped: the tree is not formatted yet (.clang-format-pending)"
    exit 0
  fi
  cd "$root"
  mapfile -t files < <(git ls-files '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.inc')
fi
[ ${#files[@]} -gt 0 ] || { echo "check-format: no files"; exit 0; }

if [ $apply -eq 1 ]; then
  clang-format -i --style=file "${files[@]}"
  echo "check-format: formatted ${#files[@]} files"
  exit 0
fi
if clang-format --dry-run --Werror --style=file "${files[@]}"; then
  echo "check-format: ${#files[@]} files keep to .clang-format"
else
  echo "check-format: FAILED: run scripts/check-format.sh --apply on the files above" >&2
  exit 1
fi
