// Directory listing and tree removal beside what a program would write without the library:
//   listing 100,000 entries: getFilenamesInDirectory against a raw readdir loop (POSIX) or a
//   raw FindFirstFile/FindNextFile loop (Windows), counting only and collecting the same texts;
//   removing 100,000 files in 1,000 directories (Windows: 10,000 in 100, Wine's file calls
//   being slow): removeDirectoryTree against `rm -rf` and std::filesystem::remove_all (POSIX),
//   a plain FindFirstFile/DeleteFile/RemoveDirectory recursion and remove_all (Windows);
//   removing a chain of 100,000 nested directories (POSIX): removeDirectoryTree against
//   `rm -rf`, the walk re-opening its closed ancestors on the way back.
// The fixtures live in a folder of the temporary directory and are removed at exit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <zoraku/filesystem.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using namespace nZORAK100;

#if defined(_WIN32)
const int kTreeDirectories = 100;
#else
const int kTreeDirectories = 1000;
#endif
// Gives 100,000 files in the POSIX tree and 10,000 in the Windows one. File names use three
// digits, so they run from file-000 to file-099.
const int kFilesPerDirectory = 100;
const int kListingEntries = 100000;

std::string makeBenchRoot() {
#if defined(_WIN32)
  char buffer[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof buffer, buffer);
  std::string base(buffer, n);
  for (char& c : base)
    if (c == '\\') c = '/';
  std::string dir = base + "zoraku-bench-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
#else
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zoraku-bench-" +
                    std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
#endif
  return dir;
}

// Declared ahead because the two functions need each other: removeBenchRoot asks for the path, and
// benchRoot registers removeBenchRoot.
const std::string& benchRoot();

void removeBenchRoot() {
  // The error_code form reports a file system failure here instead of throwing; an exception that
  // left an exit handler would end the process through std::terminate.
  std::error_code ignored;
  std::filesystem::remove_all(benchRoot(), ignored);
}

const std::string& benchRoot() {
  static const std::string root = makeBenchRoot();
  // Registered once root is complete, so that it runs while root still exists.
  static const bool removedAtExit = std::atexit(removeBenchRoot) == 0;
  (void)removedAtExit;
  return root;
}

// Leaves an empty file and closes it at once, so making 100,000 of them holds no more than one
// handle at a time.
void makeFile(const std::string& path) {
#if defined(_WIN32)
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
#else
  int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd >= 0) close(fd);
#endif
}

void makeDirectory(const std::string& path) {
#if defined(_WIN32)
  CreateDirectoryA(path.c_str(), nullptr);
#else
  mkdir(path.c_str(), 0755);
#endif
}

#if defined(_WIN32)
// Under Wine each new name in a directory costs a scan of it (names are matched without case),
// so 100,000 files made from Windows take quadratic time; the host makes them in a moment.
bool makeFilesThroughHost(const std::string& dir, int count) {
  typedef char*(CDECL * tUnixName)(const WCHAR*);
  tUnixName unixName = reinterpret_cast<tUnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (unixName == nullptr) return false;
  std::wstring wide(dir.begin(), dir.end());
  char* unix = unixName(wide.c_str());
  if (unix == nullptr) return false;
  std::string command = "/bin/sh -c \"cd '" + std::string(unix) + "' && seq -f entry-%06g.dat 0 " +
                        std::to_string(count - 1) + " | xargs touch\"";
  HeapFree(GetProcessHeap(), 0, unix);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA("Z:\\bin\\sh", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // A host program cannot be waited for under Wine: wait for its last file.
  char last[32];
  std::snprintf(last, sizeof last, "/entry-%06d.dat", count - 1);
  for (int i = 0; i < 6000; ++i) {
    if (GetFileAttributesA((dir + last).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(10);
  }
  return false;
}
#endif

void makeListing(const std::string& d) {
  makeDirectory(d);
#if defined(_WIN32)
  // ntdll exports wine_get_version only under Wine. On Windows itself, or when the host route
  // returns false, control falls through to the plain loop below.
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr &&
      makeFilesThroughHost(d, kListingEntries))
    return;
#endif
  char name[32];
  for (int i = 0; i < kListingEntries; ++i) {
    std::snprintf(name, sizeof name, "/entry-%06d.dat", i);
    makeFile(d + name);
  }
}

// The directory of kListingEntries files, made once and read twice so that no contender
// meets it cold.
const std::string& listingDirectory() {
  // Each listing benchmark calls this before its timed loop, so the one that comes first makes the
  // files outside its measured time. The static keeps repeated runs of a benchmark from making
  // them again.
  static std::string dir = [] {
    std::string d = benchRoot() + "/listing";
    makeListing(d);
    for (int pass = 0; pass < 2; ++pass) {
      tVector<tString> names;
      tStatus status = 0;
      getFilenamesInDirectory(tString(d.c_str()), tString("*"), names, status, 1);
    }
    return d;
  }();
  return dir;
}

// ---- Listing ---------------------------------------------------------------------------

void BM_getFilenamesInDirectory(benchmark::State& state) {
  const tString directory(listingDirectory().c_str());
  const tString pattern("*");
  const i32 flags = static_cast<i32>(state.range(0));
  size_t entries = 0;
  for (auto _ : state) {
    tVector<tString> names;
    tStatus status = 0;
    getFilenamesInDirectory(directory, pattern, names, status, flags);
    entries = names.size();
    benchmark::DoNotOptimize(names.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entries));
  state.SetLabel(flags & 1 ? "bare names" : "full paths");
}
BENCHMARK(BM_getFilenamesInDirectory)
    ->Name("listing/ours")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

#if defined(_WIN32)

// The raw loop: FindFirstFileA/FindNextFileA, nothing kept.
void BM_FindFirstFile_raw(benchmark::State& state) {
  const std::string search = listingDirectory() + "/*";
  size_t entries = 0;
  for (auto _ : state) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(search.c_str(), &data);
    // Reset on every pass, so that after the loop it holds the count of one listing, which is then
    // multiplied by the iterations.
    entries = 0;
    if (h != INVALID_HANDLE_VALUE) {
      // FindFirstFileA has already filled data with the first entry, so the body must run once
      // before FindNextFileA replaces it.
      do {
        benchmark::DoNotOptimize(data.cFileName[0]);
        ++entries;
      } while (FindNextFileA(h, &data));
      FindClose(h);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entries));
}
BENCHMARK(BM_FindFirstFile_raw)->Name("listing/FindFirstFile_raw")->Unit(benchmark::kMillisecond);

// The same loop keeping the texts the listing reports, in std::string.
void BM_FindFirstFile_collect(benchmark::State& state) {
  const std::string base = listingDirectory() + "/";
  const std::string search = base + "*";
  const bool bare = state.range(0) & 1;
  size_t entries = 0;
  for (auto _ : state) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(search.c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        names.push_back(bare ? std::string(data.cFileName) : base + data.cFileName);
      } while (FindNextFileA(h, &data));
      FindClose(h);
    }
    entries = names.size();
    benchmark::DoNotOptimize(names.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entries));
  state.SetLabel(bare ? "bare names" : "full paths");
}
BENCHMARK(BM_FindFirstFile_collect)
    ->Name("listing/FindFirstFile_collect")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

#else

// The raw loop: opendir/readdir, nothing kept.
void BM_readdir_raw(benchmark::State& state) {
  const std::string& directory = listingDirectory();
  size_t entries = 0;
  for (auto _ : state) {
    DIR* dir = opendir(directory.c_str());
    entries = 0;
    // readdir normally reports "." and ".." as well, which are counted here along with the files.
    while (dirent* e = readdir(dir)) {
      benchmark::DoNotOptimize(e->d_name[0]);
      ++entries;
    }
    closedir(dir);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entries));
}
BENCHMARK(BM_readdir_raw)->Name("listing/readdir_raw")->Unit(benchmark::kMillisecond);

// The same loop keeping the texts the listing reports, with and without a pattern test.
void BM_readdir_collect(benchmark::State& state) {
  const std::string base = listingDirectory() + "/";
  const bool bare = state.range(0) & 1;
  const bool match = state.range(0) & 2;
  size_t entries = 0;
  for (auto _ : state) {
    std::vector<std::string> names;
    DIR* dir = opendir(base.c_str());
    while (dirent* e = readdir(dir)) {
      if (match && fnmatch("*", e->d_name, 0) != 0) continue;
      names.push_back(bare ? std::string(e->d_name) : base + e->d_name);
    }
    closedir(dir);
    entries = names.size();
    benchmark::DoNotOptimize(names.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entries));
  state.SetLabel(std::string(bare ? "bare names" : "full paths") + (match ? ", fnmatch" : ""));
}
BENCHMARK(BM_readdir_collect)
    ->Name("listing/readdir_collect")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

#endif

// ---- Tree removal ------------------------------------------------------------------

std::string buildTree() {
  // Gives every tree a fresh name, so anything left of an earlier tree cannot mix with the next
  // one.
  static int serial = 0;
  std::string top = benchRoot() + "/tree-" + std::to_string(serial++);
  makeDirectory(top);
  char name[32];
  for (int d = 0; d < kTreeDirectories; ++d) {
    std::snprintf(name, sizeof name, "/dir-%04d", d);
    // Copies the directory name out of the buffer before the inner loop overwrites it with file
    // names.
    std::string dir = top + name;
    makeDirectory(dir);
    for (int f = 0; f < kFilesPerDirectory; ++f) {
      std::snprintf(name, sizeof name, "/file-%03d", f);
      makeFile(dir + name);
    }
  }
  return top;
}

template <class Remove>
void removeTrees(benchmark::State& state, Remove remove) {
  for (auto _ : state) {
    // Building the tree and checking the result stay off the clock; only the call to remove is
    // timed.
    state.PauseTiming();
    std::string top = buildTree();
    state.ResumeTiming();
    remove(top);
    state.PauseTiming();
    std::error_code ignored;
    // A directory can be removed only once it is empty, so a missing top means that everything
    // below it went too.
    if (std::filesystem::exists(top, ignored)) state.SkipWithError("the tree is still there");
    // The clock must be running again when the loop is tested, because the library stops it itself
    // after the last iteration.
    state.ResumeTiming();
  }
  // Counts each directory along with its files: 1,000 * 101 = 101,000 items per POSIX tree. The
  // top directory is left out.
  state.SetItemsProcessed(state.iterations() * kTreeDirectories * (kFilesPerDirectory + 1));
}

void BM_removeDirectoryTree(benchmark::State& state) {
  removeTrees(state, [](const std::string& top) {
    tStatus status = 0;
    removeDirectoryTree(tString(top.c_str()), status);
  });
}
BENCHMARK(BM_removeDirectoryTree)
    ->Name("remove_tree/ours")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_std_filesystem_remove_all(benchmark::State& state) {
  removeTrees(state, [](const std::string& top) {
    std::error_code ignored;
    std::filesystem::remove_all(top, ignored);
  });
}
BENCHMARK(BM_std_filesystem_remove_all)
    ->Name("remove_tree/std_filesystem_remove_all")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

#if defined(_WIN32)

// Works from the bottom up, since RemoveDirectoryA takes only an empty directory. One search
// handle stays open per level of nesting, and each is closed before its own directory is removed.
void deleteRecursively(const std::string& path) {
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((path + "/*").c_str(), &data);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = data.cFileName;
      // Following these two would re-enter the same directory or climb to its parent. In a
      // do-while loop, continue goes to the condition, so the search still moves on.
      if (name == "." || name == "..") continue;
      std::string child = path + "/" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        deleteRecursively(child);
      } else {
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(h, &data));
    FindClose(h);
  }
  RemoveDirectoryA(path.c_str());
}

void BM_Win32_recursive_delete(benchmark::State& state) { removeTrees(state, deleteRecursively); }
BENCHMARK(BM_Win32_recursive_delete)
    ->Name("remove_tree/Win32_recursive_delete")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

#else

void BM_rm_rf(benchmark::State& state) {
  removeTrees(state, [](const std::string& top) {
    // This row includes starting a shell and the rm process, which the in-process contenders do
    // not pay.
    std::string command = "rm -rf '" + top + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "rm -rf failed\n");
  });
}
BENCHMARK(BM_rm_rf)->Name("remove_tree/rm_rf")->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- A deep chain ------------------------------------------------------------------

const int kChainDepth = 100000;

// top/d/d/.../d, kChainDepth levels, made relative to each level (no path is that long).
std::string buildChain() {
  static int serial = 0;
  std::string top = benchRoot() + "/chain-" + std::to_string(serial++);
  mkdir(top.c_str(), 0755);
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A path to the bottom would need some 200,000 characters, two for each "/d". Going down by
  // descriptor avoids that, and closing each parent after its child is open keeps at most two
  // descriptors in use. A failed openat gives -1, which ends the loop.
  for (int i = 0; i < kChainDepth && fd >= 0; ++i) {
    mkdirat(fd, "d", 0755);
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  if (fd >= 0) close(fd);
  return top;
}

template <class Remove>
void removeChains(benchmark::State& state, Remove remove) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string top = buildChain();
    sync();  // each contender meets the chain as written, not still being written back
    state.ResumeTiming();
    remove(top);
    state.PauseTiming();
    struct stat st;
    // The chain's top is the last level that can go, so its absence proves the rest removed. A
    // chain that is still there is cleared here, off the clock.
    if (lstat(top.c_str(), &st) == 0) {
      state.SkipWithError("the chain is still there");
      std::system(("rm -rf '" + top + "'").c_str());
    }
    state.ResumeTiming();
  }
  // Counts the nested levels only, 100,000 per iteration, without top.
  state.SetItemsProcessed(state.iterations() * kChainDepth);
}

void BM_removeDirectoryTree_chain(benchmark::State& state) {
  removeChains(state, [](const std::string& top) {
    tStatus status = 0;
    removeDirectoryTree(tString(top.c_str()), status);
  });
}
BENCHMARK(BM_removeDirectoryTree_chain)
    ->Name("remove_chain/ours")
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void BM_rm_rf_chain(benchmark::State& state) {
  removeChains(state, [](const std::string& top) {
    std::string command = "rm -rf '" + top + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "rm -rf failed\n");
  });
}
BENCHMARK(BM_rm_rf_chain)->Name("remove_chain/rm_rf")->Iterations(2)->Unit(benchmark::kMillisecond);

#endif

}  // namespace

// The BENCHMARK lines have registered their functions before main starts. Fixtures are made on
// first use, so a run filtered to some benchmarks builds only what those need.
BENCHMARK_MAIN();
