# Debian packages the build needs, and the one way we install them. Sourced by the scripts.
#
#   zoraku_require_packages NAME[:ARCH] ...
# Installs those of the named packages that are not installed yet (apt-get update first,
# --no-install-recommends, never a reinstall). A name without an architecture means the
# machine's own architecture or an architecture-independent package. Adds the i386
# architecture to dpkg when an :i386 package is asked for. Not root and something missing:
# says what and fails. Answers non-zero when anything could not be installed.

# Everything the presets need: native and -m32 builds, the mingw build and Wine to run it
# (wine64 for the 64-bit WoW64 prefix), GoogleTest/GoogleMock (natively and for i386; the
# mingw build compiles the sources that libgtest-dev ships), Google Benchmark, the argument
# parser of the zoraku tool, pkg-config for the test that builds a caller against the
# installed package, python3 and jq, the strict JSON readers of the tool's tests, and for the
# Microsoft-ABI flavour clang, lld-link, the LLVM archivers and Wine's Windows headers;
# e2fsprogs for chattr, with which the Windows tests make a removal the host refuses; doxygen
# for the API reference that the build installs and the docs check builds with every warning
# an error; clang-format for the format stage. The 64-bit Windows builds add the x86-64
# mingw-w64 toolchain and, for win64-msvc, Wine's x86-64 DLLs and import libraries
# (libwine-dev for amd64; the headers are the same as i386's).
ZORAKU_PACKAGES_ALL=(
  cmake ninja-build g++ g++-multilib
  g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  wine wine32:i386 wine64
  libgtest-dev libgmock-dev libbenchmark-dev
  libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
  libcli11-dev
  pkg-config
  python3 jq
  clang lld llvm libwine-dev:i386 libwine-dev:amd64
  e2fsprogs
  doxygen
  clang-format
)
# The packages stage (scripts/package-check.sh): dpkg-dev (dpkg-shlibdeps) and file, which
# cpack uses, lintian, and abigail-tools for the ABI check; groff-base, which writes the tool's
# manual as text for the Windows zip, and unzip, which unpacks the zips as a user does.
ZORAKU_PACKAGES_ALL+=(dpkg-dev file lintian abigail-tools groff-base unzip)
# The benchmark scripts beyond the presets: python3 times whole processes for
# bench/tool-output.sh, valgrind's callgrind counts their instructions.
ZORAKU_PACKAGES_BENCH=(python3 valgrind)
# What configuring the posix preset and building the tool takes.
ZORAKU_PACKAGES_POSIX=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev)

zoraku_package_installed() {
  local wanted=$1 name arch
  name=${wanted%%:*}
  if [[ $wanted == *:* ]]; then arch=${wanted#*:}; else arch=$(dpkg --print-architecture); fi
  dpkg-query -W -f='${Architecture} ${db:Status-Abbrev}\n' "$name" 2>/dev/null |
    grep -qE "^($arch|all) ii"
}

zoraku_require_packages() {
  local missing=() wanted
  for wanted in "$@"; do
    zoraku_package_installed "$wanted" || missing+=("$wanted")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  echo "Packages to install: ${missing[*]}"
  local add_i386=0
  if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    add_i386=1
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "error: not root, so these cannot be installed here. As root, run:" >&2
    echo "  $([ $add_i386 -eq 1 ] && echo 'dpkg --add-architecture i386 && ')apt-get update &&" \
         "apt-get install --no-install-recommends ${missing[*]}" >&2
    return 1
  fi
  if [ $add_i386 -eq 1 ]; then
    dpkg --add-architecture i386 || return 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update || return 1
  # One transaction: wine's dependency is then met by the wine32:i386 and wine64 asked for.
  apt-get install -y --no-install-recommends "${missing[@]}" || return 1
  for wanted in "${missing[@]}"; do
    if ! zoraku_package_installed "$wanted"; then
      echo "error: $wanted is still not installed" >&2
      return 1
    fi
  done
}
