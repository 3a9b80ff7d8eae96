#!/usr/bin/env bash
# wine-run.sh in the 64-bit prefix: the emulator of the win64 builds, so that everything their
# tests start through it (reg, cmd, the programs) meets the registry and files their 64-bit
# programs see, with or without a test preset.
export ZORAKU_WINE_ARCH=win64
exec "$(dirname "${BASH_SOURCE[0]}")/wine-run.sh" "$@"
