// System facts on Windows: GetVersionExA and IsWow64Process.
//
// Only Win32 calls and their plumbing live here; the decision is in src/environment.
#include <windows.h>

#include "os/system.h"

namespace nZORAK100 {
namespace nOs {

namespace {

typedef BOOL(WINAPI* tIsWow64Process)(HANDLE process, PBOOL wow64);

static_assert(sizeof(tVersionRecord) == sizeof(OSVERSIONINFOA), "record layout");

i32 getVersion(tVersionRecord* record) {
  return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(record)) ? 1 : 0;
}

// Looked up by name: systems before XP SP2 do not have it.
void* findWow64Query() {
  HMODULE kernel = GetModuleHandleA("kernel32");
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process"));
}

i32 callWow64Query(void* query, i32* wow64) {
  BOOL answer = FALSE;
  if (!reinterpret_cast<tIsWow64Process>(query)(GetCurrentProcess(), &answer)) return 0;
  *wow64 = answer ? 1 : 0;
  return 1;
}

}  // namespace

tSystemCalls& systemCalls() {
  static tSystemCalls calls = {getVersion, findWow64Query, callWow64Query};
  return calls;
}

}  // namespace nOs
}  // namespace nZORAK100
