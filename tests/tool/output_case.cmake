# zoraku_output_case(NAME PROGRAM <target> ARGS "<words>" EXIT <status>
#                    [OUT <regex>[@@<regex>...] | OUT_EMPTY] [ERR <regex>... | ERR_EMPTY]
#                    [JSON <check>[@@<check>...]] [OUT_WIN64 ...] [JSON_WIN64 ...]
#                    [SCRATCH] [PRESENT <path>...] [ABSENT <path>...]
#                    [REGISTRY <file> | REGISTRY NONE]
#                    [COMPONENT_PATH a,b] [DEFAULT_LOG | LOG_PATH <path>] [LOG <regex>...]
#                    [TRACE_TO_LOG] [ENV NAME=value ...]
#                    [NAMES] [CWD <folder>] [STDOUT_FILE <file>]
#                    [JSON_NAMES <name>...] [JQ] [READ_ONLY <path>...])
# One CTest test that runs the program (through the cross-compiling emulator where there is
# one) and checks its exit status, and that every regex matches its stream; OUT_EMPTY and
# ERR_EMPTY require the stream to stay empty. Line ends are compared as "\n" on every target.
#
# JSON parses standard output as JSON and checks members, named by a path of member names and
# array indices separated by '.' ("entries.0.kind"; "." alone is the whole document):
#   path=text   the value is exactly text        path~regex  the value matches regex
#   path#n      the array or object has n items  path:TYPE   NULL, NUMBER, STRING, BOOLEAN,
#                                                            ARRAY or OBJECT
# (booleans read as ON and OFF). A document that does not parse fails the test.
# OUT_WIN64 and JSON_WIN64 replace OUT and JSON when the test runs in the 64-bit Wine prefix
# (ZORAKU_WINE_ARCH=win64, the win32-wow64 test preset), where a 32-bit program reads the
# registry's 32-bit view as it does on 64-bit Windows.
#
# SCRATCH gives the case a fresh folder with a small tree (see run_and_check.cmake); the text
# @SCRATCH@ in ARGS, in the regexes and in the JSON checks stands for it, as the program sees
# it (under Wine with its drive letter). PRESENT and ABSENT name paths relative to it that must
# exist, or must not, after the run.
#
# REGISTRY gives the environment functions a configuration: natively ZORAKU_REGISTRY names the
# file (NONE: a file that does not exist); under Wine the file is imported into the prefix's
# registry after HKEY_LOCAL_MACHINE\SOFTWARE\Corvane has been deleted, and that key is deleted
# again afterwards. Such cases hold the "registry" resource lock, as every test that writes
# Wine's registry does.
#
# The platform layer's log (package events of the modules, among others) goes to NAME.log in
# the build folder, so that stderr holds only what the program itself writes; DEFAULT_LOG
# leaves TAVIRU_LOG_FILE unset, and the log then goes to stderr too; LOG_PATH sets it to that
# path instead (/dev/null, NUL). LOG regexes must match what NAME.log holds afterwards;
# TRACE_TO_LOG sends the trace library's entries there too (BRASKU_LOG_FILE). ENV sets further
# variables for the program.
#
# READ_ONLY takes the write bits off those scratch files before the run.
# NAMES adds the hostile names of run_and_check.cmake to the scratch folder; CWD runs the
# program in that folder of the scratch; STDOUT_FILE sends standard output to a file unread
# (/dev/full). JSON_NAMES reads standard output with Python's strict json module and compares
# the last components of its entries, bad bytes restored from their escapes, with the names
# given (\xHH for a byte); JQ has jq read it too. Without python3 or jq (ZORAKU_PYTHON,
# ZORAKU_JQ) those checks are left out with a message at configure time.
function(zoraku_output_case name)
  cmake_parse_arguments(PARSE_ARGV 1 C "OUT_EMPTY;ERR_EMPTY;DEFAULT_LOG;SCRATCH;NAMES;JQ;TRACE_TO_LOG"
    "PROGRAM;ARGS;EXIT;OUT;ERR;JSON;OUT_WIN64;JSON_WIN64;COMPONENT_PATH;REGISTRY;CWD;STDOUT_FILE;LOG;LOG_PATH"
    "ENV;PRESENT;ABSENT;JSON_NAMES;READ_ONLY")
  set(defines -DPROGRAM=$<TARGET_FILE:${C_PROGRAM}> "-DARGS=${C_ARGS}" -DEXPECT_EXIT=${C_EXIT})
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(APPEND defines -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  # A ';' in a check would split its -D argument in two (a list of the command line), so that
  # only the first part were checked: it travels as @SEMI@, which run_and_check.cmake restores.
  foreach(field OUT ERR JSON OUT_WIN64 JSON_WIN64 LOG)
    if(DEFINED C_${field})
      string(REPLACE ";" "@SEMI@" C_${field} "${C_${field}}")
    endif()
  endforeach()
  foreach(field OUT ERR)
    if(DEFINED C_${field})
      list(APPEND defines "-DEXPECT_${field}=${C_${field}}")
    elseif(C_${field}_EMPTY)
      list(APPEND defines "-DEXPECT_${field}=")
    endif()
  endforeach()
  foreach(field JSON OUT_WIN64 JSON_WIN64)
    if(DEFINED C_${field})
      list(APPEND defines "-DEXPECT_${field}=${C_${field}}")
    endif()
  endforeach()
  if(C_SCRATCH OR DEFINED C_REGISTRY)
    list(APPEND defines -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/scratch/${name})
  endif()
  if(C_SCRATCH)
    list(APPEND defines -DMAKE_TREE=ON)
  endif()
  if(C_NAMES)
    list(APPEND defines -DMAKE_NAMES=ON)
  endif()
  if(C_READ_ONLY)
    list(JOIN C_READ_ONLY "@@" paths)
    list(APPEND defines "-DREAD_ONLY=${paths}")
  endif()
  if(DEFINED C_CWD)
    list(APPEND defines "-DCWD=${C_CWD}")
  endif()
  if(DEFINED C_STDOUT_FILE)
    list(APPEND defines "-DSTDOUT_FILE=${C_STDOUT_FILE}")
  endif()
  if(C_JSON_NAMES AND ZORAKU_PYTHON)
    list(JOIN C_JSON_NAMES "@@" names)
    list(APPEND defines "-DPYTHON=${ZORAKU_PYTHON}" "-DJSON_NAMES=${names}")
  elseif(C_JSON_NAMES)
    message(STATUS "${name}: python3 not found, the strict JSON read-back is left out")
  endif()
  if(C_JQ AND ZORAKU_JQ)
    list(APPEND defines "-DJQ=${ZORAKU_JQ}")
  elseif(C_JQ)
    message(STATUS "${name}: jq not found, its read-back is left out")
  endif()
  foreach(field PRESENT ABSENT)
    if(C_${field})
      list(JOIN C_${field} "@@" paths)
      list(APPEND defines "-DEXPECT_${field}=${paths}")
    endif()
  endforeach()
  if(DEFINED C_REGISTRY)
    list(APPEND defines "-DREGISTRY=${C_REGISTRY}")
  endif()
  if(DEFINED C_LOG_PATH)
    list(APPEND defines "-DLOG_PATH=${C_LOG_PATH}")
  elseif(NOT C_DEFAULT_LOG)
    list(APPEND defines -DLOG_FILE=${CMAKE_CURRENT_BINARY_DIR}/${name}.log)
    if(DEFINED C_LOG)
      list(APPEND defines "-DEXPECT_LOG=${C_LOG}")
    endif()
    if(C_TRACE_TO_LOG)
      list(APPEND defines -DTRACE_TO_LOG=ON)
    endif()
  endif()
  if(DEFINED C_COMPONENT_PATH)
    list(APPEND defines "-DCOMPONENT_PATH=${C_COMPONENT_PATH}")
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${defines} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_and_check.cmake)
  set_tests_properties(${name} PROPERTIES TIMEOUT 120)
  if(C_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${C_ENV}")
  endif()
  if(DEFINED C_REGISTRY AND CMAKE_CROSSCOMPILING_EMULATOR)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK registry)
  endif()
endfunction()
