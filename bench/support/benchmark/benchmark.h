// The benchmark interface for the Windows build, where Google Benchmark is not packaged: the
// part of its interface that our benches use, with the same names and meaning, so that one
// bench source builds against either. Times with QueryPerformanceCounter (wall clock) and
// GetThreadTimes (CPU), and prints the table in Google Benchmark's console layout. Two
// differences: PauseTiming stops the wall clock only (the CPU column spans the whole loop),
// and rates are per second of wall time (GetThreadTimes ticks in 10 ms steps under Wine).
//
// Supported: State (range-for loop, range(), iterations(), PauseTiming/ResumeTiming,
// SetItemsProcessed, SetBytesProcessed, SetLabel, SkipWithError, counters), Counter with
// kDefaults/kIsRate/kAvgIterations/kIsIterationInvariant(Rate), BENCHMARK and BENCHMARK_MAIN,
// ->Arg ->Args ->Range ->DenseRange ->Name ->Unit ->Iterations ->MinTime, DoNotOptimize,
// ClobberMemory; flags --benchmark_filter, --benchmark_min_time, --benchmark_list_tests.
// Anything else does not compile, or is refused on the command line, rather than being ignored.
#ifndef ZORAKU_BENCH_SUPPORT_BENCHMARK_H
#define ZORAKU_BENCH_SUPPORT_BENCHMARK_H

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace benchmark {

typedef int64_t IterationCount;

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

class Counter {
 public:
  enum Flags {
    kDefaults = 0,
    kIsRate = 1,                // divided by the CPU seconds of the run
    kIsIterationInvariant = 4,  // multiplied by the iterations
    kIsIterationInvariantRate = 5,
    kAvgIterations = 8,  // divided by the iterations
    kAvgIterationsRate = 9,
  };

  Counter(double v = 0.0, Flags f = kDefaults) : value(v), flags(f) {}
  operator double const&() const { return value; }
  operator double&() { return value; }

  double value;
  Flags flags;
};

typedef std::map<std::string, Counter> UserCounters;

namespace internal {
class Runner;
}

class State {
 public:
  // The loop: for (auto _ : state) { ... }. The clock runs from begin() to the loop's end.
  struct StateIterator {
    struct __attribute__((unused)) Value {};  // the loop variable is never read
    IterationCount remaining;
    State* state;

    Value operator*() const { return Value(); }
    StateIterator& operator++() {
      --remaining;
      return *this;
    }
    bool operator!=(const StateIterator&) {
      if (remaining != 0) return true;
      state->finishRunning();
      return false;
    }
  };

  StateIterator begin() {
    startRunning();
    return StateIterator{max_iterations, this};
  }
  StateIterator end() { return StateIterator{0, this}; }

  int64_t range(size_t index = 0) const { return args_.at(index); }
  // The iterations of this run; the full count once the loop has ended.
  IterationCount iterations() const { return finished_ ? max_iterations : 0; }

  void PauseTiming();
  void ResumeTiming();
  void SkipWithError(const char* message);

  void SetItemsProcessed(int64_t items) {
    counters["items_per_second"] = Counter(double(items), Counter::kIsRate);
  }
  void SetBytesProcessed(int64_t bytes) {
    counters["bytes_per_second"] = Counter(double(bytes), Counter::kIsRate);
  }
  void SetLabel(const std::string& label) { label_ = label; }

  const IterationCount max_iterations;
  UserCounters counters;

 private:
  friend class internal::Runner;
  State(IterationCount iterations, const std::vector<int64_t>& args);

  void startRunning();
  void finishRunning();

  std::vector<int64_t> args_;
  std::string label_;
  std::string error_;
  bool finished_ = false;
  bool paused_ = false;
  int64_t realStart_ = 0;  // performance-counter counts
  int64_t realElapsed_ = 0;
  uint64_t cpuStart_ = 0;  // 100-ns units of thread time
  uint64_t cpuElapsed_ = 0;
};

namespace internal {

typedef void (*Function)(State&);

class Benchmark {
 public:
  Benchmark(const std::string& name, Function function) : name_(name), function_(function) {}

  Benchmark* Arg(int64_t x) { return Args({x}); }
  Benchmark* Args(const std::vector<int64_t>& args) {
    argSets_.push_back(args);
    return this;
  }
  // lo, then powers of 8 in between, then hi, as Google Benchmark picks them.
  Benchmark* Range(int64_t lo, int64_t hi);
  Benchmark* DenseRange(int64_t lo, int64_t hi, int64_t step = 1);
  Benchmark* Name(const std::string& name) {
    name_ = name;
    return this;
  }
  Benchmark* Unit(TimeUnit unit) {
    unit_ = unit;
    return this;
  }
  Benchmark* Iterations(IterationCount n) {
    iterations_ = n;
    return this;
  }
  Benchmark* MinTime(double seconds) {
    minTime_ = seconds;
    return this;
  }

 private:
  friend class Runner;
  std::string name_;
  Function function_;
  std::vector<std::vector<int64_t>> argSets_;
  TimeUnit unit_ = kNanosecond;
  IterationCount iterations_ = 0;  // 0: as many as the minimum time needs
  double minTime_ = 0.0;           // 0: the command line's
};

}  // namespace internal

internal::Benchmark* RegisterBenchmark(const char* name, internal::Function function);

void Initialize(int* argc, char** argv);
// Reports the arguments that Initialize left (none of ours); true when there were any.
bool ReportUnrecognizedArguments(int argc, char** argv);
size_t RunSpecifiedBenchmarks();
void Shutdown();

template <class T>
inline __attribute__((always_inline)) void DoNotOptimize(T const& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}
template <class T>
inline __attribute__((always_inline)) void DoNotOptimize(T& value) {
  asm volatile("" : "+m,r"(value) : : "memory");
}
inline __attribute__((always_inline)) void ClobberMemory() { asm volatile("" : : : "memory"); }

}  // namespace benchmark

#define BENCHMARK_PRIVATE_CONCAT2(a, b) a##b
#define BENCHMARK_PRIVATE_CONCAT(a, b) BENCHMARK_PRIVATE_CONCAT2(a, b)
#define BENCHMARK(function)                                           \
  static ::benchmark::internal::Benchmark* BENCHMARK_PRIVATE_CONCAT(  \
      benchmark_registration_, __COUNTER__) __attribute__((unused)) = \
      ::benchmark::RegisterBenchmark(#function, function)

#define BENCHMARK_MAIN()                                                \
  int main(int argc, char** argv) {                                     \
    ::benchmark::Initialize(&argc, argv);                               \
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
    ::benchmark::RunSpecifiedBenchmarks();                              \
    ::benchmark::Shutdown();                                            \
    return 0;                                                           \
  }                                                                     \
  int main(int, char**)

#endif
