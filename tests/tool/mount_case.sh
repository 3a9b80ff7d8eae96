# A tmpfs mounted inside the tree, in a mount namespace of its own: the dry run lists up to the
# mount and stops there with exit status 1, naming the mount; the removal stops at it too and
# the mount's file stays. Needs root and unshare; exits 77 (skipped) without them.
#   sh mount_case.sh <zoraku> <scratch folder>
set -u
program=$1 scratch=$2
if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null; then
  echo "skipped: the mount case needs root and unshare"
  exit 77
fi
rm -rf "$scratch" && mkdir -p "$scratch/tree/mnt" && : > "$scratch/tree/a.txt" || exit 1
unshare --mount sh -c '
  set -u
  program=$1 scratch=$2 failed=0
  mount -t tmpfs zoraku-test "$scratch/tree/mnt" || { echo "skipped: tmpfs mount refused"; exit 77; }
  : > "$scratch/tree/mnt/inside.txt"
  json=$("$program" rmtree -n --json "$scratch/tree" 2>"$scratch.err"); code=$?
  [ $code -eq 1 ] || { echo "dry run exit $code, expected 1"; failed=1; }
  case $json in *"\"failed_path\": \"$scratch/tree/mnt\""*) ;; *) echo "no failed_path: $json"; failed=1 ;; esac
  grep -q "^zoraku: error: the dry run of .$scratch/tree. stopped: kStatusFileOperationFailed (-50208) at .$scratch/tree/mnt.: " "$scratch.err" ||
    { echo "dry run message:"; cat "$scratch.err"; failed=1; }
  "$program" rmtree "$scratch/tree" 2>"$scratch.err"; code=$?
  [ $code -eq 1 ] || { echo "removal exit $code, expected 1"; failed=1; }
  grep -q "removing .$scratch/tree/mnt.: " "$scratch.err" || { echo "removal message:"; cat "$scratch.err"; failed=1; }
  [ -e "$scratch/tree/mnt/inside.txt" ] || { echo "the mount lost its file"; failed=1; }
  umount "$scratch/tree/mnt"
  exit $failed
' sh "$program" "$scratch"
