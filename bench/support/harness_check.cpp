// Benchmarks with known outcomes, run through the Windows harness by harness_check.cmake: the
// loop runs exactly the iterations asked for, counters and rates are derived as documented,
// names follow the arguments, and errors are reported in the row.
#include <benchmark/benchmark.h>

namespace {

void counted(benchmark::State& state) {
  int64_t bodies = 0;
  for (auto _ : state) {
    ++bodies;
    benchmark::DoNotOptimize(bodies);
  }
  state.counters["bodies"] = double(bodies);
  state.counters["range"] = double(state.range(0));
  state.counters["per_iteration"] =
      benchmark::Counter(double(bodies) * 3, benchmark::Counter::kAvgIterations);
  state.counters["invariant"] = benchmark::Counter(2, benchmark::Counter::kIsIterationInvariant);
  state.SetLabel("label text");
}
BENCHMARK(counted)->Arg(5)->Args({6, 7});

void paused(benchmark::State& state) {
  int64_t pauses = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++pauses;
    state.ResumeTiming();
  }
  state.counters["pauses"] = double(pauses);
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(paused)->Name("renamed_paused")->Unit(benchmark::kMicrosecond);

void failing(benchmark::State& state) {
  for (auto _ : state) {
  }
  state.SkipWithError("nothing to measure");
}
BENCHMARK(failing);

void listed(benchmark::State& state) {
  for (auto _ : state) {
  }
}
BENCHMARK(listed)->Range(1, 100)->DenseRange(0, 4, 2);

}  // namespace

BENCHMARK_MAIN();
