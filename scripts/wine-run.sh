#!/usr/bin/env bash
# Runs one Windows program under Wine with a quiet, self-contained prefix.
# Used as CMAKE_CROSSCOMPILING_EMULATOR, so CTest and custom commands reach it the same way.
# For many runs keep a server alive with scripts/wine-server.sh (see README.md).
# A 64-bit program (a PE32+ image for x86-64) runs in the 64-bit prefix whatever
# ZORAKU_WINE_ARCH says: a 32-bit prefix cannot start it.
set -u
zoraku_is_x86_64_program() {
  local file=$1 header machine
  [ -f "$file" ] || return 1
  # The PE header's offset is at 0x3C; the machine field follows its "PE\0\0" signature.
  header=$(od -An -tu4 -j60 -N4 "$file" 2>/dev/null | tr -d ' ') || return 1
  [ -n "$header" ] || return 1
  machine=$(od -An -tx2 -j$((header + 4)) -N2 "$file" 2>/dev/null | tr -d ' ')
  [ "$machine" = 8664 ]
}
if [ $# -gt 0 ] && zoraku_is_x86_64_program "$1"; then
  export ZORAKU_WINE_ARCH=win64
fi
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
mkdir -p "$(dirname "$WINEPREFIX")"
# DLLs live beside the executables (bin/); Wine searches the program's own folder first.
# Wine 8.0 itself may die of SIGSEGV in its signal handler while a program with a second
# thread ends (docs/reliability.md, the bus crash): exit status 139, after the program's work
# is done. Such a run is started once more, with a line on stderr. A fault of the program is a
# Windows exception (exit status 5 with Wine's page-fault message), never 139.
# ZORAKU_WINE_RETRY=0 turns the second start off.
wine "$@"
status=$?
if [ $status -eq 139 ] && [ "${ZORAKU_WINE_RETRY:-1}" != 0 ]; then
  echo "wine-run: Wine ended with signal 11 (its own crash, docs/reliability.md); starting ${1:-the program} once more" >&2
  wine "$@"
  status=$?
fi
exit $status
