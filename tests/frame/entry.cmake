# The module entry. The package sequence white-box; then a program that loads and unloads the
# shared library itself (never linked against it, so that a refused load is something it can
# watch), run once per case with the environment the case needs.
zoraku_add_test(frame_entry_package_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entry_package_test.cpp LIBS zoraku_testable)
add_dependencies(frame_entry_package_test zorakk)

function(zoraku_entry_load_program name)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/entry_load_test.cpp)
  target_link_libraries(${name} PRIVATE zoraku_test_support taviru GTest::gtest GTest::gtest_main)
  zoraku_program_defaults(${name})
  add_dependencies(${name} zoraku zorakk)
  if(NOT WIN32)
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  endif()
endfunction()

function(zoraku_entry_load_case name program filter)
  add_test(NAME ${name} COMMAND ${program})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600
    ENVIRONMENT "GTEST_FILTER=ModuleLoad.${filter};${ARGN}")
endfunction()

zoraku_entry_load_program(frame_entry_load)
if(NOT WIN32)
  target_compile_definitions(frame_entry_load PRIVATE ZORAKU_TEST_LIBRARY="$<TARGET_FILE:zoraku>")
endif()
zoraku_entry_load_case(frame_entry_load_test frame_entry_load AnnouncesAttachAndDetach)
zoraku_entry_load_case(frame_entry_refused_test frame_entry_load RefusedWhenCalibrationFails
  ZORAKK_CONTROL_STATUS=-1234)
zoraku_entry_load_case(frame_entry_warning_test frame_entry_load WarningLetsTheLoadGoOn
  ZORAKK_CONTROL_STATUS=1:7)

# The same program in a folder of its own with the platform layer, the trace library and the
# library, but without the calibration component: the loader then cannot find it.
set(_staged ${CMAKE_BINARY_DIR}/staged-without-zorakk)
zoraku_entry_load_program(frame_entry_load_staged)
set_target_properties(frame_entry_load_staged PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${_staged})
if(WIN32)
  add_custom_command(TARGET frame_entry_load_staged POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:taviru> $<TARGET_FILE:brasku>
            $<TARGET_FILE:zoraku> ${_staged})
else()
  # Its own folder first: the platform layer it loads is the staged copy.
  set_target_properties(frame_entry_load_staged PROPERTIES
    BUILD_WITH_INSTALL_RPATH TRUE INSTALL_RPATH "$ORIGIN")
  target_compile_definitions(frame_entry_load_staged PRIVATE
    ZORAKU_TEST_LIBRARY="${_staged}/$<TARGET_SONAME_FILE_NAME:zoraku>")
  add_custom_command(TARGET frame_entry_load_staged PRE_LINK
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_staged}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:taviru> $<TARGET_FILE:brasku>
            ${_staged}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zoraku>
            ${_staged}/$<TARGET_SONAME_FILE_NAME:zoraku>)
endif()
zoraku_entry_load_case(frame_entry_missing_component_test frame_entry_load_staged
  RefusedWithoutTheComponent TAVIRU_COMPONENT_PATH=)
