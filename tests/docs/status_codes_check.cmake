# Runs the status page's generator and compares its output with the page in the tree.
execute_process(COMMAND ${PROGRAM} OUTPUT_VARIABLE written RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the status page's generator failed (${result}); see its message above")
endif()
file(READ ${PAGE} page)
if(NOT page STREQUAL written)
  message(FATAL_ERROR "docs/status-codes.md is not what the status tables give. Write it anew:\n"
                      "  build/posix/bin/status_codes_doc > docs/status-codes.md")
endif()
