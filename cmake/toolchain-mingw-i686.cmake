# Cross toolchain for the 32-bit Windows build (mingw-w64, posix thread model).
#
# The build uses it from cmake/ (the win32 preset); the mingw zip carries the same file in
# lib/cmake/zoraku/ for callers built the same way (README.txt), with the part it shares with
# the 64-bit one (toolchain-mingw-common.cmake): there it also points find_package at the zip's
# own package.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZORAKU_MINGW_TRIPLET i686-w64-mingw32)
set(ZORAKU_MINGW_PACKAGE g++-mingw-w64-i686-posix)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
