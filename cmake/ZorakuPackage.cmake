# Installing zoraku: the libraries, their headers, the tool, a CMake package and a pkg-config
# file, laid out by GNUInstallDirs.
#
#   lib/  (CMAKE_INSTALL_LIBDIR)   POSIX: libzoraku.so.2.2.0 (SONAME libzoraku.so.2),
#                                  libtaviru.so, libbrasku.so and libzorakk.so beside them;
#                                  Windows: the import libraries libzoraku.dll.a, ...
#   bin/  (CMAKE_INSTALL_BINDIR)   the zoraku tool; on Windows also zoraku.dll, taviru.dll,
#                                  brasku.dll and zorakk.dll, beside the programs that load them
#   include/{zoraku,taviru,brasku,zorakk}/
#   lib/cmake/zoraku/              find_package(zoraku CONFIG): zoraku::zoraku, which brings
#                                  zoraku::taviru and zoraku::brasku
#   lib/pkgconfig/zoraku.pc
#   share/man/man1/zoraku.1        the tool's manual page (POSIX)
#
# The calibration component zorakk is loaded at run time from the platform layer's folder, so
# it is installed beside taviru and is no target a caller links.
include(CMakePackageConfigHelpers)

set(ZORAKU_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/zoraku)

install(DIRECTORY
  ${PROJECT_SOURCE_DIR}/include/zoraku
  ${PROJECT_SOURCE_DIR}/include/taviru
  ${PROJECT_SOURCE_DIR}/include/brasku
  ${PROJECT_SOURCE_DIR}/include/zorakk
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

if(NOT WIN32)
  # Compressed without a time stamp, as man finds it and Debian wants it.
  find_program(ZORAKU_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/package/zoraku.1.gz
    COMMAND ${ZORAKU_GZIP} -9nc ${PROJECT_SOURCE_DIR}/docs/zoraku.1 > ${PROJECT_BINARY_DIR}/package/zoraku.1.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/zoraku.1 VERBATIM)
  add_custom_target(zoraku_man_page ALL DEPENDS ${PROJECT_BINARY_DIR}/package/zoraku.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/package/zoraku.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT tools)
endif()

install(EXPORT zorakuTargets NAMESPACE zoraku:: DESTINATION ${ZORAKU_INSTALL_CMAKEDIR}
        COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zorakuConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/zorakuConfig.cmake
  INSTALL_DESTINATION ${ZORAKU_INSTALL_CMAKEDIR})
# Same major version; the version file also refuses a build of another pointer size.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/zorakuConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/zorakuConfig.cmake
              ${PROJECT_BINARY_DIR}/package/zorakuConfigVersion.cmake
        DESTINATION ${ZORAKU_INSTALL_CMAKEDIR} COMPONENT dev)

# The pkg-config file finds the prefix from its own place, so the installed tree may move
# (and cmake --install --prefix may choose another prefix than the configured one).
set(_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ZORAKU_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  string(REGEX MATCHALL "[^/]+" _pc_parts "${_pc_dir}")
  set(ZORAKU_PC_PREFIX "\${pcfiledir}")
  foreach(_part ${_pc_parts})
    string(APPEND ZORAKU_PC_PREFIX "/..")
  endforeach()
endif()
foreach(_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}")
    set(ZORAKU_PC_${_dir} "${CMAKE_INSTALL_${_dir}}")
  else()
    set(ZORAKU_PC_${_dir} "\${prefix}/${CMAKE_INSTALL_${_dir}}")
  endif()
endforeach()
# mingw's ld looks only for libNAME.a under -static, so the mingw import libraries are named by
# file: a caller that links its runtime statically (README.txt) links them all the same.
if(WIN32 AND NOT ZORAKU_MICROSOFT_ABI)
  set(ZORAKU_PC_LIBS "-l:libzoraku.dll.a -l:libtaviru.dll.a -l:libbrasku.dll.a")
else()
  set(ZORAKU_PC_LIBS "-lzoraku -ltaviru -lbrasku")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/zoraku.pc.in ${PROJECT_BINARY_DIR}/package/zoraku.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/zoraku.pc DESTINATION ${_pc_dir} COMPONENT dev)

# --- Packages (cpack): docs/packaging.md -------------------------------------------------------
#
# POSIX, cpack -G DEB, one package per install component:
#   libs   libzoraku2      libzoraku.so.2 and its real file, libtaviru.so, libbrasku.so and
#                          libzorakk.so beside them; ldconfig trigger, shlibs file
#   dev    libzoraku-dev   headers, the libzoraku.so link, the CMake package, zoraku.pc;
#                          depends on exactly this libzoraku2
#   tools  zoraku-tools    the zoraku tool and its manual page
# Windows, cpack -G ZIP: zoraku-VERSION-win32.zip (win32-msvc for a build with the Microsoft
# C++ ABI) holding the whole installed tree and the licence.

# The libraries find each other in their own folder wherever the tree lies; the programs find
# them through $ORIGIN/../LIBDIR (the top CMakeLists).
if(NOT WIN32)
  foreach(_lib zoraku taviru brasku zorakk)
    set_target_properties(${_lib} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endforeach()
  # The ABI check (abidw, abidiff) reads the library's types from its debugging information;
  # the packages strip it. -g leaves the generated code as it is.
  foreach(_target zoraku ${ZORAKU_OBJECT_LIBRARIES})
    target_compile_options(${_target} PRIVATE -g)
  endforeach()
endif()

# One version: the library's packed current version (getCurrentVersion, src/frame/version.cpp)
# is the project version, final, build 0; a release that changes one and not the other stops
# here.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/frame/version.cpp _packed_line
     REGEX "kCurrentVersion = 0x[0-9A-Fa-f]+;")
string(REGEX MATCH "kCurrentVersion = (0x[0-9A-Fa-f]+)" _packed "${_packed_line}")
set(_packed ${CMAKE_MATCH_1})
if(NOT _packed)
  message(FATAL_ERROR "src/frame/version.cpp: no 'kCurrentVersion = 0x...' to compare with ${PROJECT_VERSION}")
endif()
math(EXPR _packed_expected
  "(${PROJECT_VERSION_MAJOR} << 24) | (${PROJECT_VERSION_MINOR} << 20) | (${PROJECT_VERSION_PATCH} << 16) | 0xC000"
  OUTPUT_FORMAT HEXADECIMAL)
math(EXPR _packed "${_packed}" OUTPUT_FORMAT HEXADECIMAL)
if(NOT _packed STREQUAL _packed_expected)
  message(FATAL_ERROR "src/frame/version.cpp: kCurrentVersion is ${_packed}, the project version "
                      "${PROJECT_VERSION} packs to ${_packed_expected} (${PROJECT_VERSION}f0)")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/frame/version.cpp)

set(ZORAKU_PACKAGE_CONTACT "the zoraku developers <zoraku@lists.zoraku.org>")
set(_deb_dir ${CMAKE_CURRENT_LIST_DIR}/debian)
set(_pkg_out ${PROJECT_BINARY_DIR}/package)

if(WIN32)
  # The Microsoft C++ ABI flavour is told apart in the package name: its callers differ.
  if(ZORAKU_MICROSOFT_ABI OR MSVC OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC")
    set(_flavour win32-msvc)
  else()
    set(_flavour win32)
  endif()
  set(ZORAKU_PACKAGE_FLAVOUR ${_flavour} CACHE STRING "Suffix of the Windows zip's name")
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT libs)
  include(ZorakuWindowsSdk)
else()
  # The files Debian wants in every package's doc folder: the licence in the machine-readable
  # copyright format, and the package's changelog compressed without a time stamp.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE _licence)
  string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" _licence "${_licence}")  # title, copyright
  string(REGEX REPLACE "\n+$" "" _licence "${_licence}")
  string(REGEX REPLACE "\n\n" "\n.\n" _licence "${_licence}")
  string(REGEX REPLACE "\n" "\n " _licence "${_licence}")
  file(WRITE ${_pkg_out}/copyright.tmp
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: zoraku\n"
    "Upstream-Contact: ${ZORAKU_PACKAGE_CONTACT}\n\n"
    "Files: *\nCopyright: 2026 the zoraku developers\nLicense: Expat\n\n"
    "License: Expat\n ${_licence}\n")
  configure_file(${_pkg_out}/copyright.tmp ${_pkg_out}/copyright COPYONLY)

  # The Debian revision comes from the changelog, whose newest entry must be this version.
  file(STRINGS ${_deb_dir}/changelog _top LIMIT_COUNT 1)
  if(_top MATCHES "^zoraku \\(([^-)]+)-([^)]+)\\)")
    set(ZORAKU_DEB_UPSTREAM ${CMAKE_MATCH_1})
    set(ZORAKU_DEB_RELEASE ${CMAKE_MATCH_2})
  else()
    message(FATAL_ERROR "${_deb_dir}/changelog: the first line is not 'zoraku (VERSION-REVISION) ...'")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_deb_dir}/changelog)
  if(NOT EXISTS ${_pkg_out}/changelog.Debian.gz
     OR ${_deb_dir}/changelog IS_NEWER_THAN ${_pkg_out}/changelog.Debian.gz)
    execute_process(COMMAND ${ZORAKU_GZIP} -9nc ${_deb_dir}/changelog
      OUTPUT_FILE ${_pkg_out}/changelog.Debian.gz RESULT_VARIABLE _gz)
    if(NOT _gz EQUAL 0)
      message(FATAL_ERROR "gzip of ${_deb_dir}/changelog failed")
    endif()
  endif()
  # The licence of an installed tree; the packages carry it as their copyright file instead
  # (the component is none of the packages').
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zoraku
          COMPONENT licence)
  foreach(_comp_pkg libs:libzoraku2 dev:libzoraku-dev tools:zoraku-tools)
    string(REPLACE ":" ";" _pair ${_comp_pkg})
    list(GET _pair 0 _comp)
    list(GET _pair 1 _pkg)
    # Only in the packages: a plain cmake --install leaves Debian's doc folders out.
    install(FILES ${_pkg_out}/copyright ${_pkg_out}/changelog.Debian.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_pkg} COMPONENT ${_comp}
            EXCLUDE_FROM_ALL)
  endforeach()
endif()

set(CPACK_PACKAGE_NAME zoraku)
set(CPACK_PACKAGE_VENDOR "the zoraku developers")
set(CPACK_PACKAGE_CONTACT "${ZORAKU_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_COMPONENTS_ALL libs dev tools)
set(CPACK_COMPONENT_DEV_DEPENDS libs)
set(CPACK_COMPONENT_TOOLS_DEPENDS libs)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/package/ZorakuCPackOptions.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "common services of a measurement platform's drivers and tools")
  set(CPACK_PACKAGE_FILE_NAME zoraku-${PROJECT_VERSION}-${ZORAKU_PACKAGE_FLAVOUR})
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_VERSION ${ZORAKU_DEB_UPSTREAM})
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZORAKU_DEB_RELEASE})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZORAKU_PACKAGE_CONTACT}")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Only libzoraku2 holds shared objects; its shlibs file names it for libzoraku.so.2.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  # Programs linked against this version run with any later libzoraku2 of the same SONAME
  # (the ABI check holds that promise).
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
  # The i386 packages of the -m32 build; dpkg would answer the host's architecture.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
  else()
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE _arch
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${_arch})
  endif()
  # The Multi-Arch fields, which CPack has no variable for (cmake/debian/multiarch.cmake).
  set(CPACK_POST_BUILD_SCRIPTS ${_deb_dir}/multiarch.cmake)
  # dpkg-shlibdeps of the tool looks for libzoraku.so.2 in the runtime package's staging tree.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ../libs${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})

  set(CPACK_DEBIAN_LIBS_PACKAGE_NAME libzoraku2)
  set(CPACK_DEBIAN_LIBS_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_LIBS_PACKAGE_CONTROL_EXTRA ${_deb_dir}/triggers)
  set(CPACK_DEBIAN_LIBS_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_COMPONENT_LIBS_DESCRIPTION
"common services of a measurement platform's drivers and tools
zoraku gives a measurement platform's drivers and tools their common
services: installation directories from a configuration store, directory
listing and tree removal, integer and text conversion in any radix, numeric
limits, a seeded random generator, two calibrated CPU cycle counters with a
spin-precise timer, and a memory-mapped register bus.
.
This package holds the shared library libzoraku.so.2 with the platform layer
(libtaviru), the trace library (libbrasku) and the calibration component
(libzorakk) that it loads.")

  set(CPACK_DEBIAN_DEV_PACKAGE_NAME libzoraku-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_COMPONENT_DEV_DESCRIPTION
"development files of zoraku, a measurement platform's common services
zoraku gives a measurement platform's drivers and tools their common
services: installation directories, file-system utilities, conversions,
calibrated cycle counters and register bus access.
.
This package holds the headers, the libzoraku.so link, the CMake package
(find_package(zoraku CONFIG), target zoraku::zoraku) and the pkg-config file.")

  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME zoraku-tools)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
  set(CPACK_COMPONENT_TOOLS_DESCRIPTION
"command-line tool of zoraku, a measurement platform's common services
The zoraku tool shows what the library and its platform layer report
(version, platform, counter frequencies and calibration, the configured
directories) and runs the library's services from the command line: list,
test, create and remove paths and trees, convert numbers between radixes,
and convert durations to cycle counts and back.")
endif()

# Checked when cpack runs: a Debian changelog that is not about this version makes packages
# that lie about their history.
file(WRITE ${PROJECT_BINARY_DIR}/package/ZorakuCPackOptions.cmake
"if(CPACK_GENERATOR STREQUAL \"DEB\" AND NOT \"${ZORAKU_DEB_UPSTREAM}\" STREQUAL \"${PROJECT_VERSION}\")
  message(FATAL_ERROR \"cmake/debian/changelog: the newest entry is ${ZORAKU_DEB_UPSTREAM}, the project is ${PROJECT_VERSION}; add an entry\")
endif()
")
include(CPack)
