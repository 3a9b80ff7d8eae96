# Build settings shared by every target of the tree.

# Paths the binaries record (__FILE__ in trace lines, debug information) are relative to the
# source root, so that no build machine's directory shows in a trace line or a package. The
# build folder is mapped too, so the debugging information's compilation folder is the source
# root as well ("src/numeric/xatoul.cpp", not "build/win32/src/numeric/xatoul.cpp").
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")
if(NOT PROJECT_BINARY_DIR STREQUAL PROJECT_SOURCE_DIR)
  add_compile_options("-fdebug-prefix-map=${PROJECT_BINARY_DIR}=")
endif()

set(ZORAKU_SANITIZE "" CACHE STRING "Sanitizers for the whole build, e.g. address,undefined")
if(ZORAKU_SANITIZE)
  if(WIN32)
    # mingw has no ASan runtime; UBSan in trap mode needs none and runs under Wine.
    add_compile_options(-fsanitize=${ZORAKU_SANITIZE} -fsanitize-undefined-trap-on-error)
  else()
    add_compile_options(-fsanitize=${ZORAKU_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${ZORAKU_SANITIZE})
  endif()
endif()

# Library code: no exceptions, no RTTI needs, and new-expressions test for null because the
# module's allocation answers exhaustion with null rather than throwing.
function(zoraku_library_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wno-unused-parameter
                         -fno-exceptions -fcheck-new)
  # No include path into src/: each target names the layers it uses (src/CMakeLists.txt).
  if(WIN32)
    target_compile_definitions(${target} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  endif()
  if(ZORAKU_MICROSOFT_ABI)
    zoraku_microsoft_abi_module(${target})
  endif()
endfunction()

# Tests and tools: ordinary C++ with exceptions (GoogleTest needs them).
function(zoraku_program_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(WIN32)
    target_compile_definitions(${target} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  endif()
  if(ZORAKU_MICROSOFT_ABI)
    zoraku_microsoft_abi_module(${target})
  endif()
endfunction()

# The Microsoft-ABI flavour brings its own start-up code and import libraries.
if(ZORAKU_MICROSOFT_ABI)
  include(ZorakuMicrosoftAbi)
endif()

# The 32-bit Linux build is recognisable by its pointer size.
if(NOT WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ZORAKU_POSIX_32 ON)
endif()
