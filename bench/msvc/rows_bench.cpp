// Benchmarks of the Microsoft-ABI builds, where neither Google Benchmark nor the C++ standard
// library exists: the counter read (beside QueryPerformanceCounter and the bare rdtsc), two
// conversions, the fixed-width digits, the registry lookup and the tree removal (beside a plain
// recursion of the Win32 calls), each of ours beside a baseline in the same run, timed with
// QueryPerformanceCounter (wall clock) and printed as the rows of docs/benchmarks.md
// (CASE/ours beside CASE/BASELINE, time per iteration, ratio).
//   rows_bench [--min-time SECONDS] [--tree-directories N]
// SECONDS: per case, default 0.05; N: directories of 100 files in each removed tree, default
// 100 (the smoke test takes fewer).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <intrin.h>

#include <zoraku/environment.h>
#include <zoraku/filesystem.h>
#include <zoraku/numeric.h>
#include <zoraku/timing.h>

namespace {

using namespace nZORAK100;

volatile uint64_t gSink;

double gMinSeconds = 0.05;

double seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// Nanoseconds per iteration of body(i), growing the count until a run lasts the minimum time.
template <class F>
double perIteration(F body) {
  for (uint64_t count = 64;; count *= 4) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    uint64_t sum = 0;
    for (uint64_t i = 0; i < count; ++i) sum += body(i);
    QueryPerformanceCounter(&end);
    gSink = sum;
    double elapsed = seconds(start, end);
    if (elapsed >= gMinSeconds || count > (uint64_t(1) << 40)) return elapsed * 1e9 / double(count);
  }
}

void row(const char* name, const char* baseline, double ours, double theirs) {
  printf("| rows_bench | %s | ours | %s | %.3g ns | %.3g ns | %.2f |\n", name, baseline, ours,
         theirs, ours / theirs);
}

// Counts as the normal counter gives them: now plus up to an hour.
uint64_t gCounts[1024];

void fillCounts() {
  uint64_t now = readCPUCounterValue_u64_ns();
  uint64_t spread = uint64_t(gCPUCycleCounter->getFrequency()) * 3600 + 1;
  uint64_t x = 88172645463325252ull;
  for (uint64_t& count : gCounts) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    count = now + x % spread;
  }
}

// The documented digit walk over the factor table, one division per decade: the plain
// reference of convertFromCycles.
uint32_t gFactors[13];

void fillFactors(uint64_t frequency) {
  uint64_t power = 1000000000000ull;
  for (int i = 0; i < 13; ++i, power /= 10) gFactors[i] = uint32_t((frequency + power / 2) / power);
}

uint64_t plainFromCycles(uint64_t cycles, unsigned unit) {
  unsigned first = 3 * unit, top = first;
  if (first > 12 || gFactors[first] > cycles) return cycles != 0 ? 1 : 0;
  while (top + 1 <= 12 && gFactors[top + 1] <= cycles) ++top;
  uint64_t result = 0, remainder = cycles;
  for (unsigned i = top + 1; i-- > first;) {
    result *= 10;
    if (remainder != 0) {
      if (gFactors[i] != 0) {
        result += remainder / gFactors[i];
        remainder %= gFactors[i];
      } else {
        result += 10;
        remainder = 0;
      }
    }
  }
  return result + (remainder != 0 ? 1 : 0);
}

// ---- The registry ------------------------------------------------------------------------

const char kInstaller[] = "SOFTWARE\\Corvane\\Common\\Installer";

bool writeRegistry() {
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kInstaller, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const char dir[] = "C:\\Corvane";
  LONG result =
      RegSetValueExA(key, "ORVDIR", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir), sizeof dir);
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

void removeRegistry() {
  const REGSAM views[2] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
  for (REGSAM view : views) {
    HKEY software;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_ALL_ACCESS | view, &software) ==
        ERROR_SUCCESS) {
      RegDeleteTreeA(software, "Corvane");
      RegCloseKey(software);
    }
  }
}

uint64_t rawLookup() {
  HKEY key;
  char buffer[256];
  DWORD size = sizeof buffer;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstaller, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegQueryValueExA(key, "ORVDIR", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
  }
  return size;
}

// ---- Tree removal --------------------------------------------------------------------------

int gTreeDirectories = 100;
const int kFilesPerDirectory = 100;
char gTreeRoot[MAX_PATH];

void pathOf(char* out, size_t size, int tree, int directory, int file) {
  if (directory < 0) {
    snprintf(out, size, "%s\\tree-%d", gTreeRoot, tree);
  } else if (file < 0) {
    snprintf(out, size, "%s\\tree-%d\\dir-%04d", gTreeRoot, tree, directory);
  } else {
    snprintf(out, size, "%s\\tree-%d\\dir-%04d\\file-%03d", gTreeRoot, tree, directory, file);
  }
}

bool buildTree(int tree) {
  char path[MAX_PATH];
  pathOf(path, sizeof path, tree, -1, -1);
  if (!CreateDirectoryA(path, nullptr)) return false;
  for (int d = 0; d < gTreeDirectories; ++d) {
    pathOf(path, sizeof path, tree, d, -1);
    if (!CreateDirectoryA(path, nullptr)) return false;
    for (int f = 0; f < kFilesPerDirectory; ++f) {
      pathOf(path, sizeof path, tree, d, f);
      HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE) return false;
      CloseHandle(h);
    }
  }
  return true;
}

// The plain recursion: list, delete files, descend into directories, remove the directory.
void deleteRecursively(const char* path) {
  char pattern[MAX_PATH], child[MAX_PATH];
  snprintf(pattern, sizeof pattern, "%s\\*", path);
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern, &data);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (strcmp(data.cFileName, ".") == 0 || strcmp(data.cFileName, "..") == 0) continue;
      snprintf(child, sizeof child, "%s\\%s", path, data.cFileName);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        deleteRecursively(child);
      } else {
        DeleteFileA(child);
      }
    } while (FindNextFileA(h, &data));
    FindClose(h);
  }
  RemoveDirectoryA(path);
}

// Nanoseconds per removal of a fresh tree (gTreeDirectories directories of 100 files), the mean
// of three; the tree is built outside the timing. Negative when a tree could not be built or
// survived.
template <class F>
double perRemoval(int& tree, F remove) {
  double total = 0;
  for (int round = 0; round < 3; ++round, ++tree) {
    if (!buildTree(tree)) return -1;
    char path[MAX_PATH];
    pathOf(path, sizeof path, tree, -1, -1);
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    remove(path);
    QueryPerformanceCounter(&end);
    total += seconds(start, end);
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return -1;
  }
  return total / 3 * 1e9;
}

// The C runtime's _ultoa with the same zeros in front or cut to the last width digits: what a
// caller writes without paditoa (std::to_chars does not exist here).
char* ultoaPad(char* text, uint32_t value, uint32_t width, unsigned radix) {
  char digits[33];
  _ultoa(value, digits, int(radix));
  const size_t length = strlen(digits);
  if (length >= width) {
    memcpy(text, digits + (length - width), width);
  } else {
    memset(text, '0', width - length);
    memcpy(text + (width - length), digits, length);
  }
  text[width] = '\0';
  return text + width;
}

volatile uint32_t gPadValue = 0xFFFFFFFFu;

struct tPadRow {
  const char* name;
  uint32_t width;
  unsigned radix;
};

void padRows() {
  static const tPadRow kRows[] = {
      {"paditoa/r10_w10_long", 10, 10}, {"paditoa/r10_w4_cut", 4, 10},
      {"paditoa/r16_w8_long", 8, 16},   {"paditoa/r2_w32_long", 32, 2},
      {"paditoa/r7_w12_long", 12, 7},   {"paditoa/r36_w7_long", 7, 36},
  };
  for (const tPadRow& r : kRows) {
    static char text[40];
    const uint32_t width = r.width;
    const unsigned radix = r.radix;
    const double ours = perIteration([&](uint64_t) {
      return uint64_t(paditoa(text, gPadValue, width, radix) - text) + uint64_t(text[0]);
    });
    const double runtime = perIteration([&](uint64_t) {
      return uint64_t(ultoaPad(text, gPadValue, width, radix) - text) + uint64_t(text[0]);
    });
    row(r.name, "ultoa_pad", ours, runtime);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (strcmp(argv[i], "--min-time") == 0) gMinSeconds = atof(argv[i + 1]);
    if (strcmp(argv[i], "--tree-directories") == 0) gTreeDirectories = atoi(argv[i + 1]);
  }
  fillCounts();
  fillFactors(uint64_t(gCPUCycleCounter->getFrequency()));
  const tCPUCycleCounter& counter = *gCPUCycleCounter;
  for (int i = 0; i < 1024; ++i) {
    if (plainFromCycles(gCounts[i], 3) !=
        uint64_t(counter.convertFromCycles(u64(gCounts[i]), kTimerTimeUnitMilliseconds))) {
      printf("rows_bench: the plain reference disagrees with convertFromCycles\n");
      return 1;
    }
  }

  printf(
      "| program | case | ours | baseline | ours per iteration | baseline per iteration | ours / "
      "baseline |\n");
  printf("|---|---|---|---|---:|---:|---:|\n");
  double ours = perIteration([](uint64_t) { return readCPUCounterValue_u64_ns(); });
  double qpc = perIteration([](uint64_t) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return uint64_t(now.QuadPart);
  });
  row("read_counter_ns", "QueryPerformanceCounter", ours, qpc);

  ours = perIteration([&counter](uint64_t i) {
    return uint64_t(counter.convertFromCycles(u64(gCounts[i & 1023]), kTimerTimeUnitMilliseconds));
  });
  double plain = perIteration([](uint64_t i) { return plainFromCycles(gCounts[i & 1023], 3); });
  row("convertFromCycles_u64/3", "plain_digit_loop", ours, plain);

  static const char* const texts[] = {"4294967295", "17", "0x7FFFFFFF", "123456"};
  ours = perIteration([](uint64_t i) { return uint64_t(xatoul(texts[i & 3])); });
  double runtime =
      perIteration([](uint64_t i) { return uint64_t(strtoul(texts[i & 3], nullptr, 0)); });
  row("xatoul/mixed", "strtoul", ours, runtime);

  ours = perIteration([](uint64_t) { return readCPUCounterValue_u64_ns(); });
  double tsc = perIteration([](uint64_t) { return uint64_t(__rdtsc()); });
  row("read_counter_ns", "rdtsc", ours, tsc);

  // A failure would time the failure path: both must find the value.
  char buffer[64];
  bool configured = writeRegistry();
  if (!configured || copyOrvDirName(sizeof buffer, buffer, 0) != 11 || rawLookup() != 11) {
    removeRegistry();
    printf("rows_bench: the registry value cannot be read\n");
    return 1;
  }
  ours = perIteration([](uint64_t) {
    char directory[64];
    return uint64_t(copyOrvDirName(sizeof directory, directory, 0));
  });
  double raw = perIteration([](uint64_t) { return rawLookup(); });
  removeRegistry();
  row("directory_lookup", "RegQueryValueExA", ours, raw);

  DWORD length = GetTempPathA(sizeof gTreeRoot, gTreeRoot);
  if (length == 0 || length + 40 > sizeof gTreeRoot) return 1;
  snprintf(gTreeRoot + length, sizeof gTreeRoot - length, "zoraku-rows-bench-%lu",
           GetCurrentProcessId());
  if (!CreateDirectoryA(gTreeRoot, nullptr)) return 1;
  int tree = 0;
  ours = perRemoval(tree, [](const char* path) {
    tStatus status = 0;
    removeDirectoryTree(tString(path), status);
  });
  double plainRemoval = perRemoval(tree, deleteRecursively);
  deleteRecursively(gTreeRoot);
  if (ours < 0 || plainRemoval < 0) {
    printf("rows_bench: a tree could not be built or was not removed\n");
    return 1;
  }
  row("remove_tree", "Win32_recursive_delete", ours, plainRemoval);
  padRows();
  return 0;
}
