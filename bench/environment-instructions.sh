#!/bin/sh
# Instructions per store lookup, by form: callgrind counts a run of N lookups and a run of none
# of the same program; the difference over N is the cost of one lookup (user space only; the
# system calls' kernel work is not counted). Independent of load.
#   bench/environment-instructions.sh BUILD/bin/environment_bench [N]
set -eu
program=$1
count=${2:-1000}
command -v valgrind >/dev/null || { echo "valgrind is not installed (scripts/packages.sh)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
total() {
  valgrind --tool=callgrind --callgrind-out-file="$work/out" "$program" --repeat "$1" "$2" \
    >/dev/null 2>"$work/log" || { cat "$work/log" >&2; exit 1; }
  sed -n 's/^summary: *//p' "$work/out"
}
printf '%-16s %12s\n' form instructions
for form in open_read_close copy narrow wide timeout; do
  base=$(total "$form" 0)
  many=$(total "$form" "$count")
  printf '%-16s %12d\n' "$form" $(( (many - base) / count ))
done
