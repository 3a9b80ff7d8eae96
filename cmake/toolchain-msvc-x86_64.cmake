# Cross toolchain for the 64-bit Windows build that speaks the Microsoft C++ ABI:
# clang --target=x86_64-pc-windows-msvc, lld-link, Wine's headers and its x86-64 DLLs
# (libwine-dev:amd64); the part shared with the 32-bit build: toolchain-msvc-common.cmake.
# LLP64: long stays 32 bits, pointers and size_t are 64. Its programs run in Wine's 64-bit
# prefix.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZORAKU_MSVC_TARGET x86_64-pc-windows-msvc)
set(ZORAKU_MSVC_WINE_ARCH x86_64-linux-gnu/wine/x86_64-windows)
set(ZORAKU_MSVC_WINE_PACKAGE libwine-dev:amd64)
# Wine's x86-64 winnt.h defines only this one inline; the others are intrinsics here.
set(ZORAKU_MSVC_RENAMED CompareExchange128)
# x86-64 has no SafeSEH: its exception data is the image's unwind table.
set(ZORAKU_MSVC_LINK_EXTRA "")
set(ZORAKU_WINE_RUNNER wine-run-win64.sh)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-msvc-common.cmake)
