# Cross toolchain for the 64-bit Windows build (mingw-w64 x86-64, posix thread model, LLP64:
# long stays 32 bits, pointers and size_t are 64). Its programs run in Wine's 64-bit prefix.
# The part it shares with the 32-bit one: toolchain-mingw-common.cmake.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZORAKU_MINGW_TRIPLET x86_64-w64-mingw32)
set(ZORAKU_MINGW_PACKAGE g++-mingw-w64-x86-64-posix)
set(ZORAKU_WINE_RUNNER wine-run-win64.sh)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
