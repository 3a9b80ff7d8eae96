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

source "$root/scripts/packages.sh"
zoraku_require_packages "${ZORAKU_PACKAGES_POSIX[@]}"

cd "$root"
cmake --preset posix >/dev/null
cmake --build --preset posix-tool
exec build/posix/bin/zoraku info "$@"
