# What the two mingw-w64 toolchain files share (posix thread model, static runtime, Wine as the
# emulator). They set ZORAKU_MINGW_TRIPLET, CMAKE_SYSTEM_PROCESSOR and, for the 64-bit build,
# ZORAKU_WINE_RUNNER, then include this file.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER   ${ZORAKU_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORAKU_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${ZORAKU_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZORAKU_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine cannot find the tool chain's runtime DLLs, so every artefact carries its runtime.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Tests and tools run through Wine; see scripts/wine-run.sh. A 64-bit build's emulator is
# scripts/wine-run-win64.sh (ZORAKU_WINE_RUNNER), which works in the 64-bit prefix only.
if(NOT ZORAKU_WINE_RUNNER)
  set(ZORAKU_WINE_RUNNER wine-run.sh)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/${ZORAKU_WINE_RUNNER})
