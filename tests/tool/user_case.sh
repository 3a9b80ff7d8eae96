# Removals as another user (65534), beside the system's rm -rf on the same fixtures.
#   - Empty directories that user may not read (mode 0, mode 0100, a-r inside a tree): rm -rf
#     removes them, and so do rmtree and rm; rmtree's dry run lists them and exits 0.
#   - A directory of mode 0100 that holds an entry: both fail with "Permission denied" and
#     leave it as it was. The dry run cannot look inside: it lists the directory, as the empty
#     one the removal would take, and exits 0 (docs/filesystem.md).
#   - ls of a directory that user may not read fails with "Permission denied".
#   - A top that cannot go (its directory is root's, or sticky and root's): both exit 1, but
#     rm -rf empties the tree first; rmtree refuses before anything goes, and its dry run stops
#     there with exit status 1.
# Needs root and setpriv, and a scratch folder that user can reach; exits 77 (skipped) otherwise.
#   sh user_case.sh <zoraku> <scratch folder>
set -u
program=$1 scratch=$2
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then
  echo "skipped: the other-user cases need root and setpriv"
  exit 77
fi
as_other() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
rm -rf "$scratch" && mkdir -p "$scratch" && chown 65534:65534 "$scratch" || exit 1
if ! as_other "$program" --version >/dev/null 2>&1 || ! as_other test -w "$scratch"; then
  echo "skipped: user 65534 cannot run $program or write in $scratch"
  exit 77
fi

failed=0
fail() { echo "$*"; failed=1; }

# The fixtures, each made in the folder given; made by that user unless noted.
make_inaccessible() { as_other mkdir -m 0 "$1/d"; }
make_search_only() { as_other mkdir -m 0100 "$1/d"; }
make_unreadable_in_tree() {
  as_other mkdir -p "$1/d/a/e" && as_other touch "$1/d/a/f" && as_other chmod a-r "$1/d/a/e"
}
make_search_only_full() { as_other mkdir -p "$1/d/x" && as_other chmod 0100 "$1/d"; }
make_in_roots_directory() {  # d is root's: the user's tree in it can be emptied, not removed
  mkdir -p "$1/d/tree/sub" && touch "$1/d/tree/f" "$1/d/tree/sub/g" &&
    chmod 755 "$1/d" && chown -R 65534:65534 "$1/d/tree"
}
make_sticky() {  # a sticky directory of root's, with root's tree that anyone may empty
  mkdir -m 1777 "$1/d" && mkdir -p "$1/d/tree/sub" && touch "$1/d/tree/f" "$1/d/tree/sub/g" &&
    chmod 777 "$1/d/tree" "$1/d/tree/sub" && chmod 666 "$1/d/tree/f" "$1/d/tree/sub/g"
}

# What is left of a case folder, one path a line, sorted.
left() { (cd "$1" && find . | LC_ALL=C sort); }

# check NAME MAKE TOP SAME [DRY]: the fixture is made once for rm -rf and once for each of
# ours; the exit statuses of rm -rf and rmtree must agree, and the dry run's too unless DRY
# gives its own; with SAME=same what is left must agree too, otherwise ours must leave the
# fixture as it was.
check() {
  name=$1 make=$2 top=$3 same=$4 dry_expected=${5:-}
  for who in rm rmtree dry rm1; do
    mkdir -p "$scratch/$who/$name" && chown 65534:65534 "$scratch/$who/$name" || exit 1
    $make "$scratch/$who/$name" || { echo "$name: cannot make the fixture"; exit 1; }
  done
  before=$(left "$scratch/rmtree/$name")
  (cd "$scratch/rm/$name" && as_other rm -rf "$top" 2>"$scratch/$name.rm.err"); rm_exit=$?
  (cd "$scratch/rmtree/$name" && as_other "$program" rmtree "$top" 2>"$scratch/$name.err")
  ours=$?
  (cd "$scratch/dry/$name" && as_other "$program" rmtree -n "$top" >"$scratch/$name.out" 2>&1)
  dry=$?
  [ $ours -eq $rm_exit ] || fail "$name: rmtree exits $ours, rm -rf $rm_exit: $(cat "$scratch/$name.err")"
  [ $dry -eq "${dry_expected:-$ours}" ] ||
    fail "$name: the dry run exits $dry, the removal $ours: $(cat "$scratch/$name.out")"
  [ "$(left "$scratch/dry/$name")" = "$before" ] || fail "$name: the dry run removed something"
  if [ "$same" = same ]; then
    [ "$(left "$scratch/rmtree/$name")" = "$(left "$scratch/rm/$name")" ] ||
      fail "$name: rmtree leaves $(left "$scratch/rmtree/$name"), rm -rf $(left "$scratch/rm/$name")"
    # An empty directory goes with rm too (a tree does not).
    case $name in *-tree) ;; *)
      (cd "$scratch/rm1/$name" && as_other "$program" rm "$top" 2>"$scratch/$name.rm1.err")
      [ $? -eq $rm_exit ] || fail "$name: zoraku rm differs from rm -rf: $(cat "$scratch/$name.rm1.err")" ;;
    esac
  else
    [ "$(left "$scratch/rmtree/$name")" = "$before" ] ||
      fail "$name: rmtree removed below a top it could not remove: $(left "$scratch/rmtree/$name")"
    [ ! -s "$scratch/$name.out" ] || grep -q '^zoraku: error: the dry run of ' "$scratch/$name.out" ||
      fail "$name: the dry run listed entries: $(cat "$scratch/$name.out")"
  fi
}

check inaccessible make_inaccessible d same
check search-only make_search_only d same
check unreadable-in-tree make_unreadable_in_tree d same
check search-only-full make_search_only_full d same 0
check roots-directory make_in_roots_directory d/tree kept
check sticky make_sticky d/tree kept
grep -q "Permission denied" "$scratch/search-only-full.err" ||
  fail "search-only-full: $(cat "$scratch/search-only-full.err")"
grep -q "Operation not permitted" "$scratch/sticky.err" || fail "sticky: $(cat "$scratch/sticky.err")"
# The dry run says what the removal will do: the empty directories would go.
grep -qx "directory  d" "$scratch/inaccessible.out" || fail "inaccessible: $(cat "$scratch/inaccessible.out")"
grep -qx "directory  d/a/e" "$scratch/unreadable-in-tree.out" ||
  fail "unreadable-in-tree: $(cat "$scratch/unreadable-in-tree.out")"

# ls of a directory that user may not read gives the system's reason, not only the status.
as_other mkdir -m 0 "$scratch/unreadable"
listing=$(cd "$scratch" && as_other "$program" ls unreadable 2>&1)
[ $? -eq 1 ] && echo "$listing" | grep -q "^zoraku: error: cannot list 'unreadable': kStatusNotFound (-50204): Permission denied$" ||
  fail "ls unreadable: $listing"

chmod -R u+rwx "$scratch" 2>/dev/null
exit $failed
