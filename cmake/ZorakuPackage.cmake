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
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/zoraku.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(EXPORT zorakuTargets NAMESPACE zoraku:: DESTINATION ${ZORAKU_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zorakuConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/zorakuConfig.cmake
  INSTALL_DESTINATION ${ZORAKU_INSTALL_CMAKEDIR})
# Same major version; the version file also refuses a build of another pointer size.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/zorakuConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/zorakuConfig.cmake
              ${PROJECT_BINARY_DIR}/package/zorakuConfigVersion.cmake
        DESTINATION ${ZORAKU_INSTALL_CMAKEDIR})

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
configure_file(${CMAKE_CURRENT_LIST_DIR}/zoraku.pc.in ${PROJECT_BINARY_DIR}/package/zoraku.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/zoraku.pc DESTINATION ${_pc_dir})
