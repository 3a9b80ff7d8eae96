# Cases of the Windows benchmark harness, each a run of bench_harness_check under Wine.
include(${PROJECT_SOURCE_DIR}/tests/tool/output_case.cmake)

# CMake's regular expressions have no {n}: a time column is ten characters, spelled out.
string(REPEAT "[ .0-9]" 10 _time)
set(_header "^-+\nBenchmark +Time +CPU +Iterations UserCounters...\n-+\n")
# Columns: the name padded to the longest name shown, a space, time and CPU each in ten
# characters with the unit padded to four, the iterations in ten, then the counters in name
# order and the label.
zoraku_output_case(bench_harness_fixed_iterations PROGRAM bench_harness_check
  ARGS "--benchmark_min_time=7x --benchmark_filter=^counted" EXIT 0
  OUT "${_header}counted/5   ${_time} ns   ${_time} ns            7 bodies=7 invariant=14 per_iteration=3 range=5 label text\ncounted/6/7 ${_time} ns   ${_time} ns            7 bodies=7 invariant=14 per_iteration=3 range=6 label text\n$")
# Rates are per second of wall time; PauseTiming and ResumeTiming keep the loop's count.
zoraku_output_case(bench_harness_rates PROGRAM bench_harness_check
  ARGS "--benchmark_min_time=3x --benchmark_filter=renamed" EXIT 0
  OUT "\nrenamed_paused ${_time} us   ${_time} us            3 items_per_second=[.0-9]+[kMGTPE]?/s pauses=3\n$")
# A timed run ends once it fills the minimum time (how many iterations that takes is the
# machine's business).
zoraku_output_case(bench_harness_timed PROGRAM bench_harness_check
  ARGS "--benchmark_min_time=0.01s --benchmark_filter=^listed/1$" EXIT 0
  OUT "${_header}listed/1   ${_time} ns   ${_time} ns +[1-9][0-9]*\n$")
zoraku_output_case(bench_harness_error PROGRAM bench_harness_check
  ARGS "--benchmark_filter=failing" EXIT 0 OUT "\nfailing    ERROR OCCURRED: 'nothing to measure'\n$")
zoraku_output_case(bench_harness_list PROGRAM bench_harness_check
  ARGS "--benchmark_list_tests" EXIT 0
  OUT "^counted/5\ncounted/6/7\nrenamed_paused\nfailing\nlisted/1\nlisted/8\nlisted/64\nlisted/100\nlisted/0\nlisted/2\nlisted/4\n$")
zoraku_output_case(bench_harness_bad_flag PROGRAM bench_harness_check
  ARGS "--benchmark_frobnicate=1" EXIT 1 OUT_EMPTY
  ERR "unrecognized command-line flag: --benchmark_frobnicate=1")
zoraku_output_case(bench_harness_bad_min_time PROGRAM bench_harness_check
  ARGS "--benchmark_min_time=soon" EXIT 1 OUT_EMPTY
  ERR "invalid value in flag: --benchmark_min_time=soon")
