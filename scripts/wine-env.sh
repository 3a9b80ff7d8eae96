# The Wine environment of the project, sourced by wine-run.sh and wine-server.sh so that the
# programs CTest starts and the wineserver that test-all.sh keeps alive use the same prefix.
# ZORAKU_WINEPREFIX picks another prefix, and wins over a WINEPREFIX inherited from the caller
# (which is used when ZORAKU_WINEPREFIX is unset); the prefix must belong to the current user.
: "${HOME:=$(getent passwd "$(id -u)" | cut -d: -f6)}"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPREFIX=${ZORAKU_WINEPREFIX:-${WINEPREFIX:-$HOME/.cache/zoraku/wine}}
export WINEARCH=${WINEARCH:-win32}
