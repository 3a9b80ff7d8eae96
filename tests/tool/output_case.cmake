# zoraku_output_case(NAME PROGRAM <target> ARGS "<words>" EXIT <status>
#                    [OUT <regex>[@@<regex>...] | OUT_EMPTY] [ERR <regex>... | ERR_EMPTY]
#                    [COMPONENT_PATH a,b] [DEFAULT_LOG] [ENV NAME=value ...])
# One CTest test that runs the program (through the cross-compiling emulator where there is
# one) and checks its exit status, and that every regex matches its stream; OUT_EMPTY and
# ERR_EMPTY require the stream to stay empty. Line ends are compared as "\n" on every target.
# The platform layer's log (package events of the modules, among others) goes to NAME.log in
# the build folder, so that stderr holds only what the program itself writes; DEFAULT_LOG
# leaves TAVIRU_LOG_FILE unset, and the log then goes to stderr too. ENV sets further
# variables for the program.
function(zoraku_output_case name)
  cmake_parse_arguments(PARSE_ARGV 1 C "OUT_EMPTY;ERR_EMPTY;DEFAULT_LOG" "PROGRAM;ARGS;EXIT;OUT;ERR;COMPONENT_PATH" "ENV")
  set(defines -DPROGRAM=$<TARGET_FILE:${C_PROGRAM}> "-DARGS=${C_ARGS}" -DEXPECT_EXIT=${C_EXIT})
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(APPEND defines -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  foreach(field OUT ERR)
    if(DEFINED C_${field})
      list(APPEND defines "-DEXPECT_${field}=${C_${field}}")
    elseif(C_${field}_EMPTY)
      list(APPEND defines "-DEXPECT_${field}=")
    endif()
  endforeach()
  if(NOT C_DEFAULT_LOG)
    list(APPEND defines -DLOG_FILE=${CMAKE_CURRENT_BINARY_DIR}/${name}.log)
  endif()
  if(DEFINED C_COMPONENT_PATH)
    list(APPEND defines "-DCOMPONENT_PATH=${C_COMPONENT_PATH}")
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${defines} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_and_check.cmake)
  set_tests_properties(${name} PROPERTIES TIMEOUT 120)
  if(C_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${C_ENV}")
  endif()
endfunction()
