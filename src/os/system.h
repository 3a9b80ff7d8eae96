// The OS seam of the system facts that platform identification asks for.
//
// Windows: GetVersionExA with the basic 148-byte record, and IsWow64Process looked up by name
// in "kernel32" and called for the current process. Elsewhere: the kernel release of uname
// as major.minor, and whether a 32-bit process runs on a 64-bit kernel (see
// docs/environment.md).
#ifndef ZORAKU_SRC_OS_SYSTEM_H
#define ZORAKU_SRC_OS_SYSTEM_H

#include <zoraku/types.h>

#include "os/seam.h"

namespace nZORAK100 {
namespace nOs {

// The basic version record of GetVersionExA (OSVERSIONINFOA), byte for byte.
struct tVersionRecord {
  u32 size;
  u32 majorVersion;
  u32 minorVersion;
  u32 buildNumber;
  u32 platformId;
  char servicePack[128];
};
static_assert(sizeof(tVersionRecord) == 148, "the basic version record is 148 bytes");

struct tSystemCalls {
  // Fills the record the caller prepared (size field set). Nonzero on success; on failure
  // the record is left as it was.
  i32 (*getVersion)(tVersionRecord* record);
  // The system's "32-bit process on a 64-bit system?" query, or null when the system lacks it.
  void* (*findWow64Query)();
  // Asks that query about the current process. Nonzero on success; *wow64 receives the
  // answer only then.
  i32 (*callWow64Query)(void* query, i32* wow64);
};

// The live table of the target.
tSystemCalls& systemCalls();

}  // namespace nOs
}  // namespace nZORAK100

#endif
