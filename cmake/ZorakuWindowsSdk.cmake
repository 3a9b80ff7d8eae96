# What a Windows build adds to its binaries and its zip, so that the zip is an SDK a Windows
# developer can use wherever it is unpacked (docs/packaging.md):
#   - a version resource in every DLL and in zoraku.exe, from cmake/version.rc.in, and the
#     application manifest of zoraku.exe (cmake/zoraku.exe.manifest.in);
#   - symbols: a PDB beside each DLL of the Microsoft-ABI build (made by lld-link, see
#     cmake/ZorakuMicrosoftAbi.cmake), a separate debug file beside each mingw binary;
#   - the flavour's toolchain file in lib/cmake/zoraku/, for callers built the same way;
#   - README.txt (docs/windows/README.txt.in), CHANGELOG.md, the tool's manual as text and the
#     notices of what is linked into the binaries, beside LICENSE.
# Included by cmake/ZorakuPackage.cmake once every target exists.

set(_sdk_out ${PROJECT_BINARY_DIR}/package)
if(ZORAKU_MICROSOFT_ABI)
  set(_sdk_build "Microsoft C++ ABI build")
else()
  set(_sdk_build "mingw-w64 build")
endif()

# The copyright line of LICENSE, as the Details tab shows it.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ZORAKU_RC_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT ZORAKU_RC_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no 'Copyright ...' line for the version resources")
endif()
set(ZORAKU_RC_COMPANY "the zoraku developers")

# zoraku_version_resource(TARGET DESCRIPTION [MANIFEST]): the version resource of TARGET's file.
function(zoraku_version_resource target description)
  get_target_property(_type ${target} TYPE)
  get_target_property(_name ${target} OUTPUT_NAME)
  if(NOT _name)
    set(_name ${target})
  endif()
  if(_type STREQUAL "EXECUTABLE")
    set(ZORAKU_RC_FILE ${_name}.exe)
    set(ZORAKU_RC_FILETYPE 0x1)  # VFT_APP
  else()
    set(ZORAKU_RC_FILE ${_name}.dll)
    set(ZORAKU_RC_FILETYPE 0x2)  # VFT_DLL
  endif()
  set(ZORAKU_RC_INTERNAL ${_name})
  set(ZORAKU_RC_DESCRIPTION "${description} (${_sdk_build})")
  set(ZORAKU_RC_MANIFEST "")
  if(ARGN STREQUAL "MANIFEST")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/zoraku.exe.manifest.in
                   ${_sdk_out}/${ZORAKU_RC_FILE}.manifest @ONLY)
    # 1 RT_MANIFEST: the manifest the loader reads when the program starts.
    set(ZORAKU_RC_MANIFEST "1 24 \"${_sdk_out}/${ZORAKU_RC_FILE}.manifest\"")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${_sdk_out}/${ZORAKU_RC_FILE}.rc @ONLY)
  target_sources(${target} PRIVATE ${_sdk_out}/${ZORAKU_RC_FILE}.rc)
endfunction()

zoraku_version_resource(zoraku "zoraku common services library")
zoraku_version_resource(taviru "taviru platform layer of zoraku")
zoraku_version_resource(brasku "brasku trace library of zoraku")
zoraku_version_resource(zorakk "zorakk calibration component of zoraku")
if(TARGET zoraku_tool)
  zoraku_version_resource(zoraku_tool "zoraku command-line tool" MANIFEST)
endif()

# --- Symbols --------------------------------------------------------------------------------
set(_sdk_binaries zoraku taviru brasku zorakk)
if(TARGET zoraku_tool)
  list(APPEND _sdk_binaries zoraku_tool)
endif()
if(ZORAKU_MICROSOFT_ABI)
  # lld-link writes NAME.pdb beside NAME.dll; the DLL names it without a folder.
  foreach(_target ${_sdk_binaries})
    install(FILES $<TARGET_FILE_DIR:${_target}>/$<TARGET_FILE_BASE_NAME:${_target}>.pdb
            DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT libs)
  endforeach()
else()
  # Built with -g (which leaves the generated code as it is); installing moves the debugging
  # information into NAME.dll.debug beside the binary, which keeps a .gnu_debuglink to it (its
  # name and checksum): gdb and llvm-symbolizer find it there. The build tree keeps it inside.
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "no objcopy for the separate debug files (binutils-mingw-w64-i686)")
  endif()
  foreach(_target ${ZORAKU_OBJECT_LIBRARIES})
    target_compile_options(${_target} PRIVATE -g)
  endforeach()
  foreach(_target ${_sdk_binaries})
    target_compile_options(${_target} PRIVATE -g)
    set(_component libs)
    if(_target STREQUAL "zoraku_tool")
      set(_component tools)
    endif()
    install(CODE "
      set(_installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${_target}>\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug \"$<TARGET_FILE:${_target}>\"
                              \"\${_installed}.debug\" RESULT_VARIABLE _kept)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-debug
                              \"--add-gnu-debuglink=\${_installed}.debug\" \"\${_installed}\"
                      RESULT_VARIABLE _linked)
      if(NOT _kept EQUAL 0 OR NOT _linked EQUAL 0)
        message(FATAL_ERROR \"objcopy could not split the debugging information of \${_installed}\")
      endif()
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_installed}.debug\")" COMPONENT ${_component})
  endforeach()
endif()

# --- The toolchain file and the documents ---------------------------------------------------
# The file of the build's width and the part the two widths share.
if(ZORAKU_MICROSOFT_ABI)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/toolchain-msvc-${CMAKE_SYSTEM_PROCESSOR}.cmake
                ${PROJECT_SOURCE_DIR}/cmake/toolchain-msvc-common.cmake
          DESTINATION ${ZORAKU_INSTALL_CMAKEDIR} COMPONENT dev)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw-${CMAKE_SYSTEM_PROCESSOR}.cmake
                ${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw-common.cmake
          DESTINATION ${ZORAKU_INSTALL_CMAKEDIR} COMPONENT dev)
  # The runtime linked statically into every DLL and zoraku.exe, and its licence.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/windows/THIRD-PARTY.txt DESTINATION . COMPONENT libs)
endif()
set(ZORAKU_ZIP_NAME zoraku-${PROJECT_VERSION}-${ZORAKU_PACKAGE_FLAVOUR})
configure_file(${PROJECT_SOURCE_DIR}/docs/windows/README.txt.in ${_sdk_out}/README.txt @ONLY)
install(FILES ${_sdk_out}/README.txt ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .
        COMPONENT libs)

# The tool's manual page as plain text (no overstriking, no escape sequences).
if(TARGET zoraku_tool)
  find_program(ZORAKU_GROFF groff)
  if(NOT ZORAKU_GROFF)
    message(FATAL_ERROR "groff not found: the zip's doc/zoraku.txt is made from docs/zoraku.1 "
                        "(scripts/packages.sh installs groff-base)")
  endif()
  add_custom_command(OUTPUT ${_sdk_out}/zoraku.txt
    COMMAND ${ZORAKU_GROFF} -man -Tutf8 -P-cbou ${PROJECT_SOURCE_DIR}/docs/zoraku.1
            > ${_sdk_out}/zoraku.txt
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/zoraku.1 VERBATIM)
  add_custom_target(zoraku_manual_text ALL DEPENDS ${_sdk_out}/zoraku.txt)
  install(FILES ${_sdk_out}/zoraku.txt DESTINATION doc COMPONENT tools)
endif()
