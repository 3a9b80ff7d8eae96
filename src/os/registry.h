// The OS seam of the registry: the five calls the environment queries make, shaped as the
// Windows registry calls are (root, path, options, access mask, key out; key, value name,
// type out, data, in/out byte count), with the Windows result codes (0 is success).
//
// src/os/win32 passes them to RegOpenKeyEx / RegQueryValueEx / RegCloseKey. src/os/posix
// answers them from the configuration store, a text file in the .reg export format (see
// docs/configuration-store.md); each open reads the file afresh, except within a
// tRegistryReadScope.
//
// Tests replace entries to fail a step on purpose and restore the table with tOsOverride.
#ifndef ZORAKU_SRC_OS_REGISTRY_H
#define ZORAKU_SRC_OS_REGISTRY_H

#include <stdint.h>

#include <stddef.h>

#include <zoraku/types.h>

#include "os/seam.h"

namespace nZORAK100 {
namespace nOs {

// An open key: HKEY on Windows, a store snapshot elsewhere.
typedef void* tRegistryKey;

enum tRegistryRoot { kRegistryLocalMachine = 0 };

// Access masks.
const u32 kRegistryKeyRead = 0x20019;     // KEY_READ
const u32 kRegistryWow64View64 = 0x0100;  // KEY_WOW64_64KEY
const u32 kRegistryWow64View32 = 0x0200;  // KEY_WOW64_32KEY

// Value types.
const u32 kRegistryTypeNone = 0;
const u32 kRegistryTypeText = 1;            // REG_SZ
const u32 kRegistryTypeExpandableText = 2;  // REG_EXPAND_SZ
const u32 kRegistryTypeBinary = 3;          // REG_BINARY
const u32 kRegistryTypeDword = 4;           // REG_DWORD, little-endian
const u32 kRegistryTypeTextList = 7;        // REG_MULTI_SZ

// Result codes (the Windows error codes of the same meaning).
const i32 kRegistrySuccess = 0;
const i32 kRegistryFileNotFound = 2;  // no such key or value, or no store file
const i32 kRegistryAccessDenied = 5;  // the store file cannot be read
const i32 kRegistryInvalidHandle = 6;
const i32 kRegistryOutOfMemory = 14;
const i32 kRegistryInvalidParameter = 87;
const i32 kRegistryFileTooLarge = 223;  // the store file is larger than the store accepts
const i32 kRegistryMoreData = 234;      // the data buffer is too small
const i32 kRegistryBadDatabase = 1009;  // the store file is malformed

// openKeyA/W: root, path, options, access mask, key out. queryValueA/W: with data null, *size
// receives the size of the value's data and the call succeeds. With a buffer of *size bytes
// that is too small, *size receives the size needed and the call answers kRegistryMoreData.
// type may be null. closeKey releases the key.
#define ZORAKU_REGISTRY_CALLS(X)                                                                   \
  X(openKeyA, i32,                                                                                 \
    (tRegistryRoot root, const char* path, u32 options, u32 access, tRegistryKey* key))            \
  X(openKeyW, i32,                                                                                 \
    (tRegistryRoot root, const tWChar* path, u32 options, u32 access, tRegistryKey* key))          \
  X(queryValueA, i32, (tRegistryKey key, const char* name, u32* type, uint8_t* data, u32* size))   \
  X(queryValueW, i32, (tRegistryKey key, const tWChar* name, u32* type, uint8_t* data, u32* size)) \
  X(closeKey, i32, (tRegistryKey key))

ZORAKU_SEAM(tRegistryCalls, ZORAKU_REGISTRY_CALLS)

// The live table of the target.
tRegistryCalls& registryCalls();

// Off Windows: reads the store file as an open does and tells how it went: kRegistrySuccess,
// kRegistryFileNotFound (no file), kRegistryAccessDenied, kRegistryFileTooLarge,
// kRegistryOutOfMemory, or kRegistryBadDatabase with the line and column of the first fault.
// On Windows kRegistryInvalidParameter: there is no store.
i32 diagnoseStore(size_t* line, size_t* column);

// One public call's reads of the configuration store: while a scope lives, the keys opened
// on its thread off Windows answer from one read of the store file (the first open reads and
// checks it; later opens and every query answer from that text). Nothing outlives the
// scope, so the next call sees the file as it is then. No effect on Windows.
struct tRegistryReadScope {
  tRegistryReadScope();
  ~tRegistryReadScope();
  tRegistryReadScope(const tRegistryReadScope&) = delete;
  tRegistryReadScope& operator=(const tRegistryReadScope&) = delete;

  tRegistryReadScope* outer;
  bool read;     // the file has been read (result holds how it went)
  bool checked;  // text is known well-formed
  i32 result;
  uint8_t* text;  // from moduleAllocate, released with the scope
  size_t size;
};

}  // namespace nOs
}  // namespace nZORAK100

#endif
