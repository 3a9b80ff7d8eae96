// System facts on Windows: GetVersionExA and IsWow64Process.
//
// Only Win32 calls and their plumbing live here; the decision is in src/environment.
#include "os/system.h"
#include "os/win32/windows_support.h"

namespace nZORAK100 {
namespace nOs {

namespace {

static_assert(sizeof(tVersionRecord) == sizeof(OSVERSIONINFOA), "record layout");

i32 getVersion(tVersionRecord* record) {
  return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(record)) ? 1 : 0;
}

// Looked up by name: systems before XP SP2 do not have it.
void* findWow64Query() { return reinterpret_cast<void*>(nWin32::systemEntries().isWow64Process); }

i32 callWow64Query(void* query, i32* wow64) {
  BOOL answer = FALSE;
  auto isWow64Process = reinterpret_cast<decltype(nWin32::tSystemEntries::isWow64Process)>(query);
  if (!isWow64Process(GetCurrentProcess(), &answer)) return 0;
  *wow64 = answer ? 1 : 0;
  return 1;
}

}  // namespace

tSystemCalls& systemCalls() {
  static tSystemCalls calls = {ZORAKU_SYSTEM_CALLS(ZORAKU_SEAM_DEFAULT)};
  return calls;
}

}  // namespace nOs
}  // namespace nZORAK100
