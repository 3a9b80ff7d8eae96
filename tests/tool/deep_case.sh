# A chain of directories whose paths run far past PATH_MAX: the dry run lists every entry
# (each directory once, as a directory, the file at the bottom, the top last) with exit
# status 0, and the removal then removes the whole chain.
#   sh deep_case.sh <zoraku> <scratch folder> [DEPTH]
set -u
program=$1 scratch=$2 depth=${3:-400}
name=level-0123456789abcdef   # 22 characters: 400 levels are about 9,200 characters
rm -rf "$scratch" && mkdir -p "$scratch/top" || exit 1
(
  cd "$scratch/top" || exit 1
  i=0
  while [ $i -lt "$depth" ]; do
    mkdir $name && cd -P $name || exit 1
    i=$((i + 1))
  done
  : > bottom.txt
) || { echo "cannot build the chain"; exit 1; }
failed=0
"$program" rmtree -n "$scratch/top" >"$scratch.out" 2>"$scratch.err"; code=$?
[ $code -eq 0 ] || { echo "dry run exit $code:"; cat "$scratch.err"; failed=1; }
directories=$(grep -c '^directory ' "$scratch.out")
files=$(grep -c '^file ' "$scratch.out")
[ "$directories" -eq $((depth + 1)) ] || { echo "dry run lists $directories directories, expected $((depth + 1))"; failed=1; }
[ "$files" -eq 1 ] || { echo "dry run lists $files files, expected 1"; failed=1; }
tail -n 1 "$scratch.out" | grep -qx "directory  $scratch/top" || { echo "the top is not last"; failed=1; }
head -n 1 "$scratch.out" | grep -q "^file .*/$name/bottom\.txt$" || { echo "the bottom file is not first"; failed=1; }
[ -e "$scratch/top/$name" ] || { echo "the dry run removed something"; failed=1; }
"$program" rmtree "$scratch/top" 2>"$scratch.err"; code=$?
[ $code -eq 0 ] || { echo "removal exit $code:"; cat "$scratch.err"; failed=1; }
[ ! -e "$scratch/top" ] || { echo "the chain is still there"; failed=1; }
exit $failed
