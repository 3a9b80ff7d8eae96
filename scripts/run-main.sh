#!/usr/bin/env bash
# The main job: builds the zoraku tool and the libraries it needs (posix preset) and runs
# `zoraku info`. Installs what is missing first (Debian 12, as root).
#
#   scripts/run-main.sh [INFO-OPTIONS ...]     e.g. scripts/run-main.sh --json
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
case "${1:-}" in
  -h|--help) sed -n '2,5s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
esac

# Standard output carries only what `zoraku info` prints, so `--json | jq .` works; the
# installation and the build report on standard error.
source "$root/scripts/packages.sh"
zoraku_require_packages "${ZORAKU_PACKAGES_POSIX[@]}" >&2

cd "$root"
cmake --preset posix >/dev/null
cmake --build --preset posix-tool >&2
exec build/posix/bin/zoraku info "$@"
