#!/usr/bin/env bash
# Runs one Windows program under Wine with a quiet, self-contained prefix.
# Used as CMAKE_CROSSCOMPILING_EMULATOR, so CTest and custom commands reach it the same way.
# For many runs keep a server alive with scripts/wine-server.sh (see README.md).
set -u
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
mkdir -p "$(dirname "$WINEPREFIX")"
# DLLs live beside the executables (bin/); Wine searches the program's own folder first.
exec wine "$@"
