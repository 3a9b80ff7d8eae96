// System facts off Windows, from uname.
//
// The version is the kernel release read as major.minor ("6.1.0-18-amd64" is 6.1). The
// "32-bit process on a 64-bit system" query answers yes for a process with 32-bit pointers
// on a kernel whose machine name is a 64-bit one.
#include <string.h>
#include <sys/utsname.h>

#include "os/system.h"

namespace nZORAK100 {
namespace nOs {

namespace {

// A decimal number of at most nine digits; false when there is none.
bool readNumber(const char*& text, u32& value) {
  int digits = 0;
  value = 0;
  while (*text >= '0' && *text <= '9') {
    if (++digits > 9) return false;
    value = value * 10 + static_cast<u32>(*text - '0');
    ++text;
  }
  return digits > 0;
}

i32 getVersion(tVersionRecord* record) {
  struct utsname names;
  if (uname(&names) != 0) return 0;
  const char* text = names.release;
  u32 major, minor;
  if (!readNumber(text, major) || *text++ != '.' || !readNumber(text, minor)) return 0;
  record->majorVersion = major;
  record->minorVersion = minor;
  return 1;
}

bool isMachine64(const char* machine) {
  static const char* const k64BitMachines[] = {
      "x86_64", "amd64",   "aarch64", "arm64",       "ppc64", "ppc64le", "s390x",
      "mips64", "riscv64", "sparc64", "loongarch64", "alpha", "ia64"};
  for (const char* name : k64BitMachines) {
    if (strcmp(machine, name) == 0) return true;
  }
  return false;
}

i32 askWow64(i32* wow64) {
  struct utsname names;
  if (uname(&names) != 0) return 0;
  *wow64 = sizeof(void*) == 4 && isMachine64(names.machine) ? 1 : 0;
  return 1;
}

void* findWow64Query() { return reinterpret_cast<void*>(&askWow64); }

i32 callWow64Query(void* query, i32* wow64) {
  return reinterpret_cast<i32 (*)(i32*)>(query)(wow64);
}

}  // namespace

tSystemCalls& systemCalls() {
  static tSystemCalls calls = {ZORAKU_SYSTEM_CALLS(ZORAKU_SEAM_DEFAULT)};
  return calls;
}

}  // namespace nOs
}  // namespace nZORAK100
