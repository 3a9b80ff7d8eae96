# Cross toolchain for the 32-bit Windows build (mingw-w64, posix thread model).
#
# The build uses it from cmake/ (the win32 preset); the mingw zip carries the same file in
# lib/cmake/zoraku/ for callers built the same way (README.txt): there it also points
# find_package at the zip's own package.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(_prefix i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_prefix}-g++-posix)
set(CMAKE_RC_COMPILER  ${_prefix}-windres)

# The target's headers and libraries lie in the tool chain's own root, i686-w64-mingw32 beside
# the folder of its compilers' bin folder (so on Debian in the /usr tree).
find_program(ZORAKU_MINGW_CXX ${CMAKE_CXX_COMPILER})
if(NOT ZORAKU_MINGW_CXX)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} not found: install g++-mingw-w64-i686-posix")
endif()
get_filename_component(_bin "${ZORAKU_MINGW_CXX}" DIRECTORY)
get_filename_component(_root "${_bin}/../${_prefix}" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH ${_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program and DLL carries the tool chain's runtime (libgcc, libstdc++, winpthread), so
# none needs libgcc_s_dw2-1.dll, libstdc++-6.dll or libwinpthread-1.dll beside it (Wine would
# not find them either).
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# In the source tree, tests and tools run through Wine (scripts/wine-run.sh).
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
endif()
# In a zip, beside the package: find_package(zoraku) finds this one.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/zorakuConfig.cmake AND NOT DEFINED zoraku_DIR)
  set(zoraku_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE PATH "The zoraku package of this toolchain's zip")
endif()
