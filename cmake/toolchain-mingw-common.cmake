# What the two mingw-w64 toolchain files share (posix thread model, static runtime, Wine as the
# emulator). They set CMAKE_SYSTEM_PROCESSOR, ZORAKU_MINGW_TRIPLET, ZORAKU_MINGW_PACKAGE (the
# Debian package of the compilers) and, for the 64-bit build, ZORAKU_WINE_RUNNER, then include
# this file; a zip carries it beside them.
set(CMAKE_SYSTEM_NAME Windows)

set(_prefix ${ZORAKU_MINGW_TRIPLET})
set(CMAKE_C_COMPILER   ${_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_prefix}-g++-posix)
set(CMAKE_RC_COMPILER  ${_prefix}-windres)

# The target's headers and libraries lie in the tool chain's own root, the triplet's folder
# beside the folder of its compilers' bin folder (so on Debian in the /usr tree).
find_program(ZORAKU_MINGW_CXX ${CMAKE_CXX_COMPILER})
if(NOT ZORAKU_MINGW_CXX)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} not found: install ${ZORAKU_MINGW_PACKAGE}")
endif()
get_filename_component(_bin "${ZORAKU_MINGW_CXX}" DIRECTORY)
get_filename_component(_root "${_bin}/../${_prefix}" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH ${_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program and DLL carries the tool chain's runtime (libgcc, libstdc++, winpthread), so
# none needs libgcc_s_dw2-1.dll (x86-64: libgcc_s_seh-1.dll), libstdc++-6.dll or
# libwinpthread-1.dll beside it (Wine would not find them either).
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# In the source tree, tests and tools run through Wine (scripts/wine-run.sh; a 64-bit build's
# runner, scripts/wine-run-win64.sh, works in the 64-bit prefix only).
if(NOT ZORAKU_WINE_RUNNER)
  set(ZORAKU_WINE_RUNNER wine-run.sh)
endif()
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../scripts/${ZORAKU_WINE_RUNNER})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/${ZORAKU_WINE_RUNNER})
endif()
# In a zip, beside the package: find_package(zoraku) finds this one.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/zorakuConfig.cmake AND NOT DEFINED zoraku_DIR)
  set(zoraku_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE PATH "The zoraku package of this toolchain's zip")
endif()
