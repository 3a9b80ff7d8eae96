# Cross toolchain for the 32-bit Windows build that speaks the Microsoft C++ ABI (the one
# Visual C++ callers use): clang --target=i686-pc-windows-msvc, lld-link, and Wine's Windows
# and C runtime headers (cmake/toolchain-msvc-common.cmake).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZORAKU_MSVC_TARGET i686-pc-windows-msvc)
set(ZORAKU_MSVC_WINE_LIB_DEFAULT /usr/lib/i386-linux-gnu/wine/i386-windows)
# Wine's i386 winnt.h defines these inline.
set(ZORAKU_MSVC_RENAMED And64 CompareExchangePointer ExchangeAdd64 ExchangePointer Increment64
    Decrement64 Or64 Xor64)
# No SafeSEH table: Wine's import objects carry none.
set(ZORAKU_MSVC_LINK_EXTRA " -Wl,/safeseh:no")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-msvc-common.cmake)
