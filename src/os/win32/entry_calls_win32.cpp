// The module entry's OS facts on Windows: GetModuleFileNameA of the module instance.
#include "os/entry.h"
#include "os/win32/windows_support.h"

namespace nZORAK100 {
namespace nOs {

namespace {

u32 getModuleFileName(void* module, char* buffer, u32 size) {
  return GetModuleFileNameA(static_cast<HMODULE>(module), buffer, size);
}

}  // namespace

tEntryCalls& entryCalls() {
  static tEntryCalls calls = {ZORAKU_ENTRY_CALLS(ZORAKU_SEAM_DEFAULT)};
  return calls;
}

const char* const kModuleFileName = "zoraku.dll";
const char* const kModuleTarget = "win32U";

}  // namespace nOs
}  // namespace nZORAK100
