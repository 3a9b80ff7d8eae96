// The registry calls on Windows: RegOpenKeyEx, RegQueryValueEx and RegCloseKey, unchanged.
#include "os/registry.h"
#include "os/win32/windows_support.h"

namespace nZORAK100 {
namespace nOs {

namespace {

// The argument is ignored: whichever root is asked for, the key opens under HKEY_LOCAL_MACHINE.
HKEY rootKey(tRegistryRoot) { return HKEY_LOCAL_MACHINE; }

i32 openKeyA(tRegistryRoot root, const char* path, u32 options, u32 access, tRegistryKey* key) {
  HKEY opened = nullptr;
  LONG result = RegOpenKeyExA(rootKey(root), path, options, access, &opened);
  *key = opened;
  return result;
}

i32 openKeyW(tRegistryRoot root, const tWChar* path, u32 options, u32 access, tRegistryKey* key) {
  HKEY opened = nullptr;
  LONG result = RegOpenKeyExW(rootKey(root), path, options, access, &opened);
  *key = opened;
  return result;
}

i32 queryValueA(tRegistryKey key, const char* name, u32* type, uint8_t* data, u32* size) {
  // On entry *size is the capacity of data in bytes; on return it is the value's length in bytes.
  return RegQueryValueExA(static_cast<HKEY>(key), name, nullptr, type, data, size);
}

i32 queryValueW(tRegistryKey key, const tWChar* name, u32* type, uint8_t* data, u32* size) {
  // Sizes stay in bytes here too: ten UTF-16 units count as 20.
  return RegQueryValueExW(static_cast<HKEY>(key), name, nullptr, type, data, size);
}

i32 closeKey(tRegistryKey key) { return RegCloseKey(static_cast<HKEY>(key)); }

}  // namespace

i32 diagnoseStore(size_t* line, size_t* column) {
  *line = *column = 0;
  return kRegistryInvalidParameter;
}

// The registry keeps its own state; a scope changes nothing here.
tRegistryReadScope::tRegistryReadScope()
    : outer(nullptr),
      read(false),
      checked(false),
      result(kRegistrySuccess),
      text(nullptr),
      size(0) {}
tRegistryReadScope::~tRegistryReadScope() {}

tRegistryCalls& registryCalls() {
  static tRegistryCalls calls = {ZORAKU_REGISTRY_CALLS(ZORAKU_SEAM_DEFAULT)};
  return calls;
}

}  // namespace nOs
}  // namespace nZORAK100
