#!/usr/bin/env bash
# Runs one Windows program under Wine with a quiet, self-contained prefix.
# Used as CMAKE_CROSSCOMPILING_EMULATOR, so CTest and custom commands reach it the same way.
set -u
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPREFIX=${WINEPREFIX:-${ZORAKU_WINEPREFIX:-$HOME/.cache/zoraku/wine}}
export WINEARCH=${WINEARCH:-win32}
mkdir -p "$(dirname "$WINEPREFIX")"
# DLLs live beside the executables (bin/); Wine searches the program's own folder first.
exec wine "$@"
