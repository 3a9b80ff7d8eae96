# Cross toolchain for the 32-bit Windows build that speaks the Microsoft C++ ABI (the one
# Visual C++ callers use): clang --target=i686-pc-windows-msvc, lld-link, and Wine's Windows
# and C runtime headers (the part shared with the 64-bit build: toolchain-msvc-common.cmake).
#
# The build uses it from cmake/ (the win32-msvc preset); the Microsoft-ABI zip carries the same
# file in lib/cmake/zoraku/ for callers built the same way (README.txt), with the shared part:
# there it also points find_package at the zip's own package. Visual C++ callers need none of
# this.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZORAKU_MSVC_TARGET i686-pc-windows-msvc)
set(ZORAKU_MSVC_WINE_ARCH i386-linux-gnu/wine/i386-windows)
set(ZORAKU_MSVC_WINE_PACKAGE libwine-dev:i386)
# Wine's i386 winnt.h defines these inline.
set(ZORAKU_MSVC_RENAMED And64 CompareExchangePointer ExchangeAdd64 ExchangePointer Increment64
    Decrement64 Or64 Xor64)
# No SafeSEH table: Wine's import objects carry none.
set(ZORAKU_MSVC_LINK_EXTRA " -Wl,/safeseh:no")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-msvc-common.cmake)
