# Makes, from the host side, what the removals of host_links_check meet under Wine, runs the
# program, and checks on the host what it must have left in place.
#   sh host_links.sh <emulator> <host_links_check.exe> <scratch folder>
set -u
emulator=$1 program=$2 scratch=$3
# The prefix the emulator runs in, for the drive mapped below.
. "$(dirname "$emulator")/wine-env.sh"
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
cd "$scratch" || exit 1
failed=0
fail() { printf 'host_links.sh: %s\n' "$1"; failed=1; }

echo "must stay" > KEEP.txt
mkdir -p single/empty single/full tree/sub names/d. held moved/D drive mapped/inner || exit 1
ln -s "$scratch/KEEP.txt" single/abs && ln -s ../KEEP.txt single/rel &&
  ln -s nowhere single/dang && ln -s loop single/loop || exit 1
: > single/plain.txt && : > single/dot. && : > 'single/space ' && : > single/full/x &&
  : > single/Mixed.txt
: > tree/a.txt && : > tree/sub/b.txt && ln -s ../../KEEP.txt tree/sub/link || exit 1
: > names/keep. && : > 'names/keep ' && : > names/d./in && : > names/z.txt && : > names/ro. &&
  chmod a-w names/ro. || exit 1
: > held/f && : > held/g && : > moved/D/a && : > moved/D/b && : > moved/D/c
# A chain whose host path passes PATH_MAX (4,096 bytes), two files at its end; made and looked
# at one directory at a time, since no path call takes the whole of it.
part=$(printf '%240s' '' | tr ' ' d)
levels="1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18"
[ $(( ${#scratch} + 18 * 241 )) -gt 4096 ] || exit 1
(mkdir deep && cd deep && for i in $levels; do mkdir "$part$i" && cd -P "$part$i" || exit 1; done &&
  : > f && : > g) || exit 1
deep_files_left() {
  (cd deep && for i in $levels; do cd -P "$part$i" || exit 1; done && [ -e f ] && [ -e g ])
}

: > mapped/inner/x
# Drive letters for the folders "drive" and "mapped/inner", as a user maps them: links in the
# prefix's dosdevices.
mapped=""
map_drive() {
  for candidate in x w v u t s r q; do
    if ln -sn "$1" "$WINEPREFIX/dosdevices/$candidate:" 2>/dev/null; then
      mapped="$mapped $candidate"
      letter=$candidate
      return 0
    fi
  done
  echo "host_links.sh: no free drive letter in $WINEPREFIX/dosdevices"
  exit 1
}
trap 'for l in $mapped; do rm -f "$WINEPREFIX/dosdevices/$l:"; done' EXIT
map_drive "$scratch/mapped/inner"
map_drive "$scratch/drive"

windows="Z:$(printf '%s' "$scratch" | tr / '\\')"
ZORAKU_HOST_LINKS=$windows ZORAKU_HOST_LINKS_UNIX=$scratch \
  ZORAKU_HOST_DRIVE="$(printf '%s' "$letter" | tr a-z A-Z):" "$emulator" "$program" ||
  fail "host_links_check failed"

# Nothing outside the trees went, and no link was followed or removed.
[ "$(cat KEEP.txt 2>/dev/null)" = "must stay" ] || fail "KEEP.txt is gone or changed"
for link in single/abs single/rel single/dang single/loop tree/sub/link; do
  [ -L "$link" ] || fail "the link $link is gone"
done
[ -d drive ] || fail "the folder of the drive root is gone"
deep_files_left || fail "the files beyond PATH_MAX are gone"
[ "$(ls moved/E 2>/dev/null | wc -l)" -eq 2 ] || fail "moved/E does not hold the two entries left"
chmod -R u+w "$scratch"
exit $failed
