# What the two Microsoft-ABI toolchain files share: clang for the *-pc-windows-msvc target,
# lld-link, and Wine's Windows and C runtime headers. There is no C++ standard library and no
# C runtime start-up for these targets: the libraries carry their own (src/runtime), and import
# libraries of the system DLLs are made at configure time (cmake/ZorakuMicrosoftAbi.cmake).
# The including file sets CMAKE_SYSTEM_PROCESSOR, ZORAKU_MSVC_TARGET (the clang target),
# ZORAKU_MSVC_WINE_ARCH (the multiarch folder and Wine's folder of Windows DLLs and import
# libraries below lib/, e.g. i386-linux-gnu/wine/i386-windows), ZORAKU_MSVC_WINE_PACKAGE,
# ZORAKU_MSVC_RENAMED (the _Interlocked functions of Wine's winnt.h that clang 14 takes for its
# builtins on the target), ZORAKU_MSVC_LINK_EXTRA and, for the 64-bit build,
# ZORAKU_WINE_RUNNER; a zip carries this file beside it.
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

# Wine's headers and libraries stand in for the Windows SDK's and the C runtime's. They lie
# under the compiler's prefix (/usr on Debian) unless named; the headers are the same for both
# widths.
get_filename_component(_bin "${ZORAKU_CLANG}" DIRECTORY)
get_filename_component(_usr "${_bin}/.." ABSOLUTE)
set(ZORAKU_WINE_INCLUDE ${_usr}/include/wine/wine CACHE PATH "Wine's msvcrt/ and windows/ headers")
set(ZORAKU_WINE_LIB ${_usr}/lib/${ZORAKU_MSVC_WINE_ARCH}
    CACHE PATH "Wine's Windows DLLs and import libraries of the target")
if(NOT EXISTS ${ZORAKU_WINE_INCLUDE}/windows/windows.h OR NOT EXISTS ${ZORAKU_WINE_LIB}/libkernel32.a)
  message(FATAL_ERROR "Wine's Windows headers or import libraries are not in ${ZORAKU_WINE_INCLUDE} "
    "and ${ZORAKU_WINE_LIB}: install ${ZORAKU_MSVC_WINE_PACKAGE}, or name the folders with "
    "-DZORAKU_WINE_INCLUDE=... -DZORAKU_WINE_LIB=...")
endif()
execute_process(COMMAND ${ZORAKU_CLANG} -print-resource-dir
                OUTPUT_VARIABLE _resource OUTPUT_STRIP_TRAILING_WHITESPACE)

# A Windows toolchain finds the system's import libraries by name (kernel32 is kernel32.lib on
# its library path); Wine calls them libkernel32.a. A folder of links gives each its Windows
# name, and the linker searches it, so the packages can name system libraries as Windows does.
set(ZORAKU_WINDOWS_LIBRARIES ${CMAKE_BINARY_DIR}/windows-libraries)
if(NOT EXISTS ${ZORAKU_WINDOWS_LIBRARIES}/kernel32.lib)
  file(MAKE_DIRECTORY ${ZORAKU_WINDOWS_LIBRARIES})
  file(GLOB _wine_archives RELATIVE ${ZORAKU_WINE_LIB} ${ZORAKU_WINE_LIB}/lib*.a)
  foreach(_archive ${_wine_archives})
    string(REGEX REPLACE "^lib(.*)\\.a$" "\\1.lib" _name ${_archive})
    file(CREATE_LINK ${ZORAKU_WINE_LIB}/${_archive} ${ZORAKU_WINDOWS_LIBRARIES}/${_name} SYMBOLIC)
  endforeach()
endif()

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
set(_link "-Wno-unused-command-line-argument -fuse-ld=lld -nostdlib -Wl,/nodefaultlib${ZORAKU_MSVC_LINK_EXTRA} \
-Wl,/libpath:${ZORAKU_WINDOWS_LIBRARIES}")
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

# In the source tree, tests run through Wine (scripts/wine-run.sh; a 64-bit build's runner,
# scripts/wine-run-win64.sh, works in the 64-bit prefix only).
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
