#!/usr/bin/env bash
# Runs what the documentation says a user can run, against an installed build, and builds the
# API reference from the public headers with every doxygen warning an error.
#
#   scripts/docs-check.sh BUILD_DIR [FILE.md ...]
#
# BUILD_DIR is a native build (e.g. build/posix); it is installed into a scratch prefix first.
# FILE.md defaults to README.md, docs/*.md, tools/zoraku/README.md, bench/README.md and
# examples/README.md (whose blocks build examples/ and examples/starter/ against the installed
# tree). The API reference (docs/Doxyfile) is built into the scratch folder first: any warning
# (a public name left undocumented, a broken command in a comment) fails the check. A fenced
# block is checked when its info string marks it (other blocks are illustrations and stay out,
# e.g. the Windows-only lines and what needs root, a mount or a device):
#   ```sh run              a shell block, run with bash -e in a scratch folder
#   ```console run         a transcript: each line starting with '$ ' is a command (a line
#                          ending in '\' continues it on the next, whose '> ' prompt is
#                          dropped); the commands run in order in one bash in that folder, as
#                          typed at a prompt (no -e; what one exports or changes stays for the
#                          next; 'CMD; echo $?' shows a status). The lines up to the next command
#                          are its expected output, standard output and standard error
#                          together, compared line by line exactly, except that '...' within a
#                          line stands for any text and a line of only '...' for any number of
#                          lines. The exit status is not compared by itself: the output (an
#                          error message, an echoed status) is the check
#   ```LANG file NAME      a file's text (a store, a configuration), written to NAME in that
#                          folder for the later blocks of the page; nothing is run
#   ```cmake project       a CMake snippet, wrapped in a project that builds app from app.cpp,
#                          configured against the install, built and run
# In every block the prefix /opt/zoraku stands for the scratch prefix, and build/posix for
# BUILD_DIR, so the lines stay what a user types. Blocks run with the installed bin/ first on
# PATH, LC_ALL=C.UTF-8, and none of the variables the libraries read (ZORAKU_REGISTRY,
# TAVIRU_*, BRASKU_*, ZORAKK_*) unless a block sets them; the source tree's docs/examples/ and
# examples/ are copied into each folder, so docs/examples/registry.reg names the example store
# and examples/ the example programs. Each page gets its own scratch folder; the blocks of a
# page run in order and see what earlier ones made. Needs doxygen (scripts/packages.sh; as root
# it is installed when missing). The exit status is non-zero when any block or the reference
# failed.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
case "${1:-}" in
  ""|-h|--help) sed -n '2,37s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; [ -n "${1:-}" ]; exit $? ;;
esac
build=$(cd "$1" && pwd) || exit 2
shift
pages=("$@")
[ ${#pages[@]} -gt 0 ] ||
  pages=("$root/README.md" "$root"/docs/*.md "$root/tools/zoraku/README.md" "$root/bench/README.md"
         "$root/examples/README.md")
source "$root/scripts/packages.sh"
zoraku_require_packages doxygen >&2 || { echo "docs-check: doxygen is needed for the API reference" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zoraku-docs.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/opt/zoraku
# The build's library folder (on Debian the multiarch one, lib/x86_64-linux-gnu).
libdir=$prefix/$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; echo "docs-check: installing $build FAILED" >&2; exit 1; }

# The user's words, with the two places swapped for this run's.
localise() { sed -e "s#/opt/zoraku#$prefix#g" -e "s#build/posix#$build#g"; }

# What a block sees: the installed tool first, a fixed locale, nothing the libraries read.
unset ZORAKU_REGISTRY $(compgen -e | grep -E '^(TAVIRU|BRASKU|ZORAKK)_')
export PATH="$prefix/bin:$PATH" LC_ALL=C.UTF-8

# Exit status 0 when the output (file 2) is what the transcript expects (file 1).
matches() {
  perl -e '
    open(my $e, "<", $ARGV[0]) or die; open(my $o, "<", $ARGV[1]) or die;
    my $pattern = "";
    while (my $line = <$e>) {
      chomp $line;
      $pattern .= $line eq "..." ? "(?:[^\\n]*\\n)*?"
                                 : join("[^\\n]*", map { quotemeta } split(/\.\.\./, $line, -1)) . "\\n";
    }
    local $/; my $out = <$o> // "";
    $out .= "\n" if length($out) && substr($out, -1) ne "\n";
    exit($out =~ /\A$pattern\z/ ? 0 : 1);' "$1" "$2"
}

run_console() {  # transcript file, work folder; the report goes to standard output
  local text=$1 work=$2 status=0 n=0 continuing=0 line i
  local base=$scratch/console script=$scratch/console.sh
  # One shell for the whole transcript, as at a prompt: what a command exports or changes
  # stays for the next; each command's output goes to a file of its own.
  : >"$script"
  while IFS= read -r line || [ -n "$line" ]; do
    if [ $continuing -eq 1 ]; then
      line=${line#'> '}
      printf '%s\n' "$line" | tee -a "$base.cmd.$n" >>"$script"
    elif [[ $line == '$ '* ]]; then
      [ $n -gt 0 ] && printf '} >%q 2>&1\necho $? >%q\n' "$base.out.$n" "$base.code.$n" >>"$script"
      n=$((n + 1))
      printf '%s\n' "${line#'$ '}" >"$base.cmd.$n"
      printf '{ %s\n' "${line#'$ '}" >>"$script"
      : >"$base.expected.$n"
    elif [ $n -gt 0 ]; then
      printf '%s\n' "$line" >>"$base.expected.$n"
      continue
    else
      echo "output before the first command: $line"; status=1; continue
    fi
    [[ $line == *'\' ]] && continuing=1 || continuing=0
  done < <(localise <"$text")
  [ $n -gt 0 ] && printf '} >%q 2>&1\necho $? >%q\n' "$base.out.$n" "$base.code.$n" >>"$script"
  (cd "$work" && bash "$script") >"$base.rest" 2>&1
  for ((i = 1; i <= n; i++)); do
    [ -f "$base.out.$i" ] || : >"$base.out.$i"
    if ! matches "$base.expected.$i" "$base.out.$i"; then
      status=1
      echo "\$ $(cat "$base.cmd.$i")    (exit $(cat "$base.code.$i" 2>/dev/null || echo "none: the transcript ended"))"
      diff -u --label expected --label output "$base.expected.$i" "$base.out.$i"
    fi
  done
  rm -f "$base".*
  return $status
}

failed=0
checked=0

# The API reference, from the source tree's headers: every warning is a failure.
if (cd "$root" && ZORAKU_API_OUTPUT="$scratch/api" ZORAKU_VERSION=check \
      doxygen docs/Doxyfile) >"$scratch/api.log" 2>&1 && ! grep -q . "$scratch/api.log" &&
   [ -f "$scratch/api/html/index.html" ]; then
  echo "docs-check: API reference built without a warning"
else
  failed=1
  echo "docs-check: FAILED: the API reference (docs/Doxyfile) has warnings or did not build:" >&2
  sed 's/^/  | /' "$scratch/api.log" >&2
fi

run_block() {  # page, line, kind, name, text file
  local page=$1 line=$2 kind=$3 name=$4 text=$5 work=$6 log=$scratch/block.log status=0
  case $kind in
    run)
      (cd "$work" && localise <"$text" | bash -e) >"$log" 2>&1 || status=$? ;;
    file)
      cp "$text" "$work/$name" 2>"$log" || status=$? ;;
    console)
      run_console "$text" "$work" >"$log" 2>&1 || status=$? ;;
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
    echo "docs-check: FAILED: $relative:$line (\`\`\`$kind${name:+ $name}), exit $status" >&2
    sed 's/^/  | /' "$log" >&2
  fi
}

for page in "${pages[@]}"; do
  relative=${page#"$root"/}
  work="$scratch/pages/${relative//\//_}"
  mkdir -p "$work/docs"
  cp -r "$root/docs/examples" "$work/docs/examples"
  cp -r "$root/examples" "$work/examples"
  # One record per marked block: line, kind, name; the block's text in a file of its own.
  n=0
  while IFS=$'\t' read -r line kind name; do
    n=$((n + 1))
    run_block "$page" "$line" "$kind" "$name" "$scratch/block.$n" "$work"
  done < <(awk -v out="$scratch/block." '
    !inside && /^```(sh run|console run|cpp program [^ ]+|[^ `]+ file [^ ]+|cmake project)[ \t]*$/ {
      inside = 1; count++; file = out count
      split(substr($0, 4), info, " ")
      kind = info[1] == "sh" ? "run" : info[1] == "console" ? "console" : info[2]
      record = sprintf("%d\t%s\t%s", NR, kind, kind == "program" || kind == "file" ? info[3] : "")
      printf "" > file; next
    }
    # The record goes out once its text is complete on disk.
    inside && /^```[ \t]*$/ { inside = 0; close(file); print record; fflush(); next }
    inside { print >> file }
  ' "$page")
done

echo "docs-check: $checked blocks checked, $([ $failed -eq 0 ] && echo "all passed" || echo "some FAILED")"
exit $failed
