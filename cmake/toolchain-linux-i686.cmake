# 32-bit Linux build on an x86-64 host (g++-multilib), to keep 32-bit widths honest.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT   "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
# find_package() then picks the i386 multiarch packages (libgtest-dev:i386, libbenchmark-dev:i386).
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
