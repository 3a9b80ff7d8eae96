# Cross toolchain for the 32-bit Windows build (mingw-w64, posix thread model).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZORAKU_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
