# The manual page renders without a warning and has an entry for every command of the tool.
#   cmake -DNROFF=<nroff> -DPAGE=<zoraku.1> -DPROGRAM=<zoraku> -P man_page.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${NROFF} -man -ww ${PAGE} RESULT_VARIABLE code OUTPUT_QUIET
  ERROR_VARIABLE warnings)
if(NOT code EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "nroff -man ${PAGE} (${code}):\n${warnings}")
endif()
execute_process(COMMAND ${NROFF} -man -rLL=200n ${PAGE} OUTPUT_VARIABLE page)
# nroff marks bold and underlined text with backspaces; the plain text is what a reader sees.
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" page "${page}")
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help)
string(REGEX MATCH "\nCommands:\n(.*)\n\n" listing "${help}")
string(REGEX MATCHALL "\n  [a-z]+" commands "${CMAKE_MATCH_1}")
if(NOT commands)
  message(FATAL_ERROR "no commands in zoraku --help:\n${help}")
endif()
foreach(command IN LISTS commands)
  string(STRIP "${command}" command)
  if(NOT page MATCHES "\n       ${command}( [^\n]*)?\n")
    message(SEND_ERROR "the manual page has no entry for '${command}'")
  endif()
endforeach()
