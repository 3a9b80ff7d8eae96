# Runs one example (through the emulator for a cross build) and compares what it prints with
# the expected text; line ends are compared without the carriage returns of Windows.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGS}
                OUTPUT_VARIABLE printed ERROR_VARIABLE errors RESULT_VARIABLE result)
string(REPLACE "\r" "" printed "${printed}")
file(READ ${EXPECTED} expected)
if(NOT result EQUAL 0 OR NOT printed STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} ${ARGS}: exit ${result}\n--- printed:\n${printed}"
                      "--- expected (${EXPECTED}):\n${expected}--- standard error:\n${errors}")
endif()
