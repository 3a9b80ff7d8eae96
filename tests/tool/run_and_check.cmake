# Runs a program once and checks its exit status and output (see output_case.cmake).
#   -DPROGRAM=<program> [-DEMULATOR=<runner>] [-DARGS="word ..."]
#   -DEXPECT_EXIT=<status> [-DEXPECT_OUT=<regex>[@@<regex>...]] [-DEXPECT_ERR=<regex>...]
#   [-DCOMPONENT_PATH=<folder>,<folder>...]  TAVIRU_COMPONENT_PATH, with the platform's separator
#   [-DLOG_FILE=<file>]  TAVIRU_LOG_FILE (emptied first); unset without it
# Every regex must match somewhere in its stream; an empty EXPECT_ERR means stderr stays empty.
separate_arguments(args UNIX_COMMAND "${ARGS}")
if(DEFINED COMPONENT_PATH)
  if(EMULATOR)
    string(REPLACE "," ";" path "${COMPONENT_PATH}")
  else()
    string(REPLACE "," ":" path "${COMPONENT_PATH}")
  endif()
  set(ENV{TAVIRU_COMPONENT_PATH} "${path}")
else()
  unset(ENV{TAVIRU_COMPONENT_PATH})
endif()
if(DEFINED LOG_FILE)
  file(REMOVE "${LOG_FILE}")
  set(ENV{TAVIRU_LOG_FILE} "${LOG_FILE}")
else()
  unset(ENV{TAVIRU_LOG_FILE})
endif()

execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${args}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "\r\n" "\n" err "${err}")

set(problems "")
if(NOT code STREQUAL EXPECT_EXIT)
  string(APPEND problems "exit status ${code}, expected ${EXPECT_EXIT}\n")
endif()
foreach(stream out err)
  string(TOUPPER "EXPECT_${stream}" name)
  if(NOT DEFINED ${name})
    continue()
  endif()
  if("${${name}}" STREQUAL "")
    if(NOT "${${stream}}" STREQUAL "")
      string(APPEND problems "std${stream} should be empty\n")
    endif()
    continue()
  endif()
  string(REPLACE "@@" ";" patterns "${${name}}")
  foreach(pattern IN LISTS patterns)
    if(NOT "${${stream}}" MATCHES "${pattern}")
      string(APPEND problems "std${stream} does not match: ${pattern}\n")
    endif()
  endforeach()
endforeach()

if(problems)
  # A plain message keeps the output's layout; FATAL_ERROR would reflow it.
  message("${problems}--- stdout:\n${out}--- stderr:\n${err}---")
  get_filename_component(name "${PROGRAM}" NAME)
  message(FATAL_ERROR "${name} ${ARGS}: not as expected")
endif()
