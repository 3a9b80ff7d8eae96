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

// getVersion fills the record the caller prepared (size field set): nonzero on success; on
// failure the record is left as it was. findWow64Query gives the system's "32-bit process on a
// 64-bit system?" query, or null when the system lacks it. callWow64Query asks that query
// about the current process: nonzero on success; *wow64 receives the answer only then.
#define ZORAKU_SYSTEM_CALLS(X)                  \
  X(getVersion, i32, (tVersionRecord * record)) \
  X(findWow64Query, void*, ())                  \
  X(callWow64Query, i32, (void* query, i32* wow64))

ZORAKU_SEAM(tSystemCalls, ZORAKU_SYSTEM_CALLS)

// The live table of the target.
tSystemCalls& systemCalls();

}  // namespace nOs
}  // namespace nZORAK100

#endif
