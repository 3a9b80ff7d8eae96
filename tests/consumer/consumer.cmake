# One step of the consumer test (see CMakeLists.txt), chosen by -DSTEP:
#   install         cmake --install into PREFIX; the layout is exactly the expected one
#   find_package    project/ configured against PREFIX with find_package, built and run
#   pkg_config      project/main.cpp compiled with pkg-config --cflags --libs zoraku, run
#                   (natively, and for the Microsoft-ABI flavour with its start-up code)
#   installed_tool  the installed zoraku tool runs and its library loads
cmake_minimum_required(VERSION 3.25)

# Runs a command; stops the test with its output when it fails.
function(run_checked what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${what} failed (${code}):\n${ARGN}\n--- stdout:\n${out}--- stderr:\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# The release the installed tree must be: the project version of this source tree, and the
# library's packed version as its text ("2.3.0f0").
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../../CMakeLists.txt" _project REGEX "^project\\(zoraku VERSION ")
string(REGEX REPLACE "^project\\(zoraku VERSION ([0-9.]+).*" "\\1" VERSION "${_project}")
string(REPLACE "." "\\." _version_regex "${VERSION}")

# The platform layer's search path would let a component from elsewhere stand in.
unset(ENV{TAVIRU_COMPONENT_PATH})

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE "${PREFIX}" "${WORK}")
  run_checked("cmake --install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}")

  # Every installed file outside the headers is one of these, and each of these is there.
  if(TARGET_MICROSOFT_ABI)
    # The import libraries a Visual C++ project links; the start-up code and the C runtime's
    # import library for callers built with the flavour's own toolchain (zoraku::runtime).
    set(expected "")
    foreach(name zoraku taviru brasku zorakk)
      list(APPEND expected "${BINDIR}/${name}\\.dll" "${BINDIR}/${name}\\.pdb")
    endforeach()
    list(APPEND expected
      "${LIBDIR}/zoraku\\.lib" "${LIBDIR}/taviru\\.lib" "${LIBDIR}/brasku\\.lib"
      "${LIBDIR}/zoraku_runtime\\.lib" "${LIBDIR}/ucrtbase\\.lib"
      "${LIBDIR}/cmake/zoraku/toolchain-msvc-(i686|x86_64|common)\\.cmake" "LICENSE" "README\\.txt"
      "CHANGELOG\\.md")
  elseif(TARGET_WINDOWS)
    # The separate debug files beside the binaries; the documents of the zip.
    set(expected "${BINDIR}/zoraku\\.exe" "${BINDIR}/zoraku\\.exe\\.debug")
    foreach(name zoraku taviru brasku zorakk)
      list(APPEND expected "${BINDIR}/${name}\\.dll" "${BINDIR}/${name}\\.dll\\.debug")
    endforeach()
    list(APPEND expected
      "${LIBDIR}/libzoraku\\.dll\\.a" "${LIBDIR}/libtaviru\\.dll\\.a" "${LIBDIR}/libbrasku\\.dll\\.a"
      "${LIBDIR}/cmake/zoraku/toolchain-mingw-(i686|x86_64|common)\\.cmake" "LICENSE" "README\\.txt"
      "CHANGELOG\\.md"
      "THIRD-PARTY\\.txt" "doc/zoraku\\.txt")
  else()
    set(expected
      "${BINDIR}/zoraku" "${LIBDIR}/libzoraku\\.so" "${LIBDIR}/libzoraku\\.so\\.2"
      "${LIBDIR}/libzoraku\\.so\\.${_version_regex}" "${LIBDIR}/libtaviru\\.so" "${LIBDIR}/libbrasku\\.so"
      "${LIBDIR}/libzorakk\\.so" "${MANDIR}/man1/zoraku\\.1\\.gz" "share/doc/zoraku/LICENSE")
  endif()
  list(APPEND expected
    "${LIBDIR}/cmake/zoraku/zorakuConfig\\.cmake" "${LIBDIR}/cmake/zoraku/zorakuConfigVersion\\.cmake"
    "${LIBDIR}/cmake/zoraku/zorakuTargets\\.cmake" "${LIBDIR}/cmake/zoraku/zorakuTargets-[a-z]+\\.cmake"
    "${LIBDIR}/pkgconfig/zoraku\\.pc")
  if(API_REFERENCE)
    list(APPEND expected "share/doc/zoraku/api/index\\.html" "share/doc/zoraku/api/.+")
  endif()
  file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
  set(problems "")
  set(headers "")
  foreach(file IN LISTS installed)
    if(file MATCHES "^${INCLUDEDIR}/")
      list(APPEND headers "${file}")
      continue()
    endif()
    set(known OFF)
    foreach(pattern IN LISTS expected)
      if(file MATCHES "^${pattern}$")
        set(known ON)
      endif()
    endforeach()
    if(NOT known)
      string(APPEND problems "unexpected: ${file}\n")
    endif()
  endforeach()
  foreach(pattern IN LISTS expected)
    set(found OFF)
    foreach(file IN LISTS installed)
      if(file MATCHES "^${pattern}$")
        set(found ON)
      endif()
    endforeach()
    if(NOT found)
      string(APPEND problems "missing: ${pattern}\n")
    endif()
  endforeach()

  # The headers are exactly the public ones of the four components.
  file(GLOB_RECURSE public LIST_DIRECTORIES false RELATIVE "${SOURCE_INCLUDE}"
    "${SOURCE_INCLUDE}/zoraku/*" "${SOURCE_INCLUDE}/taviru/*" "${SOURCE_INCLUDE}/brasku/*"
    "${SOURCE_INCLUDE}/zorakk/*")
  list(TRANSFORM public PREPEND "${INCLUDEDIR}/")
  list(SORT public)
  list(SORT headers)
  if(NOT public STREQUAL headers)
    string(APPEND problems "headers installed: ${headers}\nexpected: ${public}\n")
  endif()

  # POSIX: the versioned file carries the SONAME, and the two names lead to it.
  if(NOT TARGET_WINDOWS)
    run_checked("objdump" objdump -p "${PREFIX}/${LIBDIR}/libzoraku.so.${VERSION}")
    if(NOT run_output MATCHES "\n +SONAME +libzoraku\\.so\\.2\n")
      string(APPEND problems "libzoraku.so.${VERSION} does not carry the SONAME libzoraku.so.2\n")
    endif()
    foreach(name libzoraku.so.2 libzoraku.so)
      if(NOT IS_SYMLINK "${PREFIX}/${LIBDIR}/${name}")
        string(APPEND problems "${name} is not a link\n")
      endif()
    endforeach()
    file(REAL_PATH "${PREFIX}/${LIBDIR}/libzoraku.so" target)
    if(NOT target STREQUAL "${PREFIX}/${LIBDIR}/libzoraku.so.${VERSION}")
      string(APPEND problems "libzoraku.so leads to ${target}\n")
    endif()
  endif()
  if(problems)
    message(FATAL_ERROR "the installed tree under ${PREFIX} is not as expected:\n${problems}")
  endif()
  return()
endif()

# How the programs built against the prefix run: under Wine with the prefix's DLLs on the
# search path.
set(runner "")
if(EMULATOR)
  set(runner ${EMULATOR})
  set(ENV{WINEPATH} "Z:${PREFIX}/${BINDIR}")
endif()
set(sanitize_flags "")
if(SANITIZE)
  set(sanitize_flags -fsanitize=${SANITIZE})
endif()

function(run_consumer program)
  run_checked("the consumer" ${runner} "${program}")
  if(NOT run_output MATCHES "^consumer: zoraku ${_version_regex}f0 works\r?\n$")
    message(FATAL_ERROR "the consumer printed:\n${run_output}")
  endif()
endfunction()

if(STEP STREQUAL "find_package")
  set(build "${WORK}/find_package")
  file(REMOVE_RECURSE "${build}")
  set(configure ${CMAKE_COMMAND} -S "${PROJECT_DIR}" -B "${build}" -G "${GENERATOR}"
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_PREFIX_PATH=${PREFIX}")
  if(MAKE_PROGRAM)
    list(APPEND configure "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
  endif()
  if(TOOLCHAIN)
    list(APPEND configure "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
  endif()
  if(TARGET_WINDOWS)
    # The cross toolchain searches packages below its own root only; name the package's folder.
    list(APPEND configure "-Dzoraku_DIR=${PREFIX}/${LIBDIR}/cmake/zoraku")
  endif()
  if(SANITIZE)
    list(APPEND configure "-DCMAKE_CXX_FLAGS=${sanitize_flags}"
                          "-DCMAKE_EXE_LINKER_FLAGS=${sanitize_flags}")
  endif()
  run_checked("configuring the consumer" ${configure})
  run_checked("building the consumer" ${CMAKE_COMMAND} --build "${build}")
  if(TARGET_WINDOWS)
    run_consumer("${build}/consumer.exe")
  else()
    run_consumer("${build}/consumer")
  endif()
  return()
endif()

if(STEP STREQUAL "pkg_config")
  find_program(PKG_CONFIG pkg-config)
  if(NOT PKG_CONFIG)
    message(FATAL_ERROR "pkg-config not found (scripts/packages.sh installs it)")
  endif()
  # Only the prefix's files, none of the system's.
  set(ENV{PKG_CONFIG_LIBDIR} "${PREFIX}/${LIBDIR}/pkgconfig")
  unset(ENV{PKG_CONFIG_PATH})
  run_checked("pkg-config --modversion" ${PKG_CONFIG} --modversion zoraku)
  if(NOT run_output STREQUAL "${VERSION}\n")
    message(FATAL_ERROR "pkg-config --modversion zoraku says ${run_output}")
  endif()
  run_checked("pkg-config --cflags --libs" ${PKG_CONFIG} --cflags --libs zoraku)
  separate_arguments(flags UNIX_COMMAND "${run_output}")
  run_checked("pkg-config --variable=libdir" ${PKG_CONFIG} --variable=libdir zoraku)
  string(STRIP "${run_output}" libdir)
  file(REAL_PATH "${libdir}" libdir)
  if(NOT libdir STREQUAL "${PREFIX}/${LIBDIR}")
    message(FATAL_ERROR "pkg-config's libdir is ${libdir}, not ${PREFIX}/${LIBDIR}")
  endif()
  separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
  set(program "${WORK}/pkg_config/consumer")
  file(MAKE_DIRECTORY "${WORK}/pkg_config")
  if(TARGET_MICROSOFT_ABI)
    # The installed start-up code and C runtime import library (zoraku::runtime), entered as
    # the flavour's toolchain enters every program.
    separate_arguments(link_flags UNIX_COMMAND "${LINK_FLAGS}")
    run_checked("compiling the consumer with pkg-config's flags" "${CXX}" --target=${CXX_TARGET}
      ${cxx_flags} -std=c++17 "${PROJECT_DIR}/main.cpp" ${flags} ${link_flags}
      "${libdir}/zoraku_runtime.lib" "${libdir}/ucrtbase.lib" ${RUNTIME_LIBS}
      -Wl,/entry:zorakuRuntimeExeEntry,/subsystem:console -o "${program}.exe")
    run_consumer("${program}.exe")
    return()
  endif()
  run_checked("compiling the consumer with pkg-config's flags" "${CXX}" ${cxx_flags}
    ${sanitize_flags} -std=c++17 "${PROJECT_DIR}/main.cpp" ${flags} "-Wl,-rpath,${libdir}"
    -o "${program}")
  run_consumer("${program}")
  return()
endif()

if(STEP STREQUAL "installed_tool")
  set(tool "${PREFIX}/${BINDIR}/zoraku")
  if(TARGET_WINDOWS)
    set(tool "${tool}.exe")
  endif()
  run_checked("the installed tool" ${runner} "${tool}" info --json)
  string(JSON load_status ERROR_VARIABLE error GET "${run_output}" load_status)
  string(JSON version ERROR_VARIABLE error GET "${run_output}" version)
  if(error OR NOT load_status EQUAL 0 OR NOT version STREQUAL "${VERSION}f0")
    message(FATAL_ERROR "the installed tool's library did not load as expected:\n${run_output}")
  endif()
  return()
endif()

message(FATAL_ERROR "unknown STEP '${STEP}'")
