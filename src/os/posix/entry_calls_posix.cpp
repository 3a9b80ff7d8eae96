// The module entry's OS facts on POSIX systems: the module's file as the dynamic linker
// mapped it. Only code valid on every POSIX system with a dynamic linker here.
#include <dlfcn.h>
#include <string.h>

#include "os/entry.h"

namespace nZORAK100 {
namespace nOs {

namespace {

u32 getModuleFileName(void* module, char* buffer, u32 size) {
  Dl_info info;
  if (size == 0 || dladdr(module, &info) == 0 || info.dli_fname == nullptr ||
      info.dli_fname[0] == '\0') {
    return 0;
  }
  size_t length = strlen(info.dli_fname);
  if (length >= size) length = size - 1;
  memcpy(buffer, info.dli_fname, length);
  buffer[length] = '\0';
  return static_cast<u32>(length);
}

}  // namespace

tEntryCalls& entryCalls() {
  static tEntryCalls calls = {ZORAKU_ENTRY_CALLS(ZORAKU_SEAM_DEFAULT)};
  return calls;
}

// The shared library's name as programs link it (its SONAME).
const char* const kModuleFileName = "libzoraku.so.2";
#if defined(__linux__)
const char* const kModuleTarget = "linux";
#elif defined(__APPLE__)
const char* const kModuleTarget = "darwin";
#else
const char* const kModuleTarget = "posix";
#endif

}  // namespace nOs
}  // namespace nZORAK100
