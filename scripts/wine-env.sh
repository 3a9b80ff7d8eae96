# The Wine environment of the project, sourced by wine-run.sh and wine-server.sh so that the
# programs CTest starts and the wineserver that test-all.sh keeps alive use the same prefix.
# ZORAKU_WINEPREFIX picks another prefix, and wins over a WINEPREFIX inherited from the caller
# (which is used when ZORAKU_WINEPREFIX is unset); the prefix must belong to the current user.
: "${HOME:=$(getent passwd "$(id -u)" | cut -d: -f6)}"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
#
# ZORAKU_WINE_ARCH=win64 picks the 64-bit prefix instead, where the 32-bit programs run as on
# 64-bit Windows (WoW64) and the 64-bit programs of the win64 builds run natively: the same
# folder with "-win64" appended, created with WINEARCH=win64 (the *-wow64 and win64* test
# presets set it; wine-run.sh sets it for any 64-bit program). Sourcing again with the other
# value switches back, so the two prefixes never mix.
zoraku_wine_base=${ZORAKU_WINEPREFIX:-${WINEPREFIX:-$HOME/.cache/zoraku/wine}}
zoraku_wine_base=${zoraku_wine_base%-win64}
if [ "${ZORAKU_WINE_ARCH:-win32}" = win64 ]; then
  export WINEPREFIX=$zoraku_wine_base-win64 WINEARCH=win64
else
  export WINEPREFIX=$zoraku_wine_base WINEARCH=win32
fi
unset zoraku_wine_base
