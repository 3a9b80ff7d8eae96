// POSIX half of the platform layer's OS needs. Only code valid on every POSIX system here.
#include "os.h"

#include <dlfcn.h>
#include <string.h>
#include <time.h>

#include <taviru/loader.h>

namespace nTAVIRU100 {
namespace nOs {

const char* const kLibraryPrefix = "lib";
const char* const kLibrarySuffix = ".so";
const char kPathListSeparator = ':';
const char kDirectorySeparator = '/';

void* openLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void* findSymbol(void* library, const char* name) { return dlsym(library, name); }

void closeLibrary(void* library) { dlclose(library); }

bool ownDirectory(char* buffer, size_t size) {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&libLoad), &info) == 0 || info.dli_fname == nullptr) {
    return false;
  }
  const char* slash = strrchr(info.dli_fname, '/');
  if (slash == nullptr) return false;
  size_t length = static_cast<size_t>(slash - info.dli_fname) + 1;
  if (length >= size) return false;
  memcpy(buffer, info.dli_fname, length);
  buffer[length] = '\0';
  return true;
}

// CLOCK_MONOTONIC_RAW is not slewed by NTP, so its rate is exactly one count per nanosecond.
uint64_t readTimebase() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC_RAW, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t timebaseFrequency() { return 1000000000u; }

}  // namespace nOs
}  // namespace nTAVIRU100
