# The packages stage's stand-in for a Visual Studio command prompt's compiler: clang-cl for
# 32-bit Windows with lld-link and the LLVM librarian, driven by CMake as cl.exe is (its MSVC
# rules: /MD by default, the runtime and the Windows SDK's libraries found through the LIB
# and INCLUDE environment variables, which scripts/package-check.sh sets to its stand-ins).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER clang-cl-14)
set(CMAKE_CXX_COMPILER clang-cl-14)
set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_LINKER lld-link-14)
set(CMAKE_AR llvm-lib-14)
set(CMAKE_RC_COMPILER llvm-rc-14)
set(CMAKE_MT llvm-mt-14)
