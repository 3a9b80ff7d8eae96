# The tool with Windows paths of 259, 260, 261 and 1,000 characters (run under Wine): every
# path command reaches the entry, and nothing is taken for missing because of its length.
#   sh long_path_case.sh <emulator> <zoraku.exe> <scratch folder>
set -u
emulator=$1 program=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
failed=0
fail() { echo "$1"; failed=1; }
run() { "$emulator" "$program" "$@" >"$scratch.out" 2>"$scratch.err"; }

for length in 259 260 261 1000; do
  # Z: is the host's root: the Windows text of a host path is Z: and the path with '\'.
  host=$scratch/L$length
  windows="Z:$(printf '%s' "$host" | tr / '\\')"
  # Components of at most 200 characters until the text is exactly $length long.
  while [ ${#windows} -lt "$length" ]; do
    room=$((length - ${#windows} - 1))
    [ $room -gt 200 ] && room=200
    [ $room -lt 1 ] && { windows="${windows%?}"; host="${host%?}"; continue; }
    part=$(printf '%*s' "$room" '' | tr ' ' d)
    windows="$windows\\$part" host="$host/$part"
  done
  [ ${#windows} -eq "$length" ] || { fail "$length: could not make a path of that length"; continue; }
  mkdir -p "$host" || { fail "$length: cannot make $host"; continue; }
  at="$length characters"

  run exists "$windows" || fail "$at: exists exit $?: $(cat "$scratch.err")"
  grep -Eq '^exists +yes' "$scratch.out" || fail "$at: exists did not say yes: $(cat "$scratch.out")"
  grep -Eq '^directory +yes' "$scratch.out" || fail "$at: exists did not see a directory"

  run mkdir "$windows\\made" || fail "$at: mkdir exit $?: $(cat "$scratch.err")"
  [ -d "$host/made" ] || fail "$at: mkdir made nothing"
  run ls "$windows" --names || fail "$at: ls exit $?: $(cat "$scratch.err")"
  tr -d '\r' <"$scratch.out" | grep -qx made || fail "$at: ls does not list made: $(cat "$scratch.out")"
  run rm "$windows\\made" || fail "$at: rm exit $?: $(cat "$scratch.err")"
  [ ! -e "$host/made" ] || fail "$at: rm left the directory"

  : >"$host/file.txt"
  run rmtree -n "$windows" || fail "$at: dry run exit $?: $(cat "$scratch.err")"
  grep -q 'file\.txt' "$scratch.out" || fail "$at: the dry run does not list the file"
  [ -e "$host/file.txt" ] || fail "$at: the dry run removed something"
  run rmtree "$windows" || fail "$at: rmtree exit $?: $(cat "$scratch.err")"
  [ ! -e "$host" ] || fail "$at: rmtree left the tree"
  # Gone now: -f forgives exactly that, and exists says no.
  run rmtree -f "$windows" || fail "$at: rmtree -f of the removed path exit $?: $(cat "$scratch.err")"
  run exists "$windows" || fail "$at: exists of the removed path exit $?"
  grep -Eq '^exists +no' "$scratch.out" || fail "$at: exists did not say no after the removal"
done
exit $failed
