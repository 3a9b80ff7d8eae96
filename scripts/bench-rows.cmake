# Reads one Google Benchmark JSON report (--benchmark_format=json) and appends its rows to a
# table for scripts/bench-report.sh: program, benchmark name and real time per iteration in
# nanoseconds, tab-separated. Rows that stopped with an error and aggregates are left out.
#   cmake -DINPUT=<report> -DPROGRAM=<name> -DOUTPUT=<table> -P bench-rows.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${INPUT}" report)
string(JSON count ERROR_VARIABLE error LENGTH "${report}" benchmarks)
if(error)
  message(FATAL_ERROR "${INPUT}: not a benchmark report: ${error}")
endif()
set(rows "")
set(scale_ns 1)
set(scale_us 1000)
set(scale_ms 1000000)
set(scale_s 1000000000)
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON entry GET "${report}" benchmarks ${index})
    string(JSON failed ERROR_VARIABLE missing GET "${entry}" error_occurred)
    string(JSON run_type ERROR_VARIABLE missing GET "${entry}" run_type)
    if(failed OR NOT run_type STREQUAL "iteration")
      continue()
    endif()
    string(JSON name GET "${entry}" name)
    string(JSON time GET "${entry}" real_time)
    string(JSON unit GET "${entry}" time_unit)
    # The time stays text (CMake has no floating point); the scale goes beside it.
    string(APPEND rows "${PROGRAM}\t${name}\t${time}*${scale_${unit}}\n")
  endforeach()
endif()
file(APPEND "${OUTPUT}" "${rows}")
