#!/usr/bin/env bash
# Builds the packages and proves them as a user meets them: the Debian packages of the posix
# and posix-m32 builds, the Windows zips of the win32 and win32-msvc builds, the ABI check of
# libzoraku.so.2, and that every package says the project's version.
#
#   scripts/package-check.sh [--no-install] [--fresh] [STEP ...]
#
# STEP is one of deb, deb-m32, multiarch, zip, zip-msvc, abi, version (default: all of them).
#   deb, deb-m32  cpack -G DEB; the file list, Depends, Multi-Arch, shlibs and trigger of each
#                 package; lintian (no error; every warning named in docs/packaging.md); the
#                 packages unpacked with dpkg-deb -x into a scratch root, a find_package and a
#                 pkg-config caller built against it and run, the packaged tool run. As root
#                 (deb only): dpkg -i the three, the callers built against the system paths,
#                 the tool from /usr/bin, dpkg -r again.
#   multiarch     as root: dpkg unpacks the amd64 and i386 runtime and development packages
#                 side by side into one scratch root; each architecture's caller runs there.
#   zip, zip-msvc cpack -G ZIP; the file list; unzipped into a fresh folder outside the tree:
#                 no file names a folder of the build machine; the caller built with
#                 find_package and the zip's toolchain file and run under Wine, README.txt's
#                 recipes run as written (Visual C++ through clang-cl, the flavour's own
#                 toolchain, mingw), the symbols resolve an export to its source line, every
#                 DLL and program carries the version resource (zoraku.exe its manifest), the
#                 export tables against abi/, the packaged zoraku.exe run under Wine.
#   abi           scripts/abi-check.sh on the packaged build, then scratch builds that remove
#                 an export and change a class layout (the check must fail) and add an export
#                 (it must pass and say so).
#   version       the CMake package, zoraku.pc, the Debian packages and changelog, the zips,
#                 CHANGELOG.md and the manual page name the project version.
# Builds live in build/package-PRESET (tests and benchmarks off), scratch work in
# build/package-check. The exit status is non-zero when any step failed.
set -uo pipefail

# grep -q would stop reading early, and under pipefail the writer's SIGPIPE fails the pipe.
quiet_grep() { grep "$@" >/dev/null; }

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$root/build/package-check

usage() {
  sed -n '2,32s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

install=1
fresh=()
steps=()
for arg in "$@"; do
  case $arg in
    -h|--help) usage; exit 0 ;;
    --no-install) install=0 ;;
    --fresh) fresh=(--fresh) ;;
    deb|deb-m32|multiarch|zip|zip-msvc|abi|version) steps+=("$arg") ;;
    *) echo "package-check.sh: unknown argument '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done
has_preset() { grep -q "\"name\": \"$1\"" "$root/CMakePresets.json"; }
if [ ${#steps[@]} -eq 0 ]; then
  steps=(deb deb-m32 multiarch zip)
  has_preset win32-msvc && steps+=(zip-msvc)
  steps+=(abi version)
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
  # The libraries co-install with the other architecture's; either tool serves both.
  local pair
  for pair in "$lib:same" "$dev:same" "$tools:foreign"; do
    field=$(dpkg-deb -f "${pair%:*}" Multi-Arch)
    [ "$field" = "${pair##*:}" ] || fail "$(basename "${pair%:*}"): Multi-Arch '$field', not ${pair##*:}"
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

# ---- Multi-Arch: the amd64 and i386 packages side by side ---------------------------------

# The runtime and development packages of both architectures unpacked by dpkg into one scratch
# root with its own database: dpkg installs a Multi-Arch: same package beside its other
# architecture only when every file they share is identical, and replaces it otherwise. Then
# the consumer test's caller of each architecture is built against that root and run.
check_multiarch() {
  note "== amd64 and i386 side by side"
  local preset
  for preset in posix posix-m32; do
    if ! ls "$root/build/package-$preset/packages/"libzoraku2_*.deb >/dev/null 2>&1; then
      { build_preset "$preset" && run_cpack "$preset" DEB; } || { fail "$preset: no packages"; return; }
    fi
  done
  if [ "$(id -u)" -ne 0 ]; then
    note "not root: dpkg --root cannot unpack as the packages' owner; side by side skipped"
    return
  fi
  local scratch=$work/multiarch-root admin
  admin=$scratch/var/lib/dpkg
  rm -rf "$scratch" && mkdir -p "$admin/info" "$admin/updates" "$admin/triggers" &&
    touch "$admin/status" "$admin/available" || { fail "multiarch: no scratch root"; return; }
  local dpkg_scratch=(dpkg "--root=$scratch" "--admindir=$admin" --force-depends
                      --force-script-chrootless --force-not-root)
  "${dpkg_scratch[@]}" --add-architecture amd64 && "${dpkg_scratch[@]}" --add-architecture i386 ||
    { fail "multiarch: dpkg --add-architecture in the scratch root"; return; }
  local packages=(
    "$root"/build/package-posix/packages/libzoraku2_*_amd64.deb
    "$root"/build/package-posix/packages/libzoraku-dev_*_amd64.deb
    "$root"/build/package-posix-m32/packages/libzoraku2_*_i386.deb
    "$root"/build/package-posix-m32/packages/libzoraku-dev_*_i386.deb)
  if ! "${dpkg_scratch[@]}" --unpack "${packages[@]}" >"$work/multiarch-dpkg.log" 2>&1; then
    cat "$work/multiarch-dpkg.log" >&2
    fail "multiarch: dpkg does not unpack the amd64 and i386 packages side by side"
    return
  fi
  local listed
  listed=$(dpkg-query "--admindir=$admin" -W -f='${Package}:${Architecture} ${db:Status-Abbrev}\n' | LC_ALL=C sort)
  if [ "$listed" != "$(printf '%s\n' 'libzoraku-dev:amd64 iU ' 'libzoraku-dev:i386 iU ' 'libzoraku2:amd64 iU ' 'libzoraku2:i386 iU ')" ]; then
    fail "multiarch: dpkg's database after unpacking both architectures is not the four packages:"
    echo "$listed" >&2
    return
  fi
  # The files both architectures ship: identical, as Multi-Arch: same requires.
  local shared
  shared=$(LC_ALL=C comm -12 <({ file_list "${packages[0]}"; file_list "${packages[1]}"; } | LC_ALL=C sort) \
                             <({ file_list "${packages[2]}"; file_list "${packages[3]}"; } | LC_ALL=C sort) | grep -c .)
  note "multiarch: dpkg unpacked libzoraku2 and libzoraku-dev for amd64 and i386 into one root (it found the $shared files both architectures ship identical)"
  local libdir
  for preset in posix posix-m32; do
    libdir=$(cache_value "$preset" CMAKE_INSTALL_LIBDIR)
    if consumer "$preset" find_package "$scratch/usr" -DLIBDIR="$libdir" -DBINDIR=bin \
         >"$work/multiarch-$preset.log" 2>&1; then
      note "multiarch: the ${libdir#lib/} caller against the shared root: passed"
    else
      cat "$work/multiarch-$preset.log" >&2
      fail "multiarch: the $preset caller against the shared root"
    fi
  done
}

# ---- One version -------------------------------------------------------------------------

# Every place a user reads the version from says the project's: the CMake package, the
# pkg-config file, the Debian packages and their changelog, the zips' names, CHANGELOG.md's
# newest release. (The packed version is checked where the consumer and the tool run, the
# version resources in the zip steps.)
check_versions() {
  note "== One version: $version"
  local problems=() deb
  local config
  config=$(find "$root/build/package-posix" -path '*/package/zorakuConfigVersion.cmake' | head -1)
  [ -n "$config" ] && grep -qx "set(PACKAGE_VERSION \"$version\")" "$config" ||
    problems+=("the CMake package's version file ($config)")
  grep -qx "Version: $version" "$root/build/package-posix/package/zoraku.pc" 2>/dev/null ||
    problems+=("zoraku.pc")
  head -1 "$root/cmake/debian/changelog" | grep -q "^zoraku ($version-[0-9]*) " ||
    problems+=("cmake/debian/changelog's newest entry")
  for deb in "$root"/build/package-posix*/packages/*.deb; do
    [ -f "$deb" ] || continue
    [[ $(dpkg-deb -f "$deb" Version) == "$version"-* ]] || problems+=("$(basename "$deb")")
  done
  for deb in "$root"/build/package-win32*/packages/*.zip; do
    [ -f "$deb" ] || continue
    [[ $(basename "$deb") == zoraku-$version-* ]] || problems+=("$(basename "$deb")")
  done
  [ "$(sed -n 's/^## \([0-9][0-9.]*\) .*/\1/p' "$root/CHANGELOG.md" | head -1)" = "$version" ] ||
    problems+=("CHANGELOG.md's newest release")
  grep -q "^\.TH ZORAKU 1 .* \"zoraku $version\"" "$root/docs/zoraku.1" || problems+=("docs/zoraku.1")
  # What the ABI check found added since the last release's baseline is in this release's
  # section of CHANGELOG.md, by name.
  local section added name
  section=$(awk -v head="## $version " 'index($0, head) == 1 { on = 1; next } /^## / { on = 0 } on' "$root/CHANGELOG.md")
  if [ -f "$work/abi-build.txt" ]; then
    added=$(sed -n "s/^  \[A\] 'function [^']*[ :]\([A-Za-z_][A-Za-z_0-9]*\)(.*/\1/p" "$work/abi-build.txt" | sort -u)
    for name in $added; do
      echo "$section" | quiet_grep -F "\`$name\`" ||
        problems+=("CHANGELOG.md's $version section, which does not name the addition $name")
    done
    [ -z "$added" ] || note "CHANGELOG.md's $version section names each addition of the ABI check: $(echo $added)"
  fi
  if [ ${#problems[@]} -gt 0 ]; then
    fail "version $version is not the version of: ${problems[*]}"
  else
    note "the CMake package, zoraku.pc, the Debian packages and changelog, the zips, CHANGELOG.md and the manual page: $version"
  fi
}

# ---- The Windows zips ------------------------------------------------------------------------

# The build's own folders, which no file of a package may name; $HOME as well, where a
# checkout or a toolchain of one user would show.
machine_paths() {
  printf '%s\n' "$root" "$(cd "$root" && pwd -P)" "$HOME/"
}

# zip_relocatable TOP: no text file of the unpacked zip names a folder of the build machine;
# the files CMake and pkg-config read name no absolute path at all (a system library by name,
# a file of the package relative to the package); the binaries name none of the build's own
# folders. The symbol files (.pdb, .debug) are left out: they name the sources where they lay.
zip_relocatable() {
  local top=$1 found=0 path file pattern
  while IFS= read -r path; do
    [ -n "$path" ] || continue
    # The folder where a path begins, not inside another one ("/root/" of the machine, never
    # the "/proc/self/root/" a text may name).
    pattern="(^|[^[:alnum:]_./-])$(printf '%s' "$path" | sed 's/[][\\.*^$+?(){}|]/\\&/g')"
    while IFS= read -r file; do
      fail "$(basename "$top"): ${file#$top/} names the build machine's $path: $(grep -E -m1 -- "$pattern" "$file")"
      found=1
    done < <(grep -rIlE -- "$pattern" "$top")
    while IFS= read -r file; do
      case $file in *.pdb|*.debug) continue ;; esac
      if strings -a "$file" | quiet_grep -E -- "$pattern"; then
        fail "$(basename "$top"): the binary ${file#$top/} names the build machine's $path"
        found=1
      fi
    done < <(find "$top" -type f \( -name '*.dll' -o -name '*.exe' -o -name '*.lib' -o -name '*.a' \))
  done < <(machine_paths)
  while IFS= read -r file; do
    fail "$(basename "$top"): ${file#$top/} names an absolute path: $(grep -E -m1 "$absolute_path" "$file")"
    found=1
  done < <(find "$top" -type f \( -name '*.cmake' -o -name '*.pc' \) -exec grep -lE "$absolute_path" {} +)
  [ $found -eq 0 ] && note "$(basename "$top"): no file names a folder of the build machine; no package file an absolute path"
}
# A POSIX folder of a machine, or a Windows drive.
absolute_path='(^|[^A-Za-z0-9_.}])(/(usr|home|root|tmp|opt|var|etc|srv|mnt|work|build)(/|$)|[A-Za-z]:[\\/])'

# readme_file README NAME: the file NAME that README.txt shows between "-- NAME --" and "-- end --".
readme_file() {
  awk -v start="  -- $2 --" '$0 == start { on = 1; next } /^  -- end --$/ { on = 0 } on { sub(/^    /, ""); print }' "$1"
}

# readme_commands README N: the command lines of section N, as a shell runs them: "$ " lines as
# they stand (continuation lines included), "> " lines (cmd.exe) translated, where cl is
# clang-cl for the Microsoft ABI with lld-link, cmake configures with clang-cl as its cl
# (tests/package/toolchain-clang-cl.cmake), copy is cp, a program named alone runs under Wine.
readme_commands() {
  awk -v section="$2" '
    /^[0-9]+\. / { on = ($1 == section ".") ; next }
    !on { next }
    more { print; more = /\\$/; next }
    /^    \$ / { sub(/^    \$ /, ""); print; more = /\\$/; next }
    /^    > / { sub(/^    > /, ""); print "cmd: " $0 }
  ' "$1" | sed -e '/^cmd: /{
      s#%CD%#$PWD#g; s#%\([A-Za-z_][A-Za-z_0-9]*\)%#${\1}#g; s#\\#/#g
      s#^cmd: set \([A-Za-z_][A-Za-z_0-9]*\)=\(.*\)$#export \1="\2"#
      s#^cmd: cl #clang-cl-14 --target=i686-pc-windows-msvc -fuse-ld=lld #
      s#^cmd: cmake -S #cmake -DCMAKE_TOOLCHAIN_FILE=$ZORAKU_CL_TOOLCHAIN -S #
      s#^cmd: copy #cp #
      s#^cmd: \([A-Za-z0-9_./-]*\.exe\)$#wine ./\1#
      s#^cmd: \([A-Za-z0-9_./-]*\.exe\) #wine ./\1 #
      s#^cmd: ##
    }'
}

# The part of a Visual C++ installation that recipe A needs, standing in for one: a msvcrt.lib
# (and msvcrtd.lib, which CMake's compiler check links) of the start-up code
# (tests/package/vc_runtime.c) and import libraries of ucrtbase.dll and vcruntime140.dll made
# from Wine's DLLs, an empty oldnames.lib, the Windows SDK's import libraries that CMake names
# for every program (Wine's, under their Windows names), and Wine's Windows and C runtime
# headers as the SDK's. Echoes the folder.
visual_cpp_standin() {
  local dir=$work/visual-cpp wine_lib=/usr/lib/i386-linux-gnu/wine/i386-windows dll
  if [ ! -f "$dir/msvcrt.lib" ]; then
    rm -rf "$dir" && mkdir -p "$dir" || return 1
    for dll in ucrtbase vcruntime140; do
      { echo "LIBRARY $dll.dll"; echo EXPORTS
        llvm-readobj-14 --coff-exports "$wine_lib/$dll.dll" | sed -n 's/^ *Name: \([^?@].*\)$/\1/p'
      } > "$dir/$dll.def" && llvm-dlltool-14 -m i386 -d "$dir/$dll.def" -l "$dir/$dll.lib" || return 1
    done
    (cd "$dir" && clang-cl-14 --target=i686-pc-windows-msvc /nologo /c /O2 /GS- /Zl \
        /Fovc_runtime.obj -- "$root/tests/package/vc_runtime.c") >&2 &&
      llvm-lib-14 /out:"$dir/msvcrt.lib" "$dir/vc_runtime.obj" "$dir/ucrtbase.lib" "$dir/vcruntime140.lib" &&
      llvm-ar-14 rcs "$dir/oldnames.lib" && ln -s msvcrt.lib "$dir/msvcrtd.lib" || return 1
    local sdk
    for sdk in kernel32 user32 gdi32 winspool shell32 ole32 oleaut32 uuid comdlg32 advapi32; do
      ln -s "$wine_lib/lib$sdk.a" "$dir/$sdk.lib" || return 1
    done
  fi
  echo "$dir"
}

# zip_recipe TOP FLAVOUR SECTION: the recipe of README.txt's section SECTION, run as written in a
# fresh folder beside the unpacked zip with app.cpp and CMakeLists.txt from section 3, in one
# shell. Every program it runs must print the version line and answer 0.
zip_recipe() {
  local top=$1 flavour=$2 section=$3 readme=$1/README.txt
  local dir title
  dir=$(dirname "$top")/recipe-$section
  title=$(sed -n "s/^$section\. //p" "$readme")
  rm -rf "$dir" && mkdir -p "$dir" && ln -s "$top" "$dir/$(basename "$top")"
  readme_file "$readme" app.cpp > "$dir/app.cpp"
  readme_file "$readme" CMakeLists.txt > "$dir/CMakeLists.txt"
  readme_commands "$readme" "$section" > "$dir/commands.sh"
  local runs
  runs=$(grep -c '^wine ' "$dir/commands.sh")
  if [ ! -s "$dir/app.cpp" ] || [ ! -s "$dir/CMakeLists.txt" ] || [ "$runs" -eq 0 ]; then
    fail "$(basename "$top"): README.txt section $section ($title) shows no program, no CMakeLists.txt or nothing to run"
    return
  fi
  local environment=()
  if grep -q '^clang-cl' "$dir/commands.sh"; then
    local vc
    vc=$(visual_cpp_standin) || { fail "$flavour: the stand-in for Visual C++ did not build"; return; }
    # What a Visual Studio command prompt sets: the SDK's and the runtime's headers and libraries.
    environment=(INCLUDE="/usr/include/wine/wine/msvcrt;/usr/include/wine/wine/windows" LIB="$vc"
                 ZORAKU_CL_TOOLCHAIN="$root/tests/package/toolchain-clang-cl.cmake")
  fi
  (cd "$dir" && env "${environment[@]}" ZORAKU_WINE_RUN="$root/scripts/wine-run.sh" bash -c '
      set -eo pipefail
      wine() { "$ZORAKU_WINE_RUN" "$@" | tee -a programs.out; }
      set -x
      source ./commands.sh') >"$dir.log" 2>&1
  local rc=$?
  local printed
  printed=$(grep -c "^zoraku ${version//./\\.}f0, ORVDIR: " "$dir/programs.out" 2>/dev/null)
  if [ $rc -ne 0 ] || [ "${printed:-0}" -lt "$(grep -c '^wine .*app[a-z-]*\.exe' "$dir/commands.sh")" ]; then
    cat "$dir.log" >&2
    fail "$(basename "$top"): README.txt's $title did not work as written (exit $rc)"
    return
  fi
  note "$(basename "$top"): README.txt's $title works as written (programs run: $runs)"
}

# zip_symbols TOP FLAVOUR: the symbol files resolve an exported function of zoraku.dll, xatoul,
# to its name and source line (llvm-symbolizer finds the PDB through the DLL's debug directory,
# the .debug file through its .gnu_debuglink, and checks the PDB's identity or the file's
# checksum); every other binary has its symbol file, matching it.
zip_symbols() {
  local top=$1 flavour=$2 export_name binary
  local bin=$top/bin
  if [ "$flavour" = win32-msvc ]; then
    export_name='?xatoul@nZORAK100@@YAKPBD@Z'
  else
    export_name=_ZN9nZORAK1006xatoulEPKc
  fi
  local rva base line expected
  rva=$(llvm-readobj-14 --coff-exports "$bin/zoraku.dll" | grep -A1 -xF "  Name: $export_name" | sed -n 's/^ *RVA: //p')
  base=$(llvm-readobj-14 --file-headers "$bin/zoraku.dll" | sed -n 's/^ *ImageBase: //p')
  if [ -z "$rva" ] || [ -z "$base" ]; then
    fail "$flavour: zoraku.dll does not export $export_name"
    return
  fi
  expected=$(grep -n '^u32 xatoul(const char\* text)' "$root/src/numeric/xatoul.cpp" | cut -d: -f1)
  line=$(cd "$work" && llvm-symbolizer-14 --obj="$bin/zoraku.dll" "$(printf '0x%x' $((base + rva)))")
  if [[ $(echo "$line" | sed -n 1p) != "nZORAK100::xatoul(char const"*")" ]] ||
     ! echo "$line" | sed -n 2p | quiet_grep -E "(^|[/\\])src[/\\]numeric[/\\]xatoul\.cpp:$expected(:|$)"; then
    fail "$flavour: the symbols do not resolve zoraku.dll's xatoul to src/numeric/xatoul.cpp:$expected: $(echo $line)"
  else
    note "$flavour: zoraku.dll+$rva resolves to $(echo "$line" | sed -n 1p) at $(echo "$line" | sed -n 2p | sed 's|.*\(src[/\\]\)|\1|')"
  fi
  for binary in "$bin"/*.dll "$bin"/*.exe; do
    [ -f "$binary" ] || continue
    local name
    name=$(basename "$binary")
    if [ "$flavour" = win32-msvc ]; then
      local pdb=$bin/${name%.*}.pdb guid pdb_guid
      guid=$(llvm-readobj-14 --coff-debug-directory "$binary" | sed -n 's/^ *PDBGUID: (\(.*\))$/\1/p' | tr -d ' ')
      pdb_guid=$(llvm-pdbutil-14 dump --summary "$pdb" 2>/dev/null | sed -n 's/^ *GUID: {\(.*\)}$/\1/p' | tr -d '-')
      [ "$(llvm-readobj-14 --coff-debug-directory "$binary" | sed -n 's/^ *PDBFileName: //p')" = "${name%.*}.pdb" ] ||
        fail "$flavour: $name does not name its PDB ${name%.*}.pdb without a folder"
      # The debug directory holds the GUID's bytes, the PDB prints it as a GUID: compare both ways.
      [ -n "$guid" ] && [ -n "$pdb_guid" ] && python3 -c "import sys, uuid; sys.exit(uuid.UUID(bytes_le=bytes.fromhex('$guid')) != uuid.UUID('$pdb_guid'))" ||
        fail "$flavour: ${name%.*}.pdb is not the PDB of $name (GUID $guid, PDB $pdb_guid)"
    else
      [ -f "$binary.debug" ] || { fail "$flavour: $name has no $name.debug"; continue; }
      i686-w64-mingw32-objdump -h "$binary" | quiet_grep '\.debug_info' &&
        fail "$flavour: $name still carries its debugging information"
      i686-w64-mingw32-objdump -h "$binary.debug" | quiet_grep '\.debug_info' ||
        fail "$flavour: $name.debug holds no debugging information"
      # The link: the file's name, padding to four bytes, the CRC-32 of the file.
      i686-w64-mingw32-objdump -s -j .gnu_debuglink "$binary" 2>/dev/null | python3 -c '
import re, sys, zlib
data = b"".join(bytes.fromhex("".join(m.group(1).split()))
                for m in re.finditer(r"^ [0-9a-f]+ ((?:[0-9a-f]{1,8} ){1,4})", sys.stdin.read(), re.M))
name, crc = data[:data.index(b"\0")].decode(), int.from_bytes(data[-4:], "little")
debug = sys.argv[1]
sys.exit(0 if name == debug.rsplit("/", 1)[-1] and crc == zlib.crc32(open(debug, "rb").read()) else 1)
' "$binary.debug" || fail "$flavour: $name has no .gnu_debuglink naming $name.debug with its checksum"
    fi
  done
}

# zip_version_resources TOP FLAVOUR: every DLL and program of the zip has a version resource
# with the project's version, read back under Wine as Explorer reads it (GetFileVersionInfoW,
# tests/package/version_info.c); zoraku.exe has its manifest.
zip_version_resources() {
  local top=$1 flavour=$2 reader=$work/version_info.exe binary
  if [ ! -f "$reader" ]; then
    i686-w64-mingw32-gcc-posix -municode -O2 -Wall -static -o "$reader" \
      "$root/tests/package/version_info.c" -lversion >"$work/version_info.log" 2>&1 ||
      { cat "$work/version_info.log" >&2; fail "tests/package/version_info.c did not build"; return; }
  fi
  local copyright
  copyright=$(grep -m1 '^Copyright ' "$root/LICENSE")
  for binary in "$top"/bin/*.dll "$top"/bin/*.exe; do
    [ -f "$binary" ] || continue
    local name out type=2
    name=$(basename "$binary")
    [[ $name == *.exe ]] && type=1
    out=$("$root/scripts/wine-run.sh" "$reader" "$binary" 2>&1 | tr -d '\r')
    local expected
    expected=$(printf '%s\n' "FILEVERSION $version.0" "PRODUCTVERSION $version.0" "FILETYPE $type" \
      "Translation 040904b0" "CompanyName the zoraku developers" "FileVersion $version" \
      "InternalName ${name%.*}" "LegalCopyright $copyright" "OriginalFilename $name" \
      "ProductName zoraku" "ProductVersion $version")
    if [ "$(echo "$out" | grep -v '^FileDescription ')" != "$expected" ] ||
       ! echo "$out" | quiet_grep -E "^FileDescription .+ \\((mingw-w64|Microsoft C\\+\\+ ABI) build\\)$"; then
      fail "$flavour: the version resource of $name is not the project's ($version):"
      diff <(echo "$expected") <(echo "$out") >&2
    fi
  done
  note "$flavour: every DLL and program carries version $version ($(ls "$top"/bin/*.dll "$top"/bin/*.exe 2>/dev/null | wc -l) files)"
  if [ -f "$top/bin/zoraku.exe" ]; then
    local manifest
    manifest=$("$root/scripts/wine-run.sh" "$reader" --manifest "$top/bin/zoraku.exe" 2>&1)
    local want
    for want in '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' \
                '<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>' \
                '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' \
                "version=\"$version.0\"" '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'; do
      echo "$manifest" | quiet_grep -F -- "$want" || fail "$flavour: zoraku.exe's manifest lacks $want"
    done
    echo "$manifest" | quiet_grep -F 'activeCodePage' && fail "$flavour: zoraku.exe's manifest sets an active code page"
    note "$flavour: zoraku.exe's manifest: supportedOS Windows 7 to 11, longPathAware, asInvoker"
  fi
}

# zip_exports TOP FLAVOUR: each DLL's export table against its baseline in abi/; then the check
# itself, on copies of zoraku.dll's baseline: a name the DLL lacks (a removed export) and a
# name with another signature (a changed one) must fail, a name left out of the baseline (an
# addition) must pass and be reported.
zip_exports() {
  local top=$1 flavour=$2 out rc
  out=$("$root/scripts/abi-check.sh" "$top"/bin/*.dll 2>&1)
  rc=$?
  echo "$out" > "$work/$flavour-exports.txt"
  if [ $rc -ne 0 ]; then
    echo "$out" >&2
    fail "$flavour: the DLLs' export tables break their baselines in abi/ (exit $rc)"
  else
    echo "$out" | grep -E '^abi-check|^  \[A\]' | sed "s/^/package-check: /"
  fi
  local baseline=$root/abi/zoraku.dll.$flavour.exports probe=$work/$flavour-probe.exports
  local name variant
  name=$(grep -m1 -E '^(\?xatoul@|_ZN9nZORAK1006xatoul)' "$baseline")
  variant=${name/PBD@Z/PAD@Z}
  variant=${variant/EPKc/EPc}
  exports_probe() {  # exports_probe WHAT EXPECTED-EXIT PATTERN
    out=$("$root/scripts/abi-check.sh" --baseline "$probe" "$top/bin/zoraku.dll" 2>&1)
    rc=$?
    if [ $rc -ne "$2" ] || ! echo "$out" | quiet_grep -F -- "$3"; then
      echo "$out" >&2
      fail "$flavour: export probe $1: abi-check answered $rc (expected $2), report without '$3'"
    else
      note "$flavour: export probe $1: abi-check answered $rc as it should"
    fi
  }
  { cat "$baseline"; echo '?abiProbeRemoved@nZORAK100@@YAXXZ'; } > "$probe"
  exports_probe removed 1 '[D] ?abiProbeRemoved@nZORAK100@@YAXXZ'
  sed "s/^$(printf '%s' "$name" | sed 's/[?.$*[\\^]/\\&/g')\$/$(printf '%s' "$variant" | sed 's/[&\\/]/\\&/g')/" "$baseline" > "$probe"
  exports_probe changed 1 "[D] $variant"
  grep -vxF -- "$name" "$baseline" > "$probe"
  exports_probe added 0 "[A] $name"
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
  # Unpacked as a user does, into a fresh folder away from the source and the build.
  local unpacked
  unpacked=$(mktemp -d "${TMPDIR:-/tmp}/zoraku-zip-$flavour.XXXXXX") || { fail "mktemp"; return; }
  (cd "$unpacked" && unzip -q "$zip") || { fail "$preset: the zip does not unpack"; return; }
  local top=$unpacked/zoraku-$version-$flavour
  local headers api files abi=() steps=(find_package installed_tool) toolchain
  headers=$(cd "$root/include" && find zoraku taviru brasku zorakk -type f | sed 's|^|include/|')
  api=$(api_files "$preset" "")
  # mingw names import libraries libNAME.dll.a, the Microsoft toolchain NAME.lib; that flavour
  # has no tool, and ships its start-up code and the C runtime's import library for callers.
  if [ "$flavour" = win32-msvc ]; then
    files="bin/zoraku.pdb bin/taviru.pdb bin/brasku.pdb bin/zorakk.pdb lib/zoraku.lib lib/taviru.lib
      lib/brasku.lib lib/zoraku_runtime.lib lib/ucrtbase.lib"
    toolchain=lib/cmake/zoraku/toolchain-msvc-i686.cmake
    abi=(-DTARGET_MICROSOFT_ABI=ON)
    steps=(find_package)
  else
    files="bin/zoraku.exe bin/zoraku.exe.debug bin/zoraku.dll.debug bin/taviru.dll.debug
      bin/brasku.dll.debug bin/zorakk.dll.debug lib/libzoraku.dll.a lib/libtaviru.dll.a
      lib/libbrasku.dll.a THIRD-PARTY.txt doc/zoraku.txt"
    toolchain=lib/cmake/zoraku/toolchain-mingw-i686.cmake
  fi
  same_list "$(basename "$zip")" "$(printf '%s\n' LICENSE README.txt CHANGELOG.md bin/zoraku.dll \
      bin/taviru.dll bin/brasku.dll bin/zorakk.dll $files $headers $api $toolchain \
      "${toolchain%-i686.cmake}-common.cmake" \
      lib/cmake/zoraku/zorakuConfig.cmake lib/cmake/zoraku/zorakuConfigVersion.cmake \
      lib/cmake/zoraku/zorakuTargets-release.cmake lib/cmake/zoraku/zorakuTargets.cmake \
      lib/pkgconfig/zoraku.pc | LC_ALL=C sort)" \
    "$(cd "$top" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
  zip_relocatable "$top"
  zoraku_wineserver_start >/dev/null || { fail "$preset: wineserver"; return; }
  # The consumer test's caller, configured with the zip's own toolchain file.
  local step
  for step in "${steps[@]}"; do
    if consumer "$preset" $step "$top" -DLIBDIR=lib -DBINDIR=bin -DTARGET_WINDOWS=ON "${abi[@]}" \
         "-DTOOLCHAIN=$top/$toolchain" "-DEMULATOR=$root/scripts/wine-run.sh" \
         >"$work/$preset-$step.log" 2>&1; then
      note "$preset: $step against the unpacked zip under Wine: passed"
    else
      cat "$work/$preset-$step.log" >&2
      fail "$preset: $step against the unpacked zip under Wine"
    fi
  done
  # README.txt's recipes for the flavour's callers, as written.
  if [ "$flavour" = win32-msvc ]; then
    zip_recipe "$top" "$flavour" 4
    zip_recipe "$top" "$flavour" 5
  else
    zip_recipe "$top" "$flavour" 6
  fi
  zip_symbols "$top" "$flavour"
  zip_version_resources "$top" "$flavour"
  zip_exports "$top" "$flavour"
  if [ ${#failures[@]} -eq 0 ]; then
    rm -rf "$unpacked"
  else
    note "$flavour: the unpacked zip stays in $unpacked"
  fi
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
    grep -E '^  \[A\]' "$work/abi-build.txt" | sed 's/^/package-check:   /'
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
    multiarch) check_multiarch ;;
    version) check_versions ;;
  esac
  note "$step took $((SECONDS - started)) s"
done

note "the stage took $SECONDS s (${steps[*]})"
echo
if [ ${#failures[@]} -gt 0 ]; then
  printf 'package-check: FAILED: %s\n' "${failures[@]}"
  exit 1
fi
note "all passed (${steps[*]})"
