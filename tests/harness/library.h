// The library as the programs that watch its load open it at run time (tests/frame's entry
// program, tests/abi's module_load): never linked, so that a refused load is something the
// program sees. Header only and without the C++ standard library, for the GoogleTest suites
// and the zcheck ones of either ABI alike.
#ifndef ZORAKU_TESTS_HARNESS_LIBRARY_H
#define ZORAKU_TESTS_HARNESS_LIBRARY_H

#include <taviru/status.h>
#include <zoraku/timing.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zcheck {

// What the program opens, and the module's name in its announcements. Elsewhere than Windows
// the program's target defines ZORAKU_TEST_LIBRARY, the build's path of the shared library.
#if defined(_WIN32)
const char kLibraryPath[] = "zoraku.dll";
const char kLibraryFileName[] = "zoraku.dll";
#else
const char kLibraryPath[] = ZORAKU_TEST_LIBRARY;
const char kLibraryFileName[] = "libzoraku.so.2";
#endif

// The exported names the programs look up, in the ABI they are built for.
#if defined(_WIN32) && !defined(__MINGW32__)
const char kLoadStatusName[] = "?getModuleLoadStatus@nZORAK100@@YAJXZ";
// A 64-bit pointer is marked "E" in a decorated name.
#if defined(_M_X64)
const char kCounterName[] = "?gCPUCycleCounter@nZORAK100@@3QEBVtCPUCycleCounter@1@EB";
#else
const char kCounterName[] = "?gCPUCycleCounter@nZORAK100@@3QBVtCPUCycleCounter@1@B";
#endif
#else
const char kLoadStatusName[] = "_ZN9nZORAK10019getModuleLoadStatusEv";
const char kCounterName[] = "_ZN9nZORAK10016gCPUCycleCounterE";
#endif

// Opened by the constructor, closed by unload() or the destructor.
class tLibrary {
 public:
  tLibrary() : error_(0) {
#if defined(_WIN32)
    handle_ = LoadLibraryA(kLibraryPath);
    if (handle_ == nullptr) error_ = GetLastError();
#else
    handle_ = dlopen(kLibraryPath, RTLD_NOW | RTLD_LOCAL);
#endif
  }
  ~tLibrary() { unload(); }
  tLibrary(const tLibrary&) = delete;
  tLibrary& operator=(const tLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  // Windows' error of a refused load (GetLastError); 0 elsewhere.
  unsigned long error() const { return error_; }
  void unload() {
    if (handle_ == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
    handle_ = nullptr;
  }
  void* find(const char* name) const {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
  }

  // The module's load status into status; false when the library does not export the query.
  bool loadStatus(nTAVIRU100::tStatus& status) const {
    typedef nTAVIRU100::tStatus (*tQuery)();
    tQuery query = reinterpret_cast<tQuery>(find(kLoadStatusName));
    if (query == nullptr) return false;
    status = query();
    return true;
  }
  // The normal counter, as gCPUCycleCounter gives it; null when the library does not export it.
  const nZORAK100::tCPUCycleCounter* counter() const {
    const void* address = find(kCounterName);
    return address != nullptr ? *static_cast<const nZORAK100::tCPUCycleCounter* const*>(address)
                              : nullptr;
  }

 private:
  void* handle_;
  unsigned long error_;
};

}  // namespace zcheck

#endif
