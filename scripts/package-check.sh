#!/usr/bin/env bash
# Builds the packages and proves them as a user meets them: the Debian packages of the posix
# and posix-m32 builds, the Windows zip of the win32 build (and of win32-msvc once that preset
# exists), and the ABI check of libzoraku.so.2 in both directions.
#
#   scripts/package-check.sh [--no-install] [--fresh] [STEP ...]
#
# STEP is one of deb, deb-m32, zip, zip-msvc, abi (default: all that this tree can build).
#   deb, deb-m32  cpack -G DEB; the file list, Depends, shlibs and trigger of each package;
#                 lintian (no error; every warning named in docs/packaging.md); the packages
#                 unpacked with dpkg-deb -x into a scratch root, a find_package and a
#                 pkg-config caller built against it and run, the packaged tool run. As root
#                 (deb only): dpkg -i the three, the callers built against the system paths,
#                 the tool from /usr/bin, dpkg -r again.
#   zip, zip-msvc cpack -G ZIP; the file list; unpacked, a find_package caller built with the
#                 build's toolchain and run under Wine, the packaged zoraku.exe run under Wine.
#   abi           scripts/abi-check.sh on the packaged build, then scratch builds that remove
#                 an export and change a class layout (the check must fail) and add an export
#                 (it must pass and say so).
# Builds live in build/package-PRESET (tests and benchmarks off), scratch work in
# build/package-check. The exit status is non-zero when any step failed.
set -uo pipefail

# grep -q would stop reading early, and under pipefail the writer's SIGPIPE fails the pipe.
quiet_grep() { grep "$@" >/dev/null; }

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$root/build/package-check

usage() {
  sed -n '2,23s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

install=1
fresh=()
steps=()
for arg in "$@"; do
  case $arg in
    -h|--help) usage; exit 0 ;;
    --no-install) install=0 ;;
    --fresh) fresh=(--fresh) ;;
    deb|deb-m32|zip|zip-msvc|abi) steps+=("$arg") ;;
    *) echo "package-check.sh: unknown argument '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done
has_preset() { grep -q "\"name\": \"$1\"" "$root/CMakePresets.json"; }
if [ ${#steps[@]} -eq 0 ]; then
  steps=(deb deb-m32 zip)
  has_preset win32-msvc && steps+=(zip-msvc)
  steps+=(abi)
fi

source "$root/scripts/packages.sh"
if [ $install -eq 1 ]; then
  zoraku_require_packages "${ZORAKU_PACKAGES_ALL[@]}" || exit 1
fi
source "$root/scripts/wine-server.sh"
trap zoraku_wineserver_stop EXIT

failures=()
fail() { echo "package-check: FAILED: $*" >&2; failures+=("$*"); }
note() { echo "package-check: $*"; }

# build_preset PRESET: configures and builds build/package-PRESET; echoes nothing.
build_preset() {
  local preset=$1 dir=$root/build/package-$1
  (cd "$root" && cmake --preset "$preset" -B "$dir" "${fresh[@]}" -DZORAKU_BUILD_TESTS=OFF \
     -DZORAKU_BUILD_BENCHMARKS=OFF >"$work/configure-$preset.log" 2>&1) ||
    { cat "$work/configure-$preset.log"; return 1; }
  cmake --build "$dir" >"$work/build-$preset.log" 2>&1 || { tail -40 "$work/build-$preset.log"; return 1; }
}

# run_cpack PRESET GENERATOR: fresh packages in build/package-PRESET/packages.
run_cpack() {
  local dir=$root/build/package-$1
  rm -rf "$dir/packages"
  (cd "$dir" && cpack -G "$2" >"$work/cpack-$1.log" 2>&1) || { cat "$work/cpack-$1.log"; return 1; }
}

# cache_value PRESET NAME
cache_value() {
  sed -n "s/^$2:[A-Z]*=//p" "$root/build/package-$1/CMakeCache.txt" | head -1
}

# consumer PRESET STEP PREFIX [-DNAME=VALUE ...]: one step of the consumer test
# (tests/consumer/consumer.cmake) against a tree that is not a build's install.
consumer() {
  local preset=$1 step=$2 prefix=$3
  shift 3
  local dir=$root/build/package-$preset
  cmake -DSTEP="$step" -DPREFIX="$prefix" -DWORK="$work/$preset-consumer" \
    -DPROJECT_DIR="$root/tests/consumer/project" -DGENERATOR=Ninja \
    "-DCXX=$(cache_value "$preset" CMAKE_CXX_COMPILER)" \
    "-DCXX_FLAGS=$(cache_value "$preset" CMAKE_CXX_FLAGS)" \
    "-DTOOLCHAIN=$(cache_value "$preset" CMAKE_TOOLCHAIN_FILE)" \
    "$@" -P "$root/tests/consumer/consumer.cmake"
}

# file_list DEB: its files and links, one a line, without the leading ./ (links as NAME -> TARGET).
file_list() {
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +\.\//, ""); print }' |
    LC_ALL=C sort
}

# api_files PRESET PREFIX: the files of the build's API reference under PREFIX (docs/CMakeLists.txt
# installs them into share/doc/zoraku/api); fails when the build made none.
api_files() {
  local html=$root/build/package-$1/docs/api/html
  [ -f "$html/index.html" ] || { fail "$1: the build made no API reference (is doxygen installed?)"; return 1; }
  (cd "$html" && find . -type f | sed "s|^\./|$2share/doc/zoraku/api/|")
}

# same_list WHAT EXPECTED ACTUAL: reports the difference.
same_list() {
  if [ "$2" != "$3" ]; then
    fail "$1: the files are not the expected ones (< expected, > packaged):"
    diff <(echo "$2") <(echo "$3") >&2
    return 1
  fi
}

# The warnings we leave are explained in docs/packaging.md, each under its tag's name.
lint() {
  local deb=$1 name out
  name=$(basename "$deb" .deb)
  out=$(lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1)
  local rc=$?
  out=$(echo "$out" | grep -v 'running with root privileges')
  echo "$out" > "$work/lintian-$name.txt"
  if [ -z "$out" ]; then
    note "lintian $name: clean"
  else
    echo "$out" | sed "s/^/lintian $name: /"
  fi
  [ $rc -eq 0 ] || fail "lintian reports errors on $name (exit $rc)"
  local tag
  for tag in $(echo "$out" | sed -n 's/^[EW]: [^:]*: \([a-z0-9-]*\).*/\1/p' | sort -u); do
    grep -q "\`$tag\`" "$root/docs/packaging.md" ||
      fail "lintian $name: $tag is not explained in docs/packaging.md"
  done
}

version=$(sed -n 's/^project(zoraku VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

check_deb() {  # check_deb PRESET
  local preset=$1 dir=$root/build/package-$1
  note "== Debian packages of $preset"
  build_preset "$preset" || { fail "$preset: the build failed"; return; }
  run_cpack "$preset" DEB || { fail "$preset: cpack -G DEB failed"; return; }
  local libdir arch multiarch
  libdir=$(cache_value "$preset" CMAKE_INSTALL_LIBDIR)
  multiarch=${libdir#lib/}
  case $multiarch in
    x86_64-linux-gnu) arch=amd64 ;;
    i386-linux-gnu) arch=i386 ;;
    *) fail "$preset: the library folder is $libdir, not a multiarch folder"; return ;;
  esac
  local lib dev tools
  lib=$(ls "$dir"/packages/libzoraku2_*_$arch.deb 2>/dev/null)
  dev=$(ls "$dir"/packages/libzoraku-dev_*_$arch.deb 2>/dev/null)
  tools=$(ls "$dir"/packages/zoraku-tools_*_$arch.deb 2>/dev/null)
  if [ -z "$lib" ] || [ -z "$dev" ] || [ -z "$tools" ]; then
    fail "$preset: cpack did not make the three packages for $arch:"; ls "$dir/packages" >&2
    return
  fi
  local debver
  debver=$(dpkg-deb -f "$lib" Version)
  [[ $debver == "$version"-* ]] || fail "$preset: libzoraku2 is version $debver, the project $version"
  note "$(basename "$lib") $(basename "$dev") $(basename "$tools")"

  local L=usr/lib/$multiarch
  same_list libzoraku2 "$(printf '%s\n' "$L/libbrasku.so" "$L/libtaviru.so" "$L/libzorakk.so" \
      "$L/libzoraku.so.2 -> libzoraku.so.$version" "$L/libzoraku.so.$version" \
      usr/share/doc/libzoraku2/changelog.Debian.gz usr/share/doc/libzoraku2/copyright)" \
    "$(file_list "$lib")"
  local headers api
  headers=$(cd "$root/include" && find zoraku taviru brasku zorakk -type f | sed 's|^|usr/include/|')
  api=$(api_files "$preset" usr/)
  same_list libzoraku-dev "$(printf '%s\n' $headers $api "$L/cmake/zoraku/zorakuConfig.cmake" \
      "$L/cmake/zoraku/zorakuConfigVersion.cmake" "$L/cmake/zoraku/zorakuTargets-release.cmake" \
      "$L/cmake/zoraku/zorakuTargets.cmake" "$L/libzoraku.so -> libzoraku.so.2" \
      "$L/pkgconfig/zoraku.pc" usr/share/doc/libzoraku-dev/changelog.Debian.gz \
      usr/share/doc/libzoraku-dev/copyright | LC_ALL=C sort)" "$(file_list "$dev")"
  same_list zoraku-tools "$(printf '%s\n' usr/bin/zoraku usr/share/doc/zoraku-tools/changelog.Debian.gz \
      usr/share/doc/zoraku-tools/copyright usr/share/man/man1/zoraku.1.gz)" "$(file_list "$tools")"

  # Depends: the exact runtime for the other two; the system libraries from dpkg-shlibdeps.
  local deb field
  for deb in "$lib" "$dev" "$tools"; do
    field=$(dpkg-deb -f "$deb" Architecture)
    [ "$field" = "$arch" ] || fail "$(basename "$deb"): Architecture $field, not $arch"
  done
  for deb in "$dev" "$tools"; do
    field=$(dpkg-deb -f "$deb" Depends)
    [[ ", $field, " == *", libzoraku2 (= $debver), "* ]] ||
      fail "$(basename "$deb"): Depends '$field' lacks libzoraku2 (= $debver)"
  done
  for deb in "$lib" "$tools"; do
    field=$(dpkg-deb -f "$deb" Depends)
    [[ $field == *"libc6 (>= "* && $field == *"libstdc++6 (>= "* ]] ||
      fail "$(basename "$deb"): Depends '$field' lacks the C and C++ runtimes"
  done
  local control=$work/$preset-control
  rm -rf "$control" && dpkg-deb -e "$lib" "$control"
  grep -qx 'activate-noawait ldconfig' "$control/triggers" 2>/dev/null ||
    fail "libzoraku2: no ldconfig trigger"
  grep -qx "libzoraku 2 libzoraku2 (>= $debver)" "$control/shlibs" 2>/dev/null ||
    fail "libzoraku2: shlibs is '$(cat "$control/shlibs" 2>/dev/null)'"

  lint "$lib"; lint "$dev"; lint "$tools"

  # The packages unpacked into a scratch root, the way dpkg lays them out.
  local sysroot=$work/$preset-root
  rm -rf "$sysroot" && mkdir -p "$sysroot"
  for deb in "$lib" "$dev" "$tools"; do dpkg-deb -x "$deb" "$sysroot"; done
  local so=$sysroot/$L/libzoraku.so.$version
  readelf -d "$so" | quiet_grep 'SONAME.*\[libzoraku\.so\.2\]' || fail "$preset: libzoraku.so.$version has no SONAME libzoraku.so.2"
  readelf -S "$so" | quiet_grep '\.debug_info' && fail "$preset: the packaged library is not stripped"
  local step
  for step in find_package pkg_config installed_tool; do
    if consumer "$preset" $step "$sysroot/usr" -DLIBDIR="$libdir" -DBINDIR=bin \
         >"$work/$preset-$step.log" 2>&1; then
      note "$preset: $step against the unpacked packages: passed"
    else
      cat "$work/$preset-$step.log" >&2
      fail "$preset: $step against the unpacked packages"
    fi
  done

  [ "$preset" = posix ] && system_install "$lib" "$dev" "$tools"
}

# As root: the packages installed for real, a caller built against the system's paths alone,
# the tool from /usr/bin, and the packages removed again. Packages of that name that are
# already installed are the machine owner's: then this step leaves the system alone.
system_install() {
  if [ "$(id -u)" -ne 0 ]; then
    note "not root: dpkg -i of the packages skipped"
    return
  fi
  (
    # One run's packages at a time on a shared machine.
    flock 9
    if dpkg-query -W -f='${db:Status-Abbrev}' libzoraku2 libzoraku-dev zoraku-tools 2>/dev/null | quiet_grep i; then
      exit 3
    fi
    trap 'dpkg -P zoraku-tools libzoraku-dev libzoraku2 >/dev/null 2>&1' EXIT
    dpkg -i "$@" >"$work/dpkg-i.log" 2>&1 || { cat "$work/dpkg-i.log" >&2; echo "dpkg -i failed" >&2; exit 1; }
    ldconfig -p | quiet_grep -E 'libzoraku\.so\.2 .*=> (/usr)?/lib/' || { echo "ld.so does not know libzoraku.so.2" >&2; exit 1; }
    local sys=$work/system
    rm -rf "$sys" && mkdir -p "$sys"
    cmake -S "$root/tests/consumer/project" -B "$sys/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      >"$sys/configure.log" 2>&1 || { cat "$sys/configure.log" >&2; echo "find_package against /usr failed" >&2; exit 1; }
    grep -q '^zoraku_DIR:PATH=/usr/lib/' "$sys/cmake/CMakeCache.txt" || { echo "find_package did not find the system's package" >&2; exit 1; }
    cmake --build "$sys/cmake" >"$sys/build.log" 2>&1 || { cat "$sys/build.log" >&2; exit 1; }
    # shellcheck disable=SC2046
    c++ -std=c++17 "$root/tests/consumer/project/main.cpp" $(pkg-config --cflags --libs zoraku) \
      -o "$sys/pkg-config-consumer" || { echo "the pkg-config caller did not build" >&2; exit 1; }
    local program out
    for program in "$sys/cmake/consumer" "$sys/pkg-config-consumer"; do
      out=$("$program") && [[ $out == "consumer: zoraku "*" works" ]] ||
        { echo "$program printed '$out'" >&2; exit 1; }
      ldd "$program" | quiet_grep -E 'libzoraku\.so\.2 => (/usr)?/lib/' || { echo "$program does not load /usr's library" >&2; exit 1; }
    done
    out=$(/usr/bin/zoraku info --json) && [[ $out == *'"load_status": 0'* ]] ||
      { echo "/usr/bin/zoraku info --json printed: $out" >&2; exit 1; }
    dpkg -r zoraku-tools libzoraku-dev libzoraku2 >"$work/dpkg-r.log" 2>&1 || { cat "$work/dpkg-r.log" >&2; exit 1; }
    # Removed, the runtime stays known to dpkg (it has maintainer scripts) until purged.
    dpkg -P zoraku-tools libzoraku-dev libzoraku2 >>"$work/dpkg-r.log" 2>&1 || { cat "$work/dpkg-r.log" >&2; exit 1; }
    trap - EXIT
    local left
    for left in /usr/bin/zoraku /usr/lib/*/libzoraku.so.2 /usr/include/zoraku; do
      [ ! -e "$left" ] || { echo "$left is still there after dpkg -r" >&2; exit 1; }
    done
  ) 9>/tmp/zoraku-package-check.lock
  local rc=$?
  if [ $rc -eq 0 ]; then
    note "posix: dpkg -i, callers against /usr, /usr/bin/zoraku, dpkg -r: passed"
  elif [ $rc -eq 3 ]; then
    note "zoraku packages are installed on this system already: dpkg -i skipped"
  else
    fail "posix: the installed packages (dpkg -i ... dpkg -r)"
  fi
}

check_zip() {  # check_zip PRESET
  local preset=$1 dir=$root/build/package-$1
  note "== Windows zip of $preset"
  build_preset "$preset" || { fail "$preset: the build failed"; return; }
  run_cpack "$preset" ZIP || { fail "$preset: cpack -G ZIP failed"; return; }
  local flavour zip
  flavour=$(cache_value "$preset" ZORAKU_PACKAGE_FLAVOUR)
  zip=$dir/packages/zoraku-$version-$flavour.zip
  [ "$flavour" = "$preset" ] || fail "$preset: the zip's flavour is '$flavour'"
  [ -f "$zip" ] || { fail "$preset: no $zip"; ls "$dir/packages" >&2; return; }
  note "$(basename "$zip")"
  local unpacked=$work/$preset-zip
  rm -rf "$unpacked" && mkdir -p "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "$zip") || { fail "$preset: the zip does not unpack"; return; }
  local top=$unpacked/zoraku-$version-$flavour
  local headers api files abi=() steps=(find_package installed_tool)
  headers=$(cd "$root/include" && find zoraku taviru brasku zorakk -type f | sed 's|^|include/|')
  api=$(api_files "$preset" "")
  # mingw names import libraries libNAME.dll.a, the Microsoft toolchain NAME.lib; that flavour
  # has no tool, and ships its start-up code and the C runtime's import library for callers.
  if [ "$flavour" = win32-msvc ]; then
    files="lib/zoraku.lib lib/taviru.lib lib/brasku.lib lib/zoraku_runtime.lib lib/ucrtbase.lib"
    abi=(-DTARGET_MICROSOFT_ABI=ON)
    steps=(find_package)
  else
    files="bin/zoraku.exe lib/libzoraku.dll.a lib/libtaviru.dll.a lib/libbrasku.dll.a"
  fi
  same_list "$(basename "$zip")" "$(printf '%s\n' LICENSE bin/zoraku.dll bin/taviru.dll \
      bin/brasku.dll bin/zorakk.dll $files $headers $api lib/cmake/zoraku/zorakuConfig.cmake \
      lib/cmake/zoraku/zorakuConfigVersion.cmake lib/cmake/zoraku/zorakuTargets-release.cmake \
      lib/cmake/zoraku/zorakuTargets.cmake lib/pkgconfig/zoraku.pc | LC_ALL=C sort)" \
    "$(cd "$top" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
  zoraku_wineserver_start >/dev/null || { fail "$preset: wineserver"; return; }
  local step
  for step in "${steps[@]}"; do
    if consumer "$preset" $step "$top" -DLIBDIR=lib -DBINDIR=bin -DTARGET_WINDOWS=ON "${abi[@]}" \
         "-DEMULATOR=$root/scripts/wine-run.sh" >"$work/$preset-$step.log" 2>&1; then
      note "$preset: $step against the unpacked zip under Wine: passed"
    else
      cat "$work/$preset-$step.log" >&2
      fail "$preset: $step against the unpacked zip under Wine"
    fi
  done
}

# abi_probe NAME EXPECTED-EXIT REPORT-PATTERN PATCH-FUNCTION: a scratch copy of the sources,
# patched, its library built and checked against the baseline; the report must name the change.
abi_probe() {
  local name=$1 expected=$2 pattern=$3 patch=$4
  local src=$work/abi-$name build=$work/abi-$name-build
  rm -rf "$src" && mkdir -p "$src"
  (cd "$root" && tar -c --exclude=./build --exclude=./.git . | tar -x -C "$src")
  (cd "$src" && $patch) || { fail "abi probe $name: the patch did not apply"; return; }
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORAKU_BUILD_TESTS=OFF \
    -DZORAKU_BUILD_BENCHMARKS=OFF -DZORAKU_BUILD_TOOLS=OFF >"$build.log" 2>&1 &&
    cmake --build "$build" --target zoraku >>"$build.log" 2>&1 ||
    { tail -30 "$build.log" >&2; fail "abi probe $name: the scratch build failed"; return; }
  local out rc
  out=$("$root/scripts/abi-check.sh" "$build/lib/libzoraku.so.2" 2>&1)
  rc=$?
  echo "$out" > "$work/abi-$name.txt"
  if [ $rc -ne "$expected" ]; then
    echo "$out" >&2
    fail "abi probe $name: abi-check answered $rc, not $expected"
    return
  fi
  if ! echo "$out" | quiet_grep -E "$pattern"; then
    echo "$out" >&2
    fail "abi probe $name: the report does not show the change ($pattern)"
    return
  fi
  note "abi probe $name: abi-check answered $rc as it should: $(echo "$out" | grep '^abi-check' | tail -1)"
  echo "$out" | grep -E '^  \[[A-Z]\]|summary:' | sed "s/^/  $name: /"
}
# Hides one exported function, as deleting it would.
probe_removed() {
  local symbol
  symbol=$(nm -D --defined-only "$root/build/package-posix/lib/libzoraku.so.2" | awk '$3 ~ /nZORAK1004xpow/ { print $3; exit }')
  [ -n "$symbol" ] && sed -i "s/^  local:$/  local:\n    $symbol;/" src/zoraku.map && grep -q "$symbol" src/zoraku.map
}
# One more member in an exported class: its size and every function taking it change.
probe_layout() {
  sed -i 's/^  u32 seed_;$/  u32 seed_;\n  u32 abiProbe_;/' include/zoraku/numeric.h && grep -q abiProbe_ include/zoraku/numeric.h
}
# A new exported function: compatible.
probe_added() {
  cat > src/numeric/abi_probe.cpp <<'CPP'
#include <zoraku/export.h>
namespace nZORAK100 {
ZORAKU_API unsigned long abiProbeAdded(unsigned long value) { return value + 1; }
}
CPP
}

check_abi() {
  note "== ABI of libzoraku.so.2"
  [ -f "$root/build/package-posix/lib/libzoraku.so.2" ] || build_preset posix ||
    { fail "posix: the build failed"; return; }
  if "$root/scripts/abi-check.sh" "$root/build/package-posix/lib/libzoraku.so.2" >"$work/abi-build.txt" 2>&1; then
    note "$(grep '^abi-check' "$work/abi-build.txt" | tail -1)"
  else
    cat "$work/abi-build.txt" >&2
    fail "the build's libzoraku.so.2 breaks the baseline's interface"
  fi
  if [ -f "$root/build/package-posix-m32/lib/libzoraku.so.2" ]; then
    if "$root/scripts/abi-check.sh" "$root/build/package-posix-m32/lib/libzoraku.so.2" >"$work/abi-build-m32.txt" 2>&1; then
      note "$(grep '^abi-check' "$work/abi-build-m32.txt" | tail -1)"
    else
      cat "$work/abi-build-m32.txt" >&2
      fail "the -m32 build's libzoraku.so.2 breaks the baseline's interface"
    fi
  fi
  abi_probe removed 1 "^ *\\[D\\] 'function .*nZORAK100::xpow\\(" probe_removed
  abi_probe layout 1 "^ *\\[C\\] .*nZORAK100::tRandom::" probe_layout
  abi_probe added 0 "^ *\\[A\\] 'function .*nZORAK100::abiProbeAdded\\(" probe_added
}

mkdir -p "$work"
for step in "${steps[@]}"; do
  started=$SECONDS
  case $step in
    deb) check_deb posix ;;
    deb-m32) check_deb posix-m32 ;;
    zip) check_zip win32 ;;
    zip-msvc) check_zip win32-msvc ;;
    abi) check_abi ;;
  esac
  note "$step took $((SECONDS - started)) s"
done

echo
if [ ${#failures[@]} -gt 0 ]; then
  printf 'package-check: FAILED: %s\n' "${failures[@]}"
  exit 1
fi
note "all passed (${steps[*]})"
