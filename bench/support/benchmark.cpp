// The runner of the Windows benchmark harness (benchmark/benchmark.h): registration, the
// command line, the iteration count that fills the minimum time, and the console table.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <regex>
#include <stdexcept>

namespace benchmark {

namespace {

// Raw counter ticks. A difference of two readings becomes seconds when divided by wallFrequency(),
// as Runner::report() does.
int64_t wallNow() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

int64_t wallFrequency() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

// Kernel plus user time of the calling thread, so work a benchmark hands to other threads is not
// in it. A failed query reads as 0.
uint64_t threadCpuNow() {  // 100-ns units
  FILETIME creation, exit, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user)) return 0;
  auto value = [](const FILETIME& t) {
    return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return value(kernel) + value(user);
}

struct tOptions {
  std::string filter = ".";
  double minTime = 0.5;           // seconds
  IterationCount iterations = 0;  // from "--benchmark_min_time=Nx"; 0: by time
  bool listOnly = false;
};

tOptions& options() {
  static tOptions instance;
  return instance;
}

// A function-local static is built on first use, so registrations made during static
// initialisation find it ready. The unique_ptr elements keep each Benchmark at its address while
// the vector grows.
std::vector<std::unique_ptr<internal::Benchmark>>& registry() {
  static std::vector<std::unique_ptr<internal::Benchmark>> benchmarks;
  return benchmarks;
}

const char* const kUsage =
    "benchmark [--benchmark_list_tests={true|false}]\n"
    "          [--benchmark_filter=<regex>]\n"
    "          [--benchmark_min_time=<seconds>[s] | <iterations>x]\n"
    "          [--benchmark_color={auto|true|false}]   (accepted; the table has no colour)\n";

// "--name=value" or "--name": the value, or null when arg is not that flag.
const char* flagValue(const char* arg, const char* name) {
  // The character after the name decides: the end of the text gives an empty value, '=' gives what
  // follows, and anything else means a longer name, hence null.
  size_t length = strlen(name);
  if (strncmp(arg, "--", 2) != 0 || strncmp(arg + 2, name, length) != 0) return nullptr;
  const char* rest = arg + 2 + length;
  if (*rest == '\0') return rest;
  return *rest == '=' ? rest + 1 : nullptr;
}

// Empty text counts as true, so a bare "--benchmark_list_tests" turns the option on. On false,
// *value is left as it was.
bool parseBool(const char* text, bool* value) {
  if (*text == '\0' || strcmp(text, "true") == 0 || strcmp(text, "1") == 0) {
    *value = true;
  } else if (strcmp(text, "false") == 0 || strcmp(text, "0") == 0) {
    *value = false;
  } else {
    return false;
  }
  return true;
}

// "0.5", "0.5s" (seconds) or "100x" (a fixed number of iterations).
bool parseMinTime(const char* text, tOptions* into) {
  char* end = nullptr;
  double value = strtod(text, &end);
  // Written as !(value > 0) so that NaN is refused along with zero and negatives. A bare flag
  // arrives as empty text and fails on end == text.
  if (end == text || !(value > 0)) return false;
  // "100x" is taken here, but "1.5x" is not a whole count and fails the end-of-text test further
  // down.
  if (*end == 'x' && end[1] == '\0' && value == std::floor(value)) {
    into->iterations = IterationCount(value);
    return true;
  }
  if (*end == 's') ++end;
  if (*end != '\0') return false;
  into->minTime = value;
  // Clears a count set by an earlier "Nx" flag, which would otherwise override this time in
  // report(): the last flag wins.
  into->iterations = 0;
  return true;
}

[[noreturn]] void failFlag(const char* arg) {
  fprintf(stderr, "error: invalid value in flag: %s\n%s", arg, kUsage);
  exit(1);
}

double unitsPerSecond(TimeUnit unit) {
  switch (unit) {
    case kSecond:
      return 1.0;
    case kMillisecond:
      return 1e3;
    case kMicrosecond:
      return 1e6;
    case kNanosecond:
      break;
  }
  return 1e9;
}

const char* unitName(TimeUnit unit) {
  switch (unit) {
    case kSecond:
      return "s";
    case kMillisecond:
      return "ms";
    case kMicrosecond:
      return "us";
    case kNanosecond:
      break;
  }
  return "ns";
}

// Ten characters for the number; fewer decimals as it grows, as the console table has it.
std::string formatTime(double value) {
  // 0.1234 prints as 0.123, 12.34 as 12.3 and 1234.2 as 1234. Ten digits are the most that fit the
  // column, so larger values switch to an exponent such as 1.2346e+10, again ten characters.
  char text[64];
  if (value < 1.0) {
    snprintf(text, sizeof text, "%10.3f", value);
  } else if (value < 10.0) {
    snprintf(text, sizeof text, "%10.2f", value);
  } else if (value < 100.0) {
    snprintf(text, sizeof text, "%10.1f", value);
  } else if (value > 9999999999.0) {
    snprintf(text, sizeof text, "%1.4e", value);
  } else {
    snprintf(text, sizeof text, "%10.0f", value);
  }
  return text;
}

// A counter value with an SI prefix: 73.5695M, 3, 12.5m.
std::string formatCounterValue(double value) {
  static const char* const kBig[] = {"k", "M", "G", "T", "P", "E"};
  static const char* const kSmall[] = {"m", "u", "n", "p"};
  const char* prefix = "";
  double magnitude = std::fabs(value);
  // The limit of 1100 leaves 1050 unprefixed. 73569500 is divided twice, to 73569.5 and then
  // 73.5695, and ends with "M"; 0.005 is multiplied once and gives 5m. Zero skips both loops. The
  // comparisons use magnitude while value is scaled alongside to keep its sign.
  if (magnitude >= 1100.0) {
    for (const char* p : kBig) {
      if (magnitude < 1100.0) break;
      magnitude /= 1000.0;
      value /= 1000.0;
      prefix = p;
    }
  } else if (magnitude > 0.0 && magnitude < 0.01) {
    for (const char* p : kSmall) {
      if (magnitude >= 1.0) break;
      magnitude *= 1000.0;
      value *= 1000.0;
      prefix = p;
    }
  }
  char text[64];
  snprintf(text, sizeof text, "%g%s", value, prefix);
  return text;
}

}  // namespace

State::State(IterationCount iterations, const std::vector<int64_t>& args)
    : max_iterations(iterations), args_(args) {}

// The CPU column spans the whole loop, paused parts included: GetThreadTimes is far too slow
// under Wine (tens of microseconds) to call around every pause.
void State::startRunning() {
  // The slow CPU query comes before the wall reading here and after it in finishRunning(), so its
  // cost stays out of the wall time.
  cpuStart_ = threadCpuNow();
  realStart_ = wallNow();
}

void State::finishRunning() {
  // A second call must not add the same span again.
  if (finished_) return;
  // If the loop ended while paused, PauseTiming() has already added the time up to the pause.
  if (!paused_) realElapsed_ += wallNow() - realStart_;
  cpuElapsed_ = threadCpuNow() - cpuStart_;
  finished_ = true;
}

// Adds the span since realStart_ to the total. Pauses and resumes must alternate, because a second
// pause in a row would count from the same realStart_ again.
void State::PauseTiming() {
  realElapsed_ += wallNow() - realStart_;
  paused_ = true;
}

void State::ResumeTiming() {
  paused_ = false;
  realStart_ = wallNow();
}

// Empty text is how report() and print() recognise a run without an error, so the message must not
// be empty.
void State::SkipWithError(const char* message) { error_ = message != nullptr ? message : ""; }

namespace internal {

// Adds both ends and the powers of 8 strictly between them: Range(10, 100) gives 10, 64, 100.
// Equal ends give one argument.
Benchmark* Benchmark::Range(int64_t lo, int64_t hi) {
  Arg(lo);
  for (int64_t x = 1; x < hi; x *= 8) {
    if (x > lo) Arg(x);
  }
  if (hi != lo) Arg(hi);
  return this;
}

// Includes hi only when a step lands on it: (0, 10, 4) gives 0, 4, 8. The step must be positive
// for the loop to end.
Benchmark* Benchmark::DenseRange(int64_t lo, int64_t hi, int64_t step) {
  for (int64_t x = lo; x <= hi; x += step) Arg(x);
  return this;
}

// Runs the registered benchmarks and prints their rows.
class Runner {
 public:
  // The benchmark pointer is borrowed from registry(), which owns the object.
  struct tInstance {
    std::string name;
    const Benchmark* benchmark;
    std::vector<int64_t> args;
  };

  static std::vector<tInstance> instances() {
    std::vector<tInstance> all;
    for (const auto& benchmark : registry()) {
      // Without argument sets the benchmark runs once under its bare name; otherwise there is one
      // instance per set, and {8, 64} appends "/8/64".
      if (benchmark->argSets_.empty()) {
        all.push_back({benchmark->name_, benchmark.get(), {}});
      }
      for (const auto& args : benchmark->argSets_) {
        std::string name = benchmark->name_;
        for (int64_t arg : args) name += "/" + std::to_string(arg);
        all.push_back({name, benchmark.get(), args});
      }
    }
    return all;
  }

  static void report(const tInstance& instance, size_t nameWidth) {
    const Benchmark& benchmark = *instance.benchmark;
    const tOptions& opts = options();
    // Settings made on the benchmark itself take precedence over the command line.
    double minTime = benchmark.minTime_ > 0 ? benchmark.minTime_ : opts.minTime;
    IterationCount fixed = benchmark.iterations_ != 0 ? benchmark.iterations_ : opts.iterations;

    IterationCount iterations = fixed != 0 ? fixed : 1;
    for (;;) {
      // A fresh State per attempt keeps times and counters of a too-short run out of the result.
      // The benchmark function, with its set-up code, therefore runs once per attempt.
      State state(iterations, instance.args);
      benchmark.function_(state);
      double seconds = double(state.realElapsed_) / double(wallFrequency());
      bool enough =
          fixed != 0 || seconds >= minTime || iterations >= 1000000000 || !state.error_.empty();
      if (enough) {
        print(instance, state, seconds, nameWidth);
        return;
      }
      // Aim 40% past the minimum time; grow at most tenfold when the last run was too short
      // to say much.
      double multiplier = seconds / minTime > 0.1 ? minTime * 1.4 / std::max(seconds, 1e-9) : 10.0;
      // With a minimum of 0.5 s, 1000 iterations in 0.1 s give 0.7 / 0.1 = 7, so 7000 next; in
      // 0.01 s they give the tenfold step, 10000.
      IterationCount next = IterationCount(double(iterations) * std::min(multiplier, 10.0));
      // The + 1 guarantees progress where truncation would not: one iteration of 0.45 s scales to
      // 1.56, which truncates back to 1. The cap equals the limit that ends the loop above.
      iterations = std::min<IterationCount>(std::max(next, iterations + 1), 1000000000);
    }
  }

  static void print(const tInstance& instance, const State& state, double seconds,
                    size_t nameWidth) {
    printf("%-*s ", int(nameWidth), instance.name.c_str());
    if (!state.error_.empty()) {
      printf("ERROR OCCURRED: '%s'\n", state.error_.c_str());
      return;
    }
    const TimeUnit unit = instance.benchmark->unit_;
    const double perIteration = unitsPerSecond(unit) / double(state.max_iterations);
    // threadCpuNow() counts units of 100 ns, hence 1e-7.
    const double cpuSeconds = double(state.cpuElapsed_) * 1e-7;
    printf("%s %-4s %s %-4s %10lld", formatTime(seconds * perIteration).c_str(), unitName(unit),
           formatTime(cpuSeconds * perIteration).c_str(), unitName(unit),
           static_cast<long long>(state.max_iterations));
    for (const auto& entry : state.counters) {
      double value = entry.second.value;
      int flags = entry.second.flags;
      // The flags combine in this order: 64 per iteration, marked invariant and rate, over 1000
      // iterations in 0.5 s becomes 64000, then 128000, printed as 128k/s.
      if (flags & Counter::kIsIterationInvariant) value *= double(state.max_iterations);
      if (flags & Counter::kAvgIterations) value /= double(state.max_iterations);
      // GetThreadTimes counts in scheduler ticks (10 ms under Wine): rates use the wall clock.
      if (flags & Counter::kIsRate) value = seconds > 0 ? value / seconds : 0.0;
      printf(" %s=%s%s", entry.first.c_str(), formatCounterValue(value).c_str(),
             (flags & Counter::kIsRate) ? "/s" : "");
    }
    if (!state.label_.empty()) printf(" %s", state.label_.c_str());
    printf("\n");
    fflush(stdout);
  }
};

}  // namespace internal

// The registry keeps ownership; the returned pointer is for adding arguments and settings.
internal::Benchmark* RegisterBenchmark(const char* name, internal::Function function) {
  registry().emplace_back(new internal::Benchmark(name, function));
  return registry().back().get();
}

// Takes out the flags it knows and moves the rest down in argv, so it has to run before
// ReportUnrecognizedArguments(), which complains about whatever is left.
void Initialize(int* argc, char** argv) {
  tOptions& opts = options();
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    const char* arg = argv[i];
    const char* value;
    if ((value = flagValue(arg, "benchmark_filter")) != nullptr) {
      opts.filter = *value != '\0' ? value : ".";
    } else if ((value = flagValue(arg, "benchmark_min_time")) != nullptr) {
      if (!parseMinTime(value, &opts)) failFlag(arg);
    } else if ((value = flagValue(arg, "benchmark_list_tests")) != nullptr) {
      if (!parseBool(value, &opts.listOnly)) failFlag(arg);
    } else if ((value = flagValue(arg, "benchmark_color")) != nullptr) {
      // No colour in this table either way.
    } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      fputs(kUsage, stdout);
      exit(0);
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  argv[kept] = nullptr;
}

bool ReportUnrecognizedArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    fprintf(stderr, "%s: error: unrecognized command-line flag: %s\n", argv[0], argv[i]);
  }
  return argc > 1;
}

size_t RunSpecifiedBenchmarks() {
  std::regex filter;
  try {
    // The expression is searched for anywhere in the full name, arguments included; anchor it with
    // ^ or $ to match an end.
    filter = std::regex(options().filter, std::regex::extended);
  } catch (const std::regex_error&) {
    fprintf(stderr, "Could not compile benchmark re: %s\n", options().filter.c_str());
    return 0;
  }
  std::vector<internal::Runner::tInstance> chosen;
  for (const auto& instance : internal::Runner::instances()) {
    if (std::regex_search(instance.name, filter)) chosen.push_back(instance);
  }
  if (options().listOnly) {
    for (const auto& instance : chosen) printf("%s\n", instance.name.c_str());
    return chosen.size();
  }
  if (chosen.empty()) {
    fprintf(stderr, "Failed to match any benchmarks against regex: %s\n", options().filter.c_str());
    return 0;
  }

  size_t nameWidth = 10;
  for (const auto& instance : chosen) nameWidth = std::max(nameWidth, instance.name.size());

  SYSTEM_INFO system;
  GetSystemInfo(&system);
  time_t now = time(nullptr);
  char date[64];
  strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", localtime(&now));
  // Goes to stderr so that stdout holds just the table.
  fprintf(stderr, "%s\nRun on (%lu X CPU s), timer: QueryPerformanceCounter at %lld counts/s\n",
          date, static_cast<unsigned long>(system.dwNumberOfProcessors),
          static_cast<long long>(wallFrequency()));

  char header[256];
  // The widths match print(): a ten-character number, a space and a two-letter unit end at column
  // 13, the CPU unit at 29 and the iterations at 42, counted after the name and its space.
  snprintf(header, sizeof header, "%-*s %13s %15s %12s UserCounters...", int(nameWidth),
           "Benchmark", "Time", "CPU", "Iterations");
  std::string rule(strlen(header), '-');
  printf("%s\n%s\n%s\n", rule.c_str(), header, rule.c_str());
  fflush(stdout);
  for (const auto& instance : chosen) internal::Runner::report(instance, nameWidth);
  return chosen.size();
}

void Shutdown() {}

}  // namespace benchmark
