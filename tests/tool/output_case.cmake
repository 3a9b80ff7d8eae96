# zoraku_output_case(NAME PROGRAM <target> ARGS "<words>" EXIT <status>
#                    [OUT <regex>[@@<regex>...] | OUT_EMPTY] [ERR <regex>... | ERR_EMPTY]
#                    [COMPONENT_PATH a,b])
# One CTest test that runs the program (through the cross-compiling emulator where there is
# one) and checks its exit status, and that every regex matches its stream; OUT_EMPTY and
# ERR_EMPTY require the stream to stay empty. Line ends are compared as "\n" on every target.
function(zoraku_output_case name)
  cmake_parse_arguments(PARSE_ARGV 1 C "OUT_EMPTY;ERR_EMPTY" "PROGRAM;ARGS;EXIT;OUT;ERR;COMPONENT_PATH" "")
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
  if(DEFINED C_COMPONENT_PATH)
    list(APPEND defines "-DCOMPONENT_PATH=${C_COMPONENT_PATH}")
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${defines} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_and_check.cmake)
  set_tests_properties(${name} PROPERTIES TIMEOUT 120)
endfunction()
