# Two removals of one tree at once: with --force both exit 0 every time (an entry the other
# removed first is no failure), and nothing is left; without --force a loser that found
# nothing to remove says so and exits 1, and one that lost the top to the other during its
# walk says that, never an error of the system.
#   sh race_case.sh <zoraku> <scratch folder> [ROUNDS]
set -u
program=$1 scratch=$2 rounds=${3:-15}
failed=0
build() {
  rm -rf "$scratch/par" && mkdir -p "$scratch/par" || exit 1
  for d in 1 2 3 4; do
    mkdir "$scratch/par/d$d" && (cd "$scratch/par/d$d" && touch $(seq -f 'f%03g' 1 100)) || exit 1
  done
}
for force in -f ""; do
  i=0
  while [ $i -lt "$rounds" ]; do
    build
    "$program" rmtree $force "$scratch/par" 2>"$scratch.err1" & first=$!
    "$program" rmtree $force "$scratch/par" 2>"$scratch.err2" & second=$!
    wait $first; a=$?
    wait $second; b=$?
    [ ! -e "$scratch/par" ] || { echo "round $i ($force): the tree is still there"; failed=1; }
    if [ -n "$force" ]; then
      [ $a -eq 0 ] && [ $b -eq 0 ] ||
        { echo "round $i: exit $a and $b:"; cat "$scratch.err1" "$scratch.err2"; failed=1; }
    else
      [ $a -eq 0 ] || [ $b -eq 0 ] || { echo "round $i: neither removal exits 0"; failed=1; }
      for err in "$scratch.err1" "$scratch.err2"; do
        [ ! -s "$err" ] || grep -Eq "^zoraku: error: '.*/par' (does not exist|was removed by another program while this removal ran) \(--force accepts that\)$" "$err" ||
          { echo "round $i: $(cat "$err")"; failed=1; }
      done
    fi
    i=$((i + 1))
  done
done
exit $failed
