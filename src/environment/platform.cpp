// Platform identification: the system's version, then whether the process is a 32-bit
// process on a 64-bit system; a yes overrides the version. Asked afresh on every call.
#include <zoraku/environment.h>

#include <string.h>

#include "os/system.h"

namespace nZORAK100 {

namespace {

tPlatform platformOfVersion(u32 major, u32 minor) {
  if (major >= 6) return kPlatformWindowsVistaOrLater;
  if (major == 5 && minor >= 1) return kPlatformWindowsXP;
  return kPlatformOlderWindows;
}

}  // namespace

tPlatform tPlatformInfo::getPlatform() {
  nOs::tSystemCalls& system = nOs::systemCalls();

  // A failing version query leaves the record zero: version 0.0.
  nOs::tVersionRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  system.getVersion(&record);
  tPlatform platform = platformOfVersion(record.majorVersion, record.minorVersion);

  void* query = system.findWow64Query();
  if (query == nullptr) return platform;
  i32 wow64 = 0;
  if (system.callWow64Query(query, &wow64) == 0 || wow64 == 0) return platform;
  return kPlatformWow64;
}

}  // namespace nZORAK100
