# What the Microsoft-ABI flavours (cmake/toolchain-msvc-i686.cmake, -x86_64.cmake) link instead of
# a Visual C++ runtime:
#   - the universal C runtime, ucrtbase.dll, through an import library made here from the
#     names Wine's ucrtbase.dll exports (Wine's own import library misses some of them);
#   - kernel32 and advapi32 by their Windows names (the toolchain file links Wine's import
#     libraries, whose stdcall names resolve, under those names);
#   - zoraku_runtime (src/runtime): the start-up code that runs the initialisers and exit
#     routines, thread-local storage, the guarded start of function-local statics, and the
#     arithmetic helpers and stack probe of the target (helpers_i386.cpp, helpers_x86_64.cpp).
# zoraku_microsoft_abi_module(TARGET) gives a DLL or a program all three and its entry point,
# and a PDB file beside it; the package exports zoraku_runtime as zoraku::runtime for programs
# built with this toolchain, which brings the C runtime and kernel32 along and nothing of this
# build machine: the installed package names ucrtbase.lib by its place in the package and the
# system library by name.

# The system's import libraries under their Windows names (the toolchain file links them), also
# for a build folder configured before the toolchain file named them.
link_directories(BEFORE ${ZORAKU_WINDOWS_LIBRARIES})

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_machine i386:x86-64)
  set(_helpers helpers_x86_64.cpp)
else()
  set(_machine i386)
  set(_helpers helpers_i386.cpp)
endif()
set(_dir ${CMAKE_BINARY_DIR}/import-libraries)
set(ZORAKU_UCRT_IMPORT_LIBRARY ${_dir}/ucrtbase.lib)
if(NOT EXISTS ${ZORAKU_UCRT_IMPORT_LIBRARY})
  file(MAKE_DIRECTORY ${_dir})
  execute_process(COMMAND ${ZORAKU_READOBJ} --coff-exports ${ZORAKU_WINE_LIB}/ucrtbase.dll
                  OUTPUT_VARIABLE _exports RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "cannot read the exports of ${ZORAKU_WINE_LIB}/ucrtbase.dll")
  endif()
  string(REGEX MATCHALL "Name: [^\n]+" _names "${_exports}")
  set(_def "LIBRARY ucrtbase.dll\nEXPORTS\n")
  foreach(_line ${_names})
    string(REGEX REPLACE "^Name: " "" _name "${_line}")
    # Wine's own entry points of the C++ runtime are decorated; callers of this build never
    # name them.
    if(NOT _name MATCHES "^[?@]" AND NOT _name STREQUAL "")
      string(APPEND _def "${_name}\n")
    endif()
  endforeach()
  file(WRITE ${_dir}/ucrtbase.def "${_def}")
  execute_process(COMMAND ${ZORAKU_DLLTOOL} -m ${_machine} -d ${_dir}/ucrtbase.def
                          -l ${ZORAKU_UCRT_IMPORT_LIBRARY}
                  RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "llvm-dlltool could not make ${ZORAKU_UCRT_IMPORT_LIBRARY}")
  endif()
endif()

add_library(zoraku_runtime STATIC
  ${PROJECT_SOURCE_DIR}/src/runtime/startup_msvc.cpp
  ${PROJECT_SOURCE_DIR}/src/runtime/exe_entry_msvc.cpp
  ${PROJECT_SOURCE_DIR}/src/runtime/${_helpers}
  ${PROJECT_SOURCE_DIR}/src/runtime/thread_statics_msvc.cpp)
add_library(zoraku::runtime ALIAS zoraku_runtime)
set_target_properties(zoraku_runtime PROPERTIES EXPORT_NAME runtime)
# No debugging information: the archive is installed for callers, and CodeView in its objects
# would carry the build machine's folders into it.
target_compile_options(zoraku_runtime PRIVATE -Wall -Wextra -fno-exceptions)
target_compile_definitions(zoraku_runtime PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
# Whatever links it gets the entry point of its kind, the C runtime and the system library its
# locks and condition variables come from.
target_link_libraries(zoraku_runtime INTERFACE
  $<BUILD_INTERFACE:${ZORAKU_UCRT_IMPORT_LIBRARY}>
  $<INSTALL_INTERFACE:$<INSTALL_PREFIX>/${CMAKE_INSTALL_LIBDIR}/ucrtbase.lib>
  kernel32)
set(_kind $<TARGET_PROPERTY:TYPE>)
target_link_options(zoraku_runtime INTERFACE
  "$<$<STREQUAL:${_kind},EXECUTABLE>:LINKER:/entry:zorakuRuntimeExeEntry,/subsystem:console>"
  "$<$<STREQUAL:${_kind},SHARED_LIBRARY>:LINKER:/entry:zorakuRuntimeDllEntry>"
  "$<$<STREQUAL:${_kind},MODULE_LIBRARY>:LINKER:/entry:zorakuRuntimeDllEntry>")
# Installed with the package: programs built with this toolchain have no other start-up (a
# Visual C++ caller has its own runtime and does not link it).
install(TARGETS zoraku_runtime EXPORT zorakuTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        COMPONENT dev)
install(FILES ${ZORAKU_UCRT_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)

# Debugging information in CodeView form, which lld-link collects into NAME.pdb beside each
# DLL and program. The binary names its PDB without a folder (/pdbaltpath), so nothing of the
# build machine is written into it; the PDB names the sources below the source root, where
# they are (/pdbsourcepath), and /opt:ref,icf keep the code what it is without /debug.
function(zoraku_microsoft_abi_module target)
  get_target_property(_type ${target} TYPE)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    target_compile_options(${target} PRIVATE -g)
  endif()
  if(_type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
    target_link_libraries(${target} PRIVATE zoraku_runtime advapi32)
    target_link_options(${target} PRIVATE LINKER:/debug,/pdbaltpath:%_PDB%,/opt:ref,/opt:icf
                        "LINKER:/pdbsourcepath:${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
