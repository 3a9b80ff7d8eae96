# Runs one example (through the emulator for a cross build) and compares what it prints with
# the expected text; line ends are compared without the carriage returns of Windows.
#   [-DREGISTRY=<file>|NONE]  the configuration the example reads: natively the store file
#     ZORAKU_REGISTRY names (NONE: a file that is not there); under Wine the file imported into
#     the prefix's registry after the keys of HKEY_LOCAL_MACHINE\SOFTWARE\Corvane have been
#     deleted, and deleted again afterwards, so what was there before plays no part.
if(DEFINED REGISTRY AND NOT EMULATOR)
  if(REGISTRY STREQUAL "NONE")
    set(ENV{ZORAKU_REGISTRY} "${CMAKE_CURRENT_BINARY_DIR}/zoraku-no-such-store.reg")
  else()
    set(ENV{ZORAKU_REGISTRY} "${REGISTRY}")
  endif()
endif()
# In a 64-bit prefix reg works as the 64-bit reg of 64-bit Windows (/reg:64): the 32-bit view
# is SOFTWARE\WOW6432Node there.
set(reg_view "")
if(EMULATOR AND "$ENV{ZORAKU_WINE_ARCH}" STREQUAL "win64")
  set(reg_view /reg:64)
endif()
macro(delete_wine_configuration)
  foreach(key "SOFTWARE\\Corvane" "SOFTWARE\\WOW6432Node\\Corvane")
    execute_process(COMMAND ${EMULATOR} reg delete "HKEY_LOCAL_MACHINE\\${key}" /f ${reg_view}
                    RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
  endforeach()
endmacro()
if(DEFINED REGISTRY AND EMULATOR)
  delete_wine_configuration()
  if(NOT REGISTRY STREQUAL "NONE")
    execute_process(COMMAND ${EMULATOR} reg import "Z:${REGISTRY}" ${reg_view}
                    RESULT_VARIABLE imported OUTPUT_VARIABLE import_out ERROR_VARIABLE import_out)
    if(NOT imported EQUAL 0)
      message(FATAL_ERROR "reg import ${REGISTRY} failed (${imported}): ${import_out}")
    endif()
  endif()
endif()
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGS}
                OUTPUT_VARIABLE printed ERROR_VARIABLE errors RESULT_VARIABLE result)
if(DEFINED REGISTRY AND EMULATOR)
  delete_wine_configuration()
endif()
string(REPLACE "\r" "" printed "${printed}")
file(READ ${EXPECTED} expected)
if(NOT result EQUAL 0 OR NOT printed STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} ${ARGS}: exit ${result}\n--- printed:\n${printed}"
                      "--- expected (${EXPECTED}):\n${expected}--- standard error:\n${errors}")
endif()
