// Timing: reading the normal counter in nanoseconds against the system clock, the 64-bit
// conversion against the plain digit loop on the same factor table, the timer's operations
// against a bare timebase read, and the calibration of both counters against the component
// round trip it cannot avoid (with its accuracy against a 2-second comparison).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <taviru/loader.h>
#include <taviru/timebase.h>
#include <zorakk/socket.h>
#include <zoraku/timing.h>

#include "os/clock.h"
#include "timing/cycle_conversion.h"
#include "timing/cycle_counter_access.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

namespace {

using nZORAK100::tCPUCycleCounter;
using nZORAK100::tTimerTimeUnit;
using nZORAK100::nTimingDetail::tCycleCounterAccess;

// ---- Reading the counter ---------------------------------------------------------------

void BM_readCPUCounterValue_u64_ns(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readCPUCounterValue_u64_ns());
  state.counters["hz"] = static_cast<double>(nZORAK100::gCPUCycleCounter->getFrequency());
}
BENCHMARK(BM_readCPUCounterValue_u64_ns)->Name("read_counter_ns/ours");

#if defined(_WIN32)
void BM_QueryPerformanceCounter(benchmark::State& state) {
  for (auto _ : state) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    benchmark::DoNotOptimize(now.QuadPart);
  }
}
BENCHMARK(BM_QueryPerformanceCounter)->Name("read_counter_ns/QueryPerformanceCounter");
#else
void BM_clock_gettime_monotonic(benchmark::State& state) {
  for (auto _ : state) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    benchmark::DoNotOptimize(static_cast<uint64_t>(now.tv_sec) * 1000000000u +
                             static_cast<uint64_t>(now.tv_nsec));
  }
}
BENCHMARK(BM_clock_gettime_monotonic)->Name("read_counter_ns/clock_gettime");
#endif

void BM_rdtsc_alone(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(nZORAK100::nOs::readTimeStampCounter());
}
BENCHMARK(BM_rdtsc_alone)->Name("read_counter_ns/rdtsc");

void BM_readCPUCounterValue_u64_us(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readCPUCounterValue_u64_us());
}
BENCHMARK(BM_readCPUCounterValue_u64_us)->Name("read_counter_us/ours");
BENCHMARK(BM_rdtsc_alone)->Name("read_counter_us/rdtsc");

void BM_readCPUCounterValue_u64_ms(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readCPUCounterValue_u64_ms());
}
BENCHMARK(BM_readCPUCounterValue_u64_ms)->Name("read_counter_ms/ours");
BENCHMARK(BM_rdtsc_alone)->Name("read_counter_ms/rdtsc");

// The nanosecond reading with the normal counter retuned to each frequency of a sweep (in
// MHz, from the lowest the fast path takes to the highest a 32-bit factor holds), then put
// back: the exported function itself, whatever frequency a process calibrates.
void BM_read_counter_ns_at(benchmark::State& state) {
  nZORAK100::tCPUCycleCounter& normal =
      const_cast<nZORAK100::tCPUCycleCounter&>(tCycleCounterAccess::normal());
  uint64_t calibrated = normal.getFrequency();
  uint64_t frequency = static_cast<uint64_t>(state.range(0)) * 1000000u + 123457u;
  if (frequency >= 4294967296ull) frequency = 4294967295ull;
  tCycleCounterAccess::retune(normal, frequency);
  for (auto _ : state) benchmark::DoNotOptimize(readCPUCounterValue_u64_ns());
  tCycleCounterAccess::retune(normal, calibrated);
}
void BM_rdtsc_alone_at(benchmark::State& state) { BM_rdtsc_alone(state); }
#define ZORAKU_FREQUENCY_SWEEP \
  Arg(500)->Arg(1000)->Arg(1800)->Arg(2394)->Arg(2500)->Arg(2995)->Arg(3600)->Arg(4294)
BENCHMARK(BM_read_counter_ns_at)->Name("read_counter_ns_sweep/ours")->ZORAKU_FREQUENCY_SWEEP;
BENCHMARK(BM_rdtsc_alone_at)->Name("read_counter_ns_sweep/rdtsc")->ZORAKU_FREQUENCY_SWEEP;

// The readings with the normal counter retuned outside the lookup's range, then put back:
// 100 MHz (the chains) and 10 GHz (the factors wrap: the plain loop). Arguments: unit, MHz.
void BM_read_counter_outside(benchmark::State& state) {
  nZORAK100::tCPUCycleCounter& normal =
      const_cast<nZORAK100::tCPUCycleCounter&>(tCycleCounterAccess::normal());
  uint64_t calibrated = normal.getFrequency();
  tCycleCounterAccess::retune(normal, static_cast<uint64_t>(state.range(1)) * 1000000u + 123457u);
  switch (state.range(0)) {
    case 1:
      for (auto _ : state) benchmark::DoNotOptimize(readCPUCounterValue_u64_ns());
      break;
    case 2:
      for (auto _ : state) benchmark::DoNotOptimize(readCPUCounterValue_u64_us());
      break;
    default:
      for (auto _ : state) benchmark::DoNotOptimize(readCPUCounterValue_u64_ms());
      break;
  }
  tCycleCounterAccess::retune(normal, calibrated);
}
#define ZORAKU_OUTSIDE_LOOKUP \
  Args({1, 100})              \
      ->Args({2, 100})        \
      ->Args({3, 100})        \
      ->Args({1, 10000})      \
      ->Args({2, 10000})      \
      ->Args({3, 10000})
BENCHMARK(BM_read_counter_outside)->Name("read_counter_outside/ours")->ZORAKU_OUTSIDE_LOOKUP;
void BM_rdtsc_alone_outside(benchmark::State& state) { BM_rdtsc_alone(state); }
BENCHMARK(BM_rdtsc_alone_outside)->Name("read_counter_outside/rdtsc")->ZORAKU_OUTSIDE_LOOKUP;

// ---- Converting counts -----------------------------------------------------------------

// Counts as the normal counter gives them: its reading now plus up to an hour.
const std::vector<uint64_t>& sampleCounts() {
  static const std::vector<uint64_t> counts = [] {
    std::vector<uint64_t> list;
    uint64_t now = nZORAK100::nOs::readTimeStampCounter();
    uint64_t spread = nZORAK100::gCPUCycleCounter->getFrequency() * 3600 + 1;
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 1024; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      list.push_back(now + x % spread);
    }
    return list;
  }();
  return counts;
}

void BM_convertFromCycles_u64(benchmark::State& state) {
  const tCPUCycleCounter& counter = *nZORAK100::gCPUCycleCounter;
  tTimerTimeUnit unit = static_cast<tTimerTimeUnit>(state.range(0));
  const std::vector<uint64_t>& counts = sampleCounts();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(counter.convertFromCycles(nZORAK100::u64(counts[i++ & 1023]), unit));
  }
}
BENCHMARK(BM_convertFromCycles_u64)->Name("convertFromCycles_u64/ours")->Arg(1)->Arg(2)->Arg(3);

// The digit walk as it reads, one division per decade: the library's own fallback.
void BM_plain_digit_loop(benchmark::State& state) {
  const nZORAK100::u32* factors = tCycleCounterAccess::factors(*nZORAK100::gCPUCycleCounter);
  unsigned unit = static_cast<unsigned>(state.range(0));
  const std::vector<uint64_t>& counts = sampleCounts();
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        nZORAK100::nTimingDetail::fromCyclesPlain(factors, counts[i++ & 1023], unit));
}
BENCHMARK(BM_plain_digit_loop)
    ->Name("convertFromCycles_u64/plain_digit_loop")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3);

// ---- Each conversion path ----------------------------------------------------------------

// Counters at fixed frequencies, so that every run and every build takes the same paths: a
// normal counter (it has the lookup, which answers nanoseconds to milliseconds and hands the
// other units and what it declines to the chains), a safer one (no lookup: the chains for
// every unit up to seconds), and one of 10 GHz, whose factor table wraps at 2^32 (the plain
// digit loop). Arguments of the rows: counter, unit, range of counts.
enum { kLookupCounter = 0, kChainCounter = 1, kPlainCounter = 2 };

tCPUCycleCounter& pathCounter(int64_t which) {
  static tCycleCounterAccess::tTestCounter* counters[3] = {};
  if (counters[which] == nullptr) {
    counters[which] = new tCycleCounterAccess::tTestCounter(which == kLookupCounter ? 0 : 1);
    tCycleCounterAccess::retune(counters[which]->get(),
                                which == kPlainCounter ? 10000000000ull : 2394123457ull);
  }
  return counters[which]->get();
}

// Ranges: 0, below one second's counts; 1, from an hour to a month of counts (a machine's
// uptime); 2, any 64-bit count (whole seconds beyond 2^32).
const std::vector<uint64_t>& pathCounts(int64_t range, uint64_t frequency) {
  static std::vector<uint64_t> lists[3];
  std::vector<uint64_t>& list = lists[range];
  if (list.empty()) {
    uint64_t low = range == 1 ? frequency * 3600 : 0;
    uint64_t spread = range == 0 ? frequency : range == 1 ? frequency * 86400 * 30 - low : 0;
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 1024; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      list.push_back(spread != 0 ? low + x % spread : x);
    }
  }
  return list;
}

void BM_from_cycles_path(benchmark::State& state) {
  const tCPUCycleCounter& counter = pathCounter(state.range(0));
  tTimerTimeUnit unit = static_cast<tTimerTimeUnit>(state.range(1));
  const std::vector<uint64_t>& counts = pathCounts(state.range(2), counter.getFrequency());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(counter.convertFromCycles(nZORAK100::u64(counts[i++ & 1023]), unit));
  }
}

void BM_from_cycles_path_plain(benchmark::State& state) {
  const tCPUCycleCounter& counter = pathCounter(state.range(0));
  const nZORAK100::u32* factors = tCycleCounterAccess::factors(counter);
  unsigned unit = static_cast<unsigned>(state.range(1));
  const std::vector<uint64_t>& counts = pathCounts(state.range(2), counter.getFrequency());
  size_t i = 0;
  for (auto _ : state) {
    uint64_t cycles = counts[i++ & 1023];
    // Minutes and hours count whole seconds up, as the library does.
    uint64_t value =
        nZORAK100::nTimingDetail::fromCyclesPlain(factors, cycles, unit < 5 ? unit : 4);
    if (unit >= 5) value = (value + (unit == 5 ? 59 : 3599)) / (unit == 5 ? 60 : 3600);
    benchmark::DoNotOptimize(value);
  }
}

// The 32-bit form over counts below 2^32 (about 1.8 seconds at the lookup counter's rate).
void BM_from_cycles_path_u32(benchmark::State& state) {
  const tCPUCycleCounter& counter = pathCounter(state.range(0));
  tTimerTimeUnit unit = static_cast<tTimerTimeUnit>(state.range(1));
  const std::vector<uint64_t>& counts = pathCounts(2, counter.getFrequency());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        counter.convertFromCycles(static_cast<nZORAK100::u32>(counts[i++ & 1023]), unit));
  }
}

void BM_from_cycles_path_u32_plain(benchmark::State& state) {
  const nZORAK100::u32* factors = tCycleCounterAccess::factors(pathCounter(state.range(0)));
  unsigned unit = static_cast<unsigned>(state.range(1));
  const std::vector<uint64_t>& counts = pathCounts(2, 0);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(static_cast<uint32_t>(nZORAK100::nTimingDetail::fromCyclesPlain(
        factors, static_cast<uint32_t>(counts[i++ & 1023]), unit)));
  }
}

benchmark::internal::Benchmark* fromCyclesPaths(benchmark::internal::Benchmark* rows) {
  for (int64_t unit = 0; unit <= 6; ++unit) {
    for (int64_t range = 0; range <= 2; ++range) rows->Args({kLookupCounter, unit, range});
  }
  // The other units take the same chains as on the lookup counter.
  for (int64_t unit = 1; unit <= 3; ++unit) {
    for (int64_t range = 0; range <= 2; ++range) rows->Args({kChainCounter, unit, range});
  }
  for (int64_t unit = 0; unit <= 6; ++unit) {
    for (int64_t range = 0; range <= 2; ++range) rows->Args({kPlainCounter, unit, range});
  }
  return rows;
}
benchmark::internal::Benchmark* fromCyclesPathsU32(benchmark::internal::Benchmark* rows) {
  for (int64_t unit = 0; unit <= 6; ++unit) rows->Args({kLookupCounter, unit});
  for (int64_t unit = 1; unit <= 3; ++unit) rows->Args({kChainCounter, unit});
  for (int64_t unit = 0; unit <= 4; ++unit) rows->Args({kPlainCounter, unit});
  return rows;
}
benchmark::internal::Benchmark* const kFromCyclesPathRows[] = {
    fromCyclesPaths(benchmark::RegisterBenchmark("from_cycles_path/ours", BM_from_cycles_path)),
    fromCyclesPaths(benchmark::RegisterBenchmark("from_cycles_path/plain_digit_loop",
                                                 BM_from_cycles_path_plain)),
    fromCyclesPathsU32(
        benchmark::RegisterBenchmark("from_cycles_path_u32/ours", BM_from_cycles_path_u32)),
    fromCyclesPathsU32(benchmark::RegisterBenchmark("from_cycles_path_u32/plain_digit_loop",
                                                    BM_from_cycles_path_u32_plain)),
};

// Durations to counts: values of up to three digits, and any value below 2^40 (digits beyond
// the table for the larger units). Arguments: unit, range. The baseline is the least such a
// conversion can cost, one multiplication by the unit's factor (not digit by digit).
const std::vector<uint64_t>& durationValues(int64_t range) {
  static std::vector<uint64_t> lists[2];
  std::vector<uint64_t>& list = lists[range];
  if (list.empty()) {
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 1024; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      list.push_back(range == 0 ? 1 + x % 999 : 1 + x % (uint64_t(1) << 40));
    }
  }
  return list;
}

void BM_to_cycles(benchmark::State& state) {
  const tCPUCycleCounter& counter = pathCounter(kLookupCounter);
  tTimerTimeUnit unit = static_cast<tTimerTimeUnit>(state.range(0));
  const std::vector<uint64_t>& values = durationValues(state.range(1));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(counter.convertToCycles(nZORAK100::u64(values[i++ & 1023]), unit));
  }
}

void BM_to_cycles_u32(benchmark::State& state) {
  const tCPUCycleCounter& counter = pathCounter(kLookupCounter);
  tTimerTimeUnit unit = static_cast<tTimerTimeUnit>(state.range(0));
  const std::vector<uint64_t>& values = durationValues(state.range(1));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        counter.convertToCycles(static_cast<nZORAK100::u32>(values[i++ & 1023]), unit));
  }
}

void BM_to_cycles_one_multiplication(benchmark::State& state) {
  const nZORAK100::u32* factors = tCycleCounterAccess::factors(pathCounter(kLookupCounter));
  int64_t unit = state.range(0);
  uint64_t factor = unit <= 4 ? factors[3 * unit] : factors[12] * (unit == 5 ? 60ull : 3600ull);
  const std::vector<uint64_t>& values = durationValues(state.range(1));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(values[i++ & 1023] * factor);
}

benchmark::internal::Benchmark* toCyclesRows(benchmark::internal::Benchmark* rows) {
  for (int64_t unit = 0; unit <= 6; ++unit) {
    for (int64_t range = 0; range <= 1; ++range) rows->Args({unit, range});
  }
  return rows;
}
benchmark::internal::Benchmark* const kToCyclesRows[] = {
    toCyclesRows(benchmark::RegisterBenchmark("to_cycles/ours", BM_to_cycles)),
    toCyclesRows(benchmark::RegisterBenchmark("to_cycles_u32/ours", BM_to_cycles_u32)),
    toCyclesRows(benchmark::RegisterBenchmark("to_cycles/one_multiplication",
                                              BM_to_cycles_one_multiplication)),
    toCyclesRows(benchmark::RegisterBenchmark("to_cycles_u32/one_multiplication",
                                              BM_to_cycles_one_multiplication)),
};

// ---- The timer -------------------------------------------------------------------------

void BM_timer_start_elapsed_stop(benchmark::State& state) {
  nZORAK100::tTimerTimeoutSpinPrecise timer;
  for (auto _ : state) {
    timer.start(nullptr);
    benchmark::DoNotOptimize(timer.getElapsedTime(nullptr));
    timer.stop(nullptr);
  }
}
BENCHMARK(BM_timer_start_elapsed_stop)->Name("timer_start_elapsed_stop/ours");

// The same three readings of the timebase, bare.
void BM_timebase_read_three_times(benchmark::State& state) {
  const nTAVIRU100::tTimerTimebasePrecise timebase;
  for (auto _ : state) {
    benchmark::DoNotOptimize(timebase.getCounterValue(nullptr));
    benchmark::DoNotOptimize(timebase.getCounterValue(nullptr));
    benchmark::DoNotOptimize(timebase.getCounterValue(nullptr));
  }
}
BENCHMARK(BM_timebase_read_three_times)->Name("timer_start_elapsed_stop/timebase_read_three_times");

// ---- Calibration -----------------------------------------------------------------------

// The time-stamp counter against the timebase over 2 seconds, from the narrowest brackets at
// both ends: the reference for the calibration's accuracy.
double referenceFrequency() {
  static const double reference = [] {
    const nTAVIRU100::tTimerTimebasePrecise timebase;
    auto bracket = [&](uint64_t& middle, uint64_t& time) {
      uint64_t narrowest = ~0ull;
      for (int i = 0; i < 5000; ++i) {
        uint64_t a = nZORAK100::nOs::readTimeStampCounter();
        uint64_t t = timebase.getCounterValue(nullptr);
        uint64_t b = nZORAK100::nOs::readTimeStampCounter();
        if (b - a < narrowest) {
          narrowest = b - a;
          middle = a + (b - a) / 2;
          time = t;
        }
      }
    };
    uint64_t c0 = 0, t0 = 0, c1 = 0, t1 = 0;
    bracket(c0, t0);
    uint64_t rate = nTAVIRU100::tTimerTimebasePrecise::getFrequency();
    while (timebase.getCounterValue(nullptr) - t0 < 2 * rate) {
    }
    bracket(c1, t1);
    return static_cast<double>(c1 - c0) * static_cast<double>(rate) / static_cast<double>(t1 - t0);
  }();
  return reference;
}

// Both counters as the module's start-up calibrates them: two loads of the component, the
// normal one measuring. Counters: the worst error of the normal counter's frequency over the
// run's iterations, in parts per million of the 2-second reference.
void BM_calibrate_both_counters(benchmark::State& state) {
  double reference = referenceFrequency();
  double worst = 0;
  for (auto _ : state) {
    tCycleCounterAccess::tTestCounter normal(0);
    tCycleCounterAccess::tTestCounter safer(1);
    double error = (static_cast<double>(normal->getFrequency()) - reference) / reference * 1e6;
    if (std::fabs(error) > std::fabs(worst)) worst = error;
    benchmark::DoNotOptimize(safer->getFrequency());
  }
  state.counters["worst_ppm"] = worst;
  state.counters["reference_hz"] = reference;
}
BENCHMARK(BM_calibrate_both_counters)
    ->Name("calibrate_both_counters/ours")
    ->Unit(benchmark::kMicrosecond);

// What every calibration pays regardless of how it measures: two loads and unloads of the
// component with a socket made and given back.
void BM_component_round_trip_twice(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      nTAVIRU100::iLib::tParamLoad record = {1, ZORAKK_COMPONENT_URL, 0};
      nTAVIRU100::tStatus status = 0;
      nTAVIRU100::iLib* lib = nTAVIRU100::libLoad(record, &status);
      if (lib == nullptr) {
        state.SkipWithError("the component cannot be loaded");
        break;
      }
      void* object = lib->createObject(ZORAKK_SOCKET_CLASS_NAME, 0, 0, &status);
      lib->destroyObject(&object, nullptr);
      nTAVIRU100::libUnload(lib, nullptr);
    }
  }
}
BENCHMARK(BM_component_round_trip_twice)
    ->Name("calibrate_both_counters/component_round_trip_twice")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
