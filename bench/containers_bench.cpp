// The library's containers beside the standard ones they stand in for: appending short texts
// to a string, and filling a list of strings. The std:: rows are the baseline.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <zoraku/containers.h>

namespace {

// Short pieces of a path, as directory listing and registry reads append them.
const char* const kPieces[] = {"C:", "/", "Program Files", "/", "Vendor", "/", "data.bin", "."};
const size_t kPieceCount = sizeof kPieces / sizeof kPieces[0];

template <class String>
void appendShortTexts(benchmark::State& state) {
  const int64_t appends = state.range(0);
  for (auto _ : state) {
    String text;
    for (int64_t i = 0; i < appends; ++i) text.append(kPieces[i % kPieceCount]);
    benchmark::DoNotOptimize(text.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * appends);
}

void BM_tString_append(benchmark::State& state) { appendShortTexts<nZORAK100::tString>(state); }
void BM_std_string_append(benchmark::State& state) { appendShortTexts<std::string>(state); }
BENCHMARK(BM_tString_append)->Name("string_append/ours")->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(BM_std_string_append)->Name("string_append/std_string")->Arg(8)->Arg(64)->Arg(512);

template <class List, class String>
void pushBackStrings(benchmark::State& state) {
  const int64_t count = state.range(0);
  const String name("a file name of some length.txt");
  for (auto _ : state) {
    List list;
    for (int64_t i = 0; i < count; ++i) list.push_back(name);
    benchmark::DoNotOptimize(list.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_tVector_tString_push_back(benchmark::State& state) {
  pushBackStrings<nZORAK100::tVector<nZORAK100::tString>, nZORAK100::tString>(state);
}
void BM_std_vector_string_push_back(benchmark::State& state) {
  pushBackStrings<std::vector<std::string>, std::string>(state);
}
BENCHMARK(BM_tVector_tString_push_back)->Name("string_list_push_back/ours")->Arg(16)->Arg(256);
BENCHMARK(BM_std_vector_string_push_back)
    ->Name("string_list_push_back/std_vector")
    ->Arg(16)
    ->Arg(256);

}  // namespace

BENCHMARK_MAIN();
