# Run by cpack after it built the Debian packages (CPACK_POST_BUILD_SCRIPTS, set in
# cmake/ZorakuPackage.cmake): gives each package its Multi-Arch field, which CPack cannot write.
#   libzoraku2, libzoraku-dev   Multi-Arch: same     the amd64 and i386 packages install side by
#                                                    side (their shared files are identical)
#   zoraku-tools                Multi-Arch: foreign  either architecture's tool serves a package
#                                                    of the other that depends on it
# Each package is unpacked with dpkg-deb -R, the field added to DEBIAN/control after
# Architecture, and the package built again with the same owner (root) and compression.
find_program(_dpkg_deb dpkg-deb REQUIRED)
foreach(_package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(_name "${_package}" NAME)
  if(_name MATCHES "^(libzoraku[0-9]+|libzoraku-dev)_")
    set(_field same)
  elseif(_name MATCHES "^zoraku-tools_")
    set(_field foreign)
  else()
    continue()
  endif()
  set(_tree "${_package}.multiarch")
  file(REMOVE_RECURSE "${_tree}")
  execute_process(COMMAND ${_dpkg_deb} -R "${_package}" "${_tree}" RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -R ${_package} failed")
  endif()
  file(READ "${_tree}/DEBIAN/control" _control)
  if(_control MATCHES "\nMulti-Arch:")
    message(FATAL_ERROR "${_name} has a Multi-Arch field already: CPack writes it now, drop ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  # CPack writes the fields in alphabetical order, Architecture first.
  string(REGEX REPLACE "^(Architecture: [^\n]+\n)" "\\1Multi-Arch: ${_field}\n" _control "${_control}")
  if(NOT _control MATCHES "\nMulti-Arch: ${_field}\n")
    message(FATAL_ERROR "${_name}: the control file does not start with its Architecture field")
  endif()
  file(WRITE "${_tree}/DEBIAN/control" "${_control}")
  # What CPack used: gzip for the data (CPACK_DEBIAN_COMPRESSION_TYPE's default).
  execute_process(COMMAND ${_dpkg_deb} --root-owner-group -Zgzip --build "${_tree}" "${_package}"
                  RESULT_VARIABLE _result OUTPUT_QUIET)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --build of ${_name} with Multi-Arch: ${_field} failed")
  endif()
  file(REMOVE_RECURSE "${_tree}")
  message(STATUS "${_name}: Multi-Arch: ${_field}")
endforeach()
