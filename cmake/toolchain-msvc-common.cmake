# What the two Microsoft-ABI toolchain files share: clang for the *-pc-windows-msvc target,
# lld-link, and Wine's Windows and C runtime headers. There is no C++ standard library and no
# C runtime start-up for these targets: the libraries carry their own (src/runtime), and import
# libraries of the system DLLs are made at configure time (cmake/ZorakuMicrosoftAbi.cmake).
# The including file sets CMAKE_SYSTEM_PROCESSOR, ZORAKU_MSVC_TARGET (the clang target),
# ZORAKU_MSVC_WINE_LIB_DEFAULT (Wine's folder of Windows DLLs and import libraries for it),
# ZORAKU_MSVC_RENAMED (the _Interlocked functions of Wine's winnt.h that clang 14 takes for its
# builtins), ZORAKU_MSVC_LINK_EXTRA and, for the 64-bit build, ZORAKU_WINE_RUNNER.
set(CMAKE_SYSTEM_NAME Windows)

set(ZORAKU_MICROSOFT_ABI ON)
find_program(ZORAKU_CLANG NAMES clang-14 clang REQUIRED)
find_program(ZORAKU_CLANGXX NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_C_COMPILER ${ZORAKU_CLANG})
set(CMAKE_CXX_COMPILER ${ZORAKU_CLANGXX})
set(CMAKE_C_COMPILER_TARGET ${ZORAKU_MSVC_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${ZORAKU_MSVC_TARGET})
# GNU-style archive commands (CMake drives clang in its GNU form); lld-link reads the archives.
find_program(CMAKE_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib-14 llvm-ranlib REQUIRED)
find_program(ZORAKU_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool REQUIRED)
find_program(ZORAKU_READOBJ NAMES llvm-readobj-14 llvm-readobj REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc-14 llvm-rc)
find_program(CMAKE_MT NAMES llvm-mt-14 llvm-mt)

# Wine's headers (libwine-dev) stand in for the Windows SDK and the C runtime's; they are the
# same for both widths.
set(ZORAKU_WINE_INCLUDE /usr/include/wine/wine CACHE PATH "Wine's msvcrt/ and windows/ headers")
set(ZORAKU_WINE_LIB ${ZORAKU_MSVC_WINE_LIB_DEFAULT}
    CACHE PATH "Wine's Windows DLLs and import libraries of the target")
execute_process(COMMAND ${ZORAKU_CLANG} -print-resource-dir
                OUTPUT_VARIABLE _resource OUTPUT_STRIP_TRAILING_WHITESPACE)

# clang 14 treats some _Interlocked functions as builtins and refuses the inline definitions
# that Wine's winnt.h gives them: the header's own copies take other names. Which ones depends
# on the target; renaming one that is an intrinsic there would turn it into a call to nothing.
set(_renamed "")
foreach(_name ${ZORAKU_MSVC_RENAMED})
  string(APPEND _renamed " -D_Interlocked${_name}=zoraku_wine_Interlocked${_name}")
endforeach()
# WINE_UNICODE_NATIVE: WCHAR is wchar_t, as in the Windows SDK.
set(_flags "-DWINE_UNICODE_NATIVE -nostdinc -isystem ${_resource}/include -isystem ${ZORAKU_WINE_INCLUDE}/msvcrt \
-isystem ${ZORAKU_WINE_INCLUDE}/windows${_renamed} -fno-stack-protector")
set(CMAKE_C_FLAGS_INIT "${_flags}")
# No C++ runtime: exceptions would need its frame handler, so C++ code is built without them.
set(CMAKE_CXX_FLAGS_INIT "${_flags} -fno-exceptions")

# lld-link, and no default libraries (there is no Visual C++ runtime to name).
set(_link "-Wno-unused-command-line-argument -fuse-ld=lld -nostdlib -Wl,/nodefaultlib${ZORAKU_MSVC_LINK_EXTRA}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_link}")
# Nothing by default: cmake/ZorakuMicrosoftAbi.cmake names what each module links.
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "")
# The compiler check compiles only: linking needs the import libraries made later.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH ${ZORAKU_WINE_INCLUDE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run through Wine; see scripts/wine-run.sh (ZORAKU_WINE_RUNNER: as in
# toolchain-mingw-common.cmake).
if(NOT ZORAKU_WINE_RUNNER)
  set(ZORAKU_WINE_RUNNER wine-run.sh)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/${ZORAKU_WINE_RUNNER})
