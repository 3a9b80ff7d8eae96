# Checks the case-file reader (tool_cases.cmake) on the fixtures in case_reader/: what each
# case becomes, argument by argument, and that a malformed file stops the configuration with
# its file and line.
#   cmake -P case_reader_check.cmake            all checks
#   cmake -DREAD=<file> -P case_reader_check.cmake  reads one file, printing what it adds
cmake_minimum_required(VERSION 3.25)
set(CMAKE_CURRENT_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(CMAKE_CURRENT_BINARY_DIR "/build/tests/tool")
include(${CMAKE_CURRENT_LIST_DIR}/tool_cases.cmake)

# In place of the real one: records each call, every argument in <>.
function(zoraku_output_case)
  set(record "")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 0 ${last})
    string(APPEND record "<${ARGV${i}}>")
  endforeach()
  set_property(GLOBAL APPEND_STRING PROPERTY recorded "${record}\n")
endfunction()

if(DEFINED READ)
  zoraku_tool_cases("${READ}")
  get_property(recorded GLOBAL PROPERTY recorded)
  message("${recorded}")
  return()
endif()

set(problems "")
set(fixtures ${CMAKE_CURRENT_LIST_DIR}/case_reader)
zoraku_tool_cases(${fixtures}/sample.case)
get_property(recorded GLOBAL PROPERTY recorded)
string(ASCII 13 cr)
string(ASCII 9 tab)
set(expected "<tool_sample_values><PROGRAM><zoraku_tool><ARGS><num 5 --to 2><EXIT><0>")
string(APPEND expected "<OUT><\nleading newline\n$@@a pair \\\\ and a lone \\. stay; so does ;@@final space[ ]>")
string(APPEND expected "<ERR_EMPTY><JSON><log~/tool_sample_values\\.log$@@text=hello; world>")
string(APPEND expected "<ENV><A=1><B=two words><PRESENT><tree/a.txt>\n")
string(APPEND expected "<tool_sample_carriage_return><PROGRAM><zoraku_tool><ARGS><><EXIT><2>")
string(APPEND expected "<ERR><^${cr}line${tab}+${cr}$>\n")
if(NOT recorded STREQUAL expected)
  string(APPEND problems "sample.case read as\n${recorded}expected\n${expected}")
endif()

# Each malformed file: the configuration stops, naming the file and line and the fault.
set(malformed
  repeated_key "repeated_key.case:3: EXIT given twice in case 'twice'"
  unknown_feature "unknown_feature.case:2: unknown REQUIRES feature 'amiga'"
  not_a_key "not_a_key.case:3: not a KEY: value line: this is no key"
  unknown_substitution "unknown_substitution.case:3: no substitution %{nowhere}"
  bad_name "bad_name.case:1: a case name is lower case, digits and '_': 'Bad-Name'"
  no_exit "no_exit.case:2: case 'no_exit' has no EXIT:")
while(malformed)
  list(POP_FRONT malformed file message)
  execute_process(COMMAND ${CMAKE_COMMAND} -DREAD=${fixtures}/${file}.case
    -P ${CMAKE_CURRENT_LIST_FILE} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake wraps and indents the message; compare with the white space made single spaces.
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  string(FIND "${flat}" "${message}" at)
  if(code EQUAL 0 OR at EQUAL -1)
    string(APPEND problems "${file}.case: status ${code}, expected a failure saying\n  ${message}\n--- output:\n${out}---\n")
  endif()
endwhile()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
