# The tool under Wine against what only the host can make: host links to a file (absolute and
# relative) and a dangling one, a drive mapped to a folder and named in the NT form \??\,
# names ending in dots or spaces beside a read-only file, and files beyond the host's PATH_MAX.
# Nothing outside a tree may go, and the exit status says whether what was asked for went.
#   sh host_link_case.sh <emulator> <zoraku.exe> <scratch folder>
set -u
emulator=$1 program=$2 scratch=$3
. "$(dirname "$emulator")/wine-env.sh"  # the prefix the emulator runs in, for the drive
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
cd "$scratch" || exit 1
failed=0
fail() { printf '%s\n' "$1"; failed=1; }
run() { "$emulator" "$program" "$@" >"$scratch.out" 2>"$scratch.err"; code=$?; }
# Z: is the host's root: the Windows text of a host path is Z: and the path with '\'.
W="Z:$(printf '%s' "$scratch" | tr / '\\')"

echo "must stay" > KEEP.txt
mkdir -p work/sub names/d. drive || exit 1
: > work/sub/a.txt && ln -s ../../KEEP.txt work/sub/link && ln -s "$scratch/KEEP.txt" work/sub/labs &&
  ln -s nowhere work/dang || exit 1
: > names/keep. && : > 'names/keep ' && : > names/d./in && : > names/z.txt && : > names/ro. &&
  chmod a-w names/ro. || exit 1
part=$(printf '%240s' '' | tr ' ' d)
(mkdir deep && cd deep && for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18; do
  mkdir "$part$i" && cd -P "$part$i" || exit 1; done && : > f) || exit 1
letter=""
for candidate in q r s t u v w x; do
  if ln -sn "$scratch/drive" "$WINEPREFIX/dosdevices/$candidate:" 2>/dev/null; then
    letter=$candidate
    break
  fi
done
[ -n "$letter" ] || { echo "no free drive letter in $WINEPREFIX/dosdevices"; exit 1; }
trap 'rm -f "$WINEPREFIX/dosdevices/$letter:"' EXIT
D=$(printf '%s' "$letter" | tr a-z A-Z):

untouched() {
  [ "$(cat KEEP.txt 2>/dev/null)" = "must stay" ] || fail "$1: KEEP.txt is gone"
  for link in work/sub/link work/sub/labs work/dang; do
    [ -L "$link" ] || fail "$1: the link $link is gone"
  done
}

# A link to a file, given itself: refused, the target stays.
for command in "rm" "rm -f" "rmtree" "rmtree -f"; do
  for link in link labs; do
    run $command "$W\\work\\sub\\$link"
    [ $code -eq 1 ] || fail "$command $link: exit $code, expected 1: $(cat "$scratch.err")"
    grep -q "cannot remove" "$scratch.err" || fail "$command $link: $(cat "$scratch.err")"
    untouched "$command $link"
  done
done
# A dangling link is there: no -f makes it missing.
for command in "rm" "rm -f" "rmtree" "rmtree -f"; do
  run $command "$W\\work\\dang"
  [ $code -eq 1 ] || fail "$command dang: exit $code, expected 1: $(cat "$scratch.err")"
  grep -q "cannot remove" "$scratch.err" || fail "$command dang: $(cat "$scratch.err")"
  untouched "$command dang"
done
run rm -f "$W\\work\\missing"
[ $code -eq 0 ] || fail "rm -f of a missing name: exit $code: $(cat "$scratch.err")"

# A tree holding them: the dry run stops at the first link, where the removal stops.
run rmtree -n "$W\\work"
[ $code -eq 1 ] || fail "rmtree -n work: exit $code, expected 1"
dry=$(sed -n "s/.*stopped: kStatusFileOperationFailed (-50208) at '\\(.*\\)': .*/\\1/p" "$scratch.err")
run rmtree "$W\\work"
[ $code -eq 1 ] || fail "rmtree work: exit $code, expected 1"
removal=$(sed -n "s/.*kStatusFileOperationFailed (-50208) removing '\\(.*\\)': .*/\\1/p" "$scratch.err")
case $removal in
  *sub[/\\]link|*sub[/\\]labs) ;;
  *) fail "rmtree work stopped at '$removal': $(cat "$scratch.err")" ;;
esac
[ "$dry" = "$removal" ] || fail "the dry run stopped at '$dry', the removal at '$removal'"
untouched "rmtree work"

# Roots in the NT form: refused before anything is touched.
for top in "\\??\\$D\\" "\\??\\$D" "\\??\\UNC\\zoraku-no-server\\share" "\\??\\UNC\\zoraku-no-server\\share\\"; do
  for command in "rm" "rm -f" "rmtree" "rmtree -f" "rmtree -n"; do
    run $command "$top"
    [ $code -eq 1 ] || fail "$command $top: exit $code, expected 1"
    grep -q "refusing to remove the root directory" "$scratch.err" ||
      fail "$command $top: $(cat "$scratch.err")"
    [ -d drive ] || fail "$command $top: removed the folder of the drive"
  done
done
mkdir drive/sub
run rm "\\??\\$D\\sub"
[ $code -eq 0 ] && [ ! -e drive/sub ] || fail "rm of a directory below the NT drive root: exit $code"

# keep., "keep ", d.\in and the read-only ro.: the dry run lists what the removal removes and
# stops at ro. as the removal does.
before=$(cd names && find . -mindepth 1 | sed 's|^\./||' | sort)
run rmtree -n "$W\\names"
[ $code -eq 1 ] || fail "rmtree -n names: exit $code, expected 1"
grep -q "at '.*names[/\\\\]ro\\.': " "$scratch.err" || fail "rmtree -n names: $(cat "$scratch.err")"
listed=$(sed -n 's/^[a-z]* *.*names[\\/]//p' "$scratch.out" | tr -d '\r' | tr '\\' /)
run rmtree "$W\\names"
[ $code -eq 1 ] || fail "rmtree names: exit $code, expected 1"
grep -q "removing '.*names[/\\\\]ro\\.': " "$scratch.err" || fail "rmtree names: $(cat "$scratch.err")"
[ -n "$listed" ] || fail "the dry run of names listed nothing"
after=$(cd names && find . -mindepth 1 | sed 's|^\./||' | sort)
removed=$(printf '%s\n' "$before" "$after" | sort | uniq -u)
[ "$removed" = "$(printf '%s\n' "$listed" | sort)" ] ||
  fail "the dry run listed [$listed], the removal removed [$removed]"
[ -e names/ro. ] || fail "the removal removed the read-only ro."

# A file beyond PATH_MAX that Wine cannot delete: named, with the reason.
run rmtree "$W\\deep"
[ $code -eq 1 ] || fail "rmtree deep: exit $code, expected 1"
grep -q "[/\\\\]f': still present after the delete" "$scratch.err" ||
  fail "rmtree deep: $(cut -c 1-80 "$scratch.err") ... $(tail -c 120 "$scratch.err")"
exit $failed
