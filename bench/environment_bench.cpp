// What reading the configuration afresh on every call costs, beside the plain calls a program
// would make itself:
//   POSIX: the store file (the documented example, ~1 KB) read and parsed per call, against a
//   raw open+read+close of the same file; the parser over 1 MiB of registry text against a
//   plain line scan of the same bytes.
//   Windows: the registry, against raw RegOpenKeyEx + RegQueryValueEx + RegCloseKey of the same
//   value.
// The string form makes two reads (a size query, then the read), the buffer form and the
// timeout one each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zoraku/environment.h>

#include "store/registry_store.h"
#include "store/registry_text.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using namespace nZORAK100;

const char kStoreText[] =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "; The zoraku configuration store\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common\\Installer]\r\n"
    "\"ORVDIR\"=\"/opt/corvane\"\r\n"
    "\"ORVSHAREDDIR\"=\"/opt/corvane/shared\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Quellix\\CurrentVersion]\r\n"
    "\"Path\"=\"/opt/corvane/quellix\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Corvane\\Common\\Installer]\r\n"
    "\"ORVDIR\"=\"/opt/corvane\"\r\n"
    "\"ORVSHAREDDIR\"=\"/opt/corvane/shared\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Corvane\\Quellix\\CurrentVersion]\r\n"
    "\"Path\"=\"/opt/corvane/quellix\"\r\n"
    "\"NetworkConfigTimeout\"=dword:00001388\r\n";

#if defined(_WIN32)

void writeRegistry() {
  static bool done = false;
  if (done) return;
  done = true;
  HKEY key;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Common\\Installer", 0, nullptr, 0,
                  KEY_WRITE, nullptr, &key, nullptr);
  const char dir[] = "C:\\Corvane";
  RegSetValueExA(key, "ORVDIR", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir), sizeof dir);
  RegCloseKey(key);
  // The timeout is read from the 32-bit view by a process of either width.
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Quellix\\CurrentVersion", 0, nullptr, 0,
                  KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr);
  DWORD timeout = 5000;
  RegSetValueExA(key, "NetworkConfigTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&timeout),
                 sizeof timeout);
  RegCloseKey(key);
  std::atexit([] {
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      HKEY software;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_ALL_ACCESS | view, &software) ==
          ERROR_SUCCESS) {
        RegDeleteTreeA(software, "Corvane");
        RegCloseKey(software);
      }
    }
  });
}

void BM_raw_RegQueryValueExA(benchmark::State& state) {
  writeRegistry();
  for (auto _ : state) {
    HKEY key;
    char buffer[256];
    DWORD size = sizeof buffer;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Common\\Installer", 0, KEY_READ,
                      &key) == ERROR_SUCCESS) {
      RegQueryValueExA(key, "ORVDIR", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
      RegCloseKey(key);
    }
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_raw_RegQueryValueExA)->Name("directory_lookup/RegQueryValueExA");

void BM_raw_RegQueryValueExW_dword(benchmark::State& state) {
  writeRegistry();
  for (auto _ : state) {
    HKEY key;
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Corvane\\Quellix\\CurrentVersion", 0,
                      KEY_READ | KEY_WOW64_32KEY, &key) == ERROR_SUCCESS) {
      RegQueryValueExW(key, L"NetworkConfigTimeout", nullptr, &type,
                       reinterpret_cast<BYTE*>(&value), &size);
      RegCloseKey(key);
    }
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_raw_RegQueryValueExW_dword)->Name("timeout_lookup/RegQueryValueExW_dword");

#define ZORAKU_BENCH_SETUP() writeRegistry()

#else

const std::string& storePath() {
  static std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                    "/zoraku-bench-registry-" + std::to_string(getpid()) + ".reg";
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(kStoreText, 1, sizeof kStoreText - 1, f);
    std::fclose(f);
    setenv("ZORAKU_REGISTRY", p.c_str(), 1);
    std::atexit([] { std::remove(storePath().c_str()); });
    return p;
  }();
  return path;
}

// The least any reader of the file pays: open, read it whole, close.
void BM_raw_open_read_close(benchmark::State& state) {
  const char* path = storePath().c_str();
  char buffer[4096];
  for (auto _ : state) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    ssize_t got = read(fd, buffer, sizeof buffer);
    close(fd);
    benchmark::DoNotOptimize(got);
  }
}
// The baseline of both kinds of lookup.
BENCHMARK(BM_raw_open_read_close)->Name("directory_lookup/open_read_close");
BENCHMARK(BM_raw_open_read_close)->Name("timeout_lookup/open_read_close");

// A handful of values in a large file: what the parser costs per byte, beside the least
// a line-oriented reader does (finding the line ends).
std::vector<uint8_t> largeText() {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
  for (int key = 0; text.size() < (1u << 20); ++key) {
    text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Bench\\Key" + std::to_string(key) + "]\r\n";
    text +=
        "\"Path\"=\"C:\\\\Program Files\\\\Corvane\\\\Instrument " + std::to_string(key) + "\"\r\n";
    text += "\"Flags\"=dword:0000002a\r\n";
    text += "\"Blob\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,\\\r\n  11,12,13,14\r\n";
  }
  return std::vector<uint8_t>(text.begin(), text.end());
}

// What the store's queries walk: every line read and checked, each key header related to the
// key asked for (findKey), or that and the value's last line found and its answer decoded
// (queryValue, a value of the last key).
const tWChar kLastKey[] = {'S', 'O', 'F', 'T',  'W', 'A', 'R', 'E', '\\', 'C',  'o', 'r', 'v',
                           'a', 'n', 'e', '\\', 'B', 'e', 'n', 'c', 'h',  '\\', 'K', 'e', 'y'};

void BM_findKey_1MiB(benchmark::State& state) {
  std::vector<uint8_t> text = largeText();
  for (auto _ : state) {
    benchmark::DoNotOptimize(nRegistryStore::findKey(text.data(), text.size(), kLastKey,
                                                     sizeof kLastKey / sizeof kLastKey[0]));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_findKey_1MiB)->Name("parse_1MiB/ours");

void BM_queryValue_1MiB(benchmark::State& state) {
  std::vector<uint8_t> text = largeText();
  // The last key the text holds.
  std::string last(reinterpret_cast<const char*>(text.data()), text.size());
  size_t at = last.rfind("\\Key") + 4;
  std::basic_string<tWChar> key(kLastKey, kLastKey + sizeof kLastKey / sizeof kLastKey[0]);
  while (last[at] != ']') key.push_back(static_cast<tWChar>(last[at++]));
  const tWChar name[] = {'P', 'a', 't', 'h'};
  for (auto _ : state) {
    char data[256];
    u32 size = sizeof data;
    i32 found =
        nRegistryStore::queryValue(text.data(), text.size(), key.c_str(), key.size(), name, 4, true,
                                   nullptr, reinterpret_cast<uint8_t*>(data), &size);
    if (found != 0) state.SkipWithError("the value is not found");
    benchmark::DoNotOptimize(data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_queryValue_1MiB)->Name("parse_1MiB/ours_queryValue");

// The walks one lookup makes over the ~1 KB store: the checked one of the open, the trusted one
// of a query from the key's first header.
void BM_findKey_store(benchmark::State& state) {
  const uint8_t* text = reinterpret_cast<const uint8_t*>(kStoreText);
  const size_t size = sizeof kStoreText - 1;
  static const tWChar kInstaller[] = {'S', 'O',  'F', 'T', 'W', 'A',  'R', 'E', '\\', 'C', 'o',
                                      'r', 'v',  'a', 'n', 'e', '\\', 'C', 'o', 'm',  'm', 'o',
                                      'n', '\\', 'I', 'n', 's', 't',  'a', 'l', 'l',  'e', 'r'};
  const size_t length = sizeof kInstaller / sizeof kInstaller[0];
  const tWChar name[] = {'O', 'R', 'V', 'D', 'I', 'R'};
  nRegistryStore::tKeyPlace place = {0, 0};
  nRegistryStore::findKey(text, size, kInstaller, length, false, &place);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      benchmark::DoNotOptimize(nRegistryStore::findKey(text, size, kInstaller, length));
    } else {
      char data[64];
      u32 got = sizeof data;
      benchmark::DoNotOptimize(
          nRegistryStore::queryValue(text, size, kInstaller, length, name, 6, true, nullptr,
                                     reinterpret_cast<uint8_t*>(data), &got, true, &place));
    }
  }
}
BENCHMARK(BM_findKey_store)->Arg(0)->Arg(1)->ArgName("trusted_query");

class tCounter : public nRegistryText::tRegistryTextHandler {
 public:
  bool onKey(const tWChar*, size_t, bool) override { return ++count != 0; }
  bool onValue(const tWChar*, size_t, bool, u32, const uint8_t*, size_t) override {
    return ++count != 0;
  }
  size_t count = 0;
};

// The decoded form (names and data in hand, as the tests use it), for comparison.
void BM_parseRegistryText_1MiB(benchmark::State& state) {
  std::vector<uint8_t> text = largeText();
  for (auto _ : state) {
    tCounter counter;
    nRegistryText::parseRegistryText(text.data(), text.size(), counter, nullptr);
    benchmark::DoNotOptimize(counter.count);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_parseRegistryText_1MiB)->Name("parse_1MiB/ours_decoded");

void BM_raw_line_scan_1MiB(benchmark::State& state) {
  std::vector<uint8_t> text = largeText();
  for (auto _ : state) {
    size_t lines = 0;
    const uint8_t* at = text.data();
    const uint8_t* end = at + text.size();
    while ((at = static_cast<const uint8_t*>(std::memchr(at, '\n', end - at))) != nullptr) {
      ++lines;
      ++at;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_raw_line_scan_1MiB)->Name("parse_1MiB/line_scan");

// A large exported store: one value line of 15 MiB (a text value nothing asks for) among
// 20,000 other values, near the 16 MiB bound. The four lookups that `zoraku info` makes,
// beside four bare reads of the same file.
const std::string& bigStorePath() {
  static std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                    "/zoraku-bench-big-registry-" + std::to_string(getpid()) + ".reg";
    std::string text(kStoreText, sizeof kStoreText - 1);
    text += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common\\Installer]\r\n\"Notes\"=\"";
    text.append(15u << 20, 'n');
    text += "\"\r\n";
    for (int key = 0; key < 2000; ++key) {
      text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Other\\Key" + std::to_string(key) + "]\r\n";
      for (int value = 0; value < 10; ++value) {
        text += "\"Value" + std::to_string(value) + "\"=\"some text " + std::to_string(value) +
                "\"\r\n";
      }
    }
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    std::atexit([] { std::remove(bigStorePath().c_str()); });
    return p;
  }();
  return path;
}

void BM_big_open_read_close(benchmark::State& state) {
  const char* path = bigStorePath().c_str();
  std::vector<char> buffer(17u << 20);
  for (auto _ : state) {
    for (int i = 0; i < 4; ++i) {
      int fd = open(path, O_RDONLY | O_CLOEXEC);
      ssize_t got = read(fd, buffer.data(), buffer.size());
      close(fd);
      benchmark::DoNotOptimize(got);
    }
  }
}
BENCHMARK(BM_big_open_read_close)
    ->Name("big_store_info/open_read_close_x4")
    ->Unit(benchmark::kMillisecond);

void BM_big_info_lookups(benchmark::State& state) {
  storePath();
  std::string saved = std::getenv("ZORAKU_REGISTRY");
  setenv("ZORAKU_REGISTRY", bigStorePath().c_str(), 1);
  for (auto _ : state) {
    tString main, shared, driver;
    tStatus status = 0;
    getOrvDirectoryName(main, status);
    getOrvSharedDirectoryName(shared, status);
    getQuellixDirectoryName(driver, status);
    u32 timeout = getNetworkConfigTimeoutMilliseconds(0);
    if (status != 0 || timeout != 5000) state.SkipWithError("the big store is not readable");
    benchmark::DoNotOptimize(timeout);
  }
  setenv("ZORAKU_REGISTRY", saved.c_str(), 1);
}
BENCHMARK(BM_big_info_lookups)->Name("big_store_info/ours")->Unit(benchmark::kMillisecond);

#define ZORAKU_BENCH_SETUP() storePath()

#endif

// The measured calls must find their values, or they time a failure path.
bool storeAnswers(benchmark::State& state) {
  ZORAKU_BENCH_SETUP();
  char buffer[256];
  if (copyOrvDirName(sizeof buffer, buffer, 0) < 2 ||
      getNetworkConfigTimeoutMilliseconds() != 5000) {
    state.SkipWithError("the configuration is not readable");
    return false;
  }
  return true;
}

void BM_copyOrvDirName(benchmark::State& state) {
  if (!storeAnswers(state)) return;
  char buffer[256];
  for (auto _ : state) benchmark::DoNotOptimize(copyOrvDirName(sizeof buffer, buffer, 0));
}
BENCHMARK(BM_copyOrvDirName)->Name("directory_lookup/ours_copyOrvDirName");

void BM_getOrvDirectoryName(benchmark::State& state) {
  if (!storeAnswers(state)) return;
  for (auto _ : state) {
    tString directory;
    tStatus status = 0;
    getOrvDirectoryName(directory, status);
    benchmark::DoNotOptimize(directory.c_str());
  }
}
BENCHMARK(BM_getOrvDirectoryName)->Name("directory_lookup/ours_getOrvDirectoryName");

void BM_getNetworkConfigTimeoutMilliseconds(benchmark::State& state) {
  if (!storeAnswers(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(getNetworkConfigTimeoutMilliseconds());
}
BENCHMARK(BM_getNetworkConfigTimeoutMilliseconds)->Name("timeout_lookup/ours");

#if !defined(_WIN32)
// `environment_bench --repeat FORM N`: N lookups of one form and nothing else, for an
// instruction count per lookup that does not depend on load (callgrind at N and at 0, the
// difference over N). FORM: open_read_close, copy, narrow, wide, timeout.
int repeatLookups(const char* form, long count) {
  storePath();
  char buffer[4096];
  long found = 0;
  for (long i = 0; i < count; ++i) {
    if (std::strcmp(form, "open_read_close") == 0) {
      int fd = open(storePath().c_str(), O_RDONLY | O_CLOEXEC);
      found += read(fd, buffer, sizeof buffer) > 0;
      close(fd);
    } else if (std::strcmp(form, "copy") == 0) {
      found += copyOrvDirName(sizeof buffer, buffer, 0) > 1;
    } else if (std::strcmp(form, "narrow") == 0) {
      tString directory;
      tStatus status = 0;
      getOrvDirectoryName(directory, status);
      found += status == 0 && directory.size() != 0;
    } else if (std::strcmp(form, "wide") == 0) {
      tWString directory;
      tStatus status = 0;
      getOrvDirectoryName(directory, status);
      found += status == 0 && directory.size() != 0;
    } else if (std::strcmp(form, "timeout") == 0) {
      found += getNetworkConfigTimeoutMilliseconds() == 5000;
    } else {
      std::fprintf(stderr, "unknown form %s\n", form);
      return 2;
    }
  }
  if (found != count) {
    std::fprintf(stderr, "%ld of %ld lookups found their value\n", found, count);
    return 1;
  }
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#if !defined(_WIN32)
  if (argc == 4 && std::strcmp(argv[1], "--repeat") == 0) {
    return repeatLookups(argv[2], std::atol(argv[3]));
  }
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
