# Runs a program once and checks its exit status and output (see output_case.cmake).
#   -DPROGRAM=<program> [-DEMULATOR=<runner>] [-DARGS="word ..."]
#   -DEXPECT_EXIT=<status> [-DEXPECT_OUT=<regex>[@@<regex>...]] [-DEXPECT_ERR=<regex>...]
#   [-DEXPECT_JSON=<check>[@@<check>...]]
#   [-DEXPECT_OUT_WIN64=...] [-DEXPECT_JSON_WIN64=...]  in place of those in a 64-bit Wine prefix
#   [-DSCRATCH=<folder> [-DMAKE_TREE=ON] [-DEXPECT_PRESENT=<path>@@...] [-DEXPECT_ABSENT=...]]
#   [-DREGISTRY=<file>|NONE]  the configuration the environment functions read
#   [-DCOMPONENT_PATH=<folder>,<folder>...]  TAVIRU_COMPONENT_PATH, with the platform's separator
#   [-DLOG_FILE=<file>]  TAVIRU_LOG_FILE (emptied first); unset without it
#   [-DTRACE_TO_LOG=ON]  BRASKU_LOG_FILE names the same file
#   [-DEXPECT_LOG=<regex>[@@<regex>...]]  what that file must hold afterwards
#   [-DLOG_PATH=<path>]  TAVIRU_LOG_FILE names this path as it is (nothing removed)
#   [-DMAKE_NAMES=ON]  the hostile names below, under <scratch>/names
#   [-DREAD_ONLY=<path>@@...]  scratch files made read-only (no write bit) before the run
#   [-DCWD=<folder>]  run in <scratch>/<folder> instead of the current folder
#   [-DSTDOUT_FILE=<file>]  standard output goes to the file (e.g. /dev/full), unread
#   [-DPYTHON=<python3> -DJSON_NAMES=<name>@@...]  stdout parsed by Python's strict json
#     module: the last components of its entries (strings, or objects' "path"), with each
#     surrogate escape turned back into its byte, must be exactly these names
#   [-DJQ=<jq>]  jq must accept stdout
# Every regex must match somewhere in its stream; an empty EXPECT_ERR means stderr stays empty.
#
# The scratch tree (MAKE_TREE), made afresh for every run:
#   tree/a.txt  tree/b.txt  tree/c.log  tree/empty/  tree/sub/d.txt  tree/sub/deep/e.txt
#   outside/keep.txt  file.txt
#   natively also tree/out-link -> outside (a link to a directory beside the tree) and
#   file-link -> file.txt
# The hostile names (MAKE_NAMES): names/plain.txt and names/日本 (a directory holding
# inner.txt); natively also names/ holding a byte 0xFF, a newline, an escape sequence and a
# single quote in its names.
cmake_minimum_required(VERSION 3.25)
set(problems "")

# @SCRATCH@ as the program sees the folder, plain and as a regex.
if(DEFINED SCRATCH)
  if(EMULATOR)
    set(scratch_seen "Z:${SCRATCH}")
  else()
    set(scratch_seen "${SCRATCH}")
  endif()
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" scratch_regex "${scratch_seen}")
  file(REMOVE_RECURSE "${SCRATCH}")
  file(MAKE_DIRECTORY "${SCRATCH}")
endif()
macro(with_scratch var regex)
  if(DEFINED SCRATCH)
    if(${regex})
      string(REPLACE "@SCRATCH@" "${scratch_regex}" ${var} "${${var}}")
    else()
      string(REPLACE "@SCRATCH@" "${scratch_seen}" ${var} "${${var}}")
    endif()
  endif()
endmacro()

if(MAKE_TREE)
  foreach(file tree/a.txt tree/b.txt tree/c.log tree/sub/d.txt tree/sub/deep/e.txt
               outside/keep.txt file.txt)
    file(WRITE "${SCRATCH}/${file}" "${file}\n")
  endforeach()
  file(MAKE_DIRECTORY "${SCRATCH}/tree/empty")
  if(NOT EMULATOR)
    file(CREATE_LINK "${SCRATCH}/outside" "${SCRATCH}/tree/out-link" SYMBOLIC)
    file(CREATE_LINK "${SCRATCH}/file.txt" "${SCRATCH}/file-link" SYMBOLIC)
  endif()
endif()

if(MAKE_NAMES)
  file(WRITE "${SCRATCH}/names/plain.txt" "plain\n")
  file(WRITE "${SCRATCH}/names/日本/inner.txt" "inner\n")
  if(NOT EMULATOR)
    string(ASCII 255 byte_ff)
    string(ASCII 27 byte_esc)
    foreach(name "bad${byte_ff}" "new\nline" "esc${byte_esc}c" "it's")
      file(WRITE "${SCRATCH}/names/${name}" "hostile\n")
    endforeach()
  endif()
endif()

if(DEFINED READ_ONLY)
  string(REPLACE "@@" ";" paths "${READ_ONLY}")
  foreach(path IN LISTS paths)
    file(CHMOD "${SCRATCH}/${path}" PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
  endforeach()
endif()

# The configuration: a file natively, the prefix's registry under Wine.
# In a 64-bit prefix reg works as the 64-bit reg of 64-bit Windows (/reg:64; Wine may start the
# 32-bit one, which would put every key in the 32-bit view): SOFTWARE\Corvane is the 64-bit
# view there, and the 32-bit view is SOFTWARE\WOW6432Node. The win64 builds' emulator
# (wine-run-win64.sh) always works in that prefix.
set(reg_view "")
if(EMULATOR AND ("$ENV{ZORAKU_WINE_ARCH}" STREQUAL "win64" OR EMULATOR MATCHES "-win64\\.sh$"))
  set(reg_view /reg:64)
endif()
macro(delete_wine_configuration)
  foreach(key "SOFTWARE\\Corvane" "SOFTWARE\\WOW6432Node\\Corvane")
    execute_process(COMMAND ${EMULATOR} reg delete "HKEY_LOCAL_MACHINE\\${key}" /f ${reg_view}
      RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
  endforeach()
endmacro()
# A 32-bit program in the 64-bit prefix sees what it sees on 64-bit Windows; cases whose answer
# depends on that give the expectation of that prefix too.
if(EMULATOR AND "$ENV{ZORAKU_WINE_ARCH}" STREQUAL "win64")
  foreach(field OUT JSON)
    if(DEFINED EXPECT_${field} AND DEFINED EXPECT_${field}_WIN64)
      set(EXPECT_${field} "${EXPECT_${field}_WIN64}")
    endif()
  endforeach()
endif()
if(DEFINED REGISTRY)
  if(NOT EMULATOR)
    if(REGISTRY STREQUAL "NONE")
      set(ENV{ZORAKU_REGISTRY} "${SCRATCH}/no-such-store.reg")
    else()
      set(ENV{ZORAKU_REGISTRY} "${REGISTRY}")
    endif()
  else()
    delete_wine_configuration()
    if(NOT REGISTRY STREQUAL "NONE")
      execute_process(COMMAND ${EMULATOR} reg import "Z:${REGISTRY}" ${reg_view}
        RESULT_VARIABLE imported OUTPUT_VARIABLE import_out ERROR_VARIABLE import_out)
      if(NOT imported EQUAL 0)
        message(FATAL_ERROR "reg import ${REGISTRY} failed (${imported}): ${import_out}")
      endif()
    endif()
  endif()
endif()

separate_arguments(args UNIX_COMMAND "${ARGS}")
with_scratch(args OFF)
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
  if(TRACE_TO_LOG)
    set(ENV{BRASKU_LOG_FILE} "${LOG_FILE}")
  endif()
elseif(DEFINED LOG_PATH)
  set(ENV{TAVIRU_LOG_FILE} "${LOG_PATH}")
else()
  unset(ENV{TAVIRU_LOG_FILE})
endif()

set(where "")
if(DEFINED CWD)
  set(where WORKING_DIRECTORY "${SCRATCH}/${CWD}")
endif()
if(DEFINED STDOUT_FILE)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${args} ${where}
    RESULT_VARIABLE code OUTPUT_FILE "${STDOUT_FILE}" ERROR_VARIABLE err)
  set(out "")
else()
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${args} ${where}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "\r\n" "\n" err "${err}")

if(DEFINED REGISTRY AND EMULATOR)
  delete_wine_configuration()
endif()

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
  with_scratch(${name} ON)
  string(REPLACE "@@" ";" patterns "${${name}}")
  foreach(pattern IN LISTS patterns)
    string(REPLACE "@SEMI@" ";" pattern "${pattern}")
    if(NOT "${${stream}}" MATCHES "${pattern}")
      string(APPEND problems "std${stream} does not match: ${pattern}\n")
    endif()
  endforeach()
endforeach()

# JSON checks: path=text, path~regex, path#count, path:TYPE.
if(DEFINED EXPECT_JSON)
  string(JSON ignored ERROR_VARIABLE parse_error TYPE "${out}")
  if(parse_error)
    string(APPEND problems "stdout is not JSON: ${parse_error}\n")
  else()
    string(REPLACE "@@" ";" checks "${EXPECT_JSON}")
    foreach(check IN LISTS checks)
      string(REPLACE "@SEMI@" ";" check "${check}")
      if(NOT check MATCHES "^([^=~#:]+)([=~#:])(.*)$")
        message(FATAL_ERROR "malformed JSON check '${check}'")
      endif()
      set(path "${CMAKE_MATCH_1}")
      set(op "${CMAKE_MATCH_2}")
      set(want "${CMAKE_MATCH_3}")
      set(members "")
      if(NOT path STREQUAL ".")
        string(REPLACE "." ";" members "${path}")
      endif()
      if(op STREQUAL "#")
        string(JSON got ERROR_VARIABLE error LENGTH "${out}" ${members})
      elseif(op STREQUAL ":")
        string(JSON got ERROR_VARIABLE error TYPE "${out}" ${members})
      else()
        string(JSON got ERROR_VARIABLE error GET "${out}" ${members})
      endif()
      if(error)
        string(APPEND problems "JSON ${path}: ${error}\n")
      elseif(op STREQUAL "~")
        with_scratch(want ON)
        if(NOT got MATCHES "${want}")
          string(APPEND problems "JSON ${path} is '${got}', does not match ${want}\n")
        endif()
      else()
        with_scratch(want OFF)
        if(NOT got STREQUAL want)
          string(APPEND problems "JSON ${path} is '${got}', expected '${want}'\n")
        endif()
      endif()
    endforeach()
  endif()
endif()

# The log the program left.
if(DEFINED EXPECT_LOG)
  set(log "")
  if(EXISTS "${LOG_FILE}")
    file(READ "${LOG_FILE}" log)
    string(REPLACE "\r\n" "\n" log "${log}")
  endif()
  string(REPLACE "@@" ";" patterns "${EXPECT_LOG}")
  foreach(pattern IN LISTS patterns)
    string(REPLACE "@SEMI@" ";" pattern "${pattern}")
    if(NOT "${log}" MATCHES "${pattern}")
      string(APPEND problems "the log does not match: ${pattern}\n--- log:\n${log}\n")
    endif()
  endforeach()
endif()

# The names, read back by strict parsers from what the program wrote.
if(DEFINED JSON_NAMES OR DEFINED JQ)
  set(json_file "${SCRATCH}.stdout.json")
  file(WRITE "${json_file}" "${out}")
endif()
if(DEFINED JSON_NAMES)
  string(REPLACE "@@" ";" names "${JSON_NAMES}")
  execute_process(COMMAND "${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/json_names.py" "${json_file}" ${names}
    RESULT_VARIABLE checked OUTPUT_VARIABLE check_out ERROR_VARIABLE check_out)
  if(NOT checked EQUAL 0)
    string(APPEND problems "Python's json module: ${check_out}\n")
  endif()
endif()
if(DEFINED JQ)
  execute_process(COMMAND "${JQ}" -e . "${json_file}"
    RESULT_VARIABLE checked OUTPUT_QUIET ERROR_VARIABLE check_out)
  if(NOT checked EQUAL 0)
    string(APPEND problems "jq refuses the output (${checked}): ${check_out}\n")
  endif()
endif()

# What the scratch folder holds afterwards; a link counts as present, dangling or not.
foreach(field PRESENT ABSENT)
  if(NOT DEFINED EXPECT_${field})
    continue()
  endif()
  string(REPLACE "@@" ";" paths "${EXPECT_${field}}")
  foreach(path IN LISTS paths)
    set(there OFF)
    if(EXISTS "${SCRATCH}/${path}" OR IS_SYMLINK "${SCRATCH}/${path}")
      set(there ON)
    endif()
    if(field STREQUAL "PRESENT" AND NOT there)
      string(APPEND problems "${path} should exist afterwards\n")
    elseif(field STREQUAL "ABSENT" AND there)
      string(APPEND problems "${path} should be gone afterwards\n")
    endif()
  endforeach()
endforeach()

if(problems)
  # A plain message keeps the output's layout; FATAL_ERROR would reflow it.
  message("${problems}--- stdout:\n${out}--- stderr:\n${err}---")
  get_filename_component(name "${PROGRAM}" NAME)
  message(FATAL_ERROR "${name} ${ARGS}: not as expected")
endif()
