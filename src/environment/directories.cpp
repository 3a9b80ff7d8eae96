// Installation directories and the network configuration timeout, read from the registry
// (or the configuration store) afresh on every call.
#include <zoraku/environment.h>
#include <zoraku/status.h>

#include <stdint.h>

#include "frame/allocation.h"
#include "os/registry.h"

#if defined(_WIN32)
#define ZORAKU_WIDE(text) L##text
#else
#define ZORAKU_WIDE(text) u##text
#endif

namespace nZORAK100 {

namespace {

using nOs::registryCalls;
using nOs::tRegistryKey;

// The directories are read in the view of the calling process; the timeout asks for the
// 32-bit view explicitly.
const u32 kDirectoryAccess = nOs::kRegistryKeyRead;
const u32 kTimeoutAccess = nOs::kRegistryKeyRead | nOs::kRegistryWow64View32;

struct tPlace {
  const char* key;
  const char* value;
  const tWChar* wideKey;
  const tWChar* wideValue;
};

#define ZORAKU_PLACE(key, value) \
  { key, value, ZORAKU_WIDE(key), ZORAKU_WIDE(value) }
const tPlace kOrvDirectory = ZORAKU_PLACE("SOFTWARE\\Corvane\\Common\\Installer", "ORVDIR");
const tPlace kOrvSharedDirectory =
    ZORAKU_PLACE("SOFTWARE\\Corvane\\Common\\Installer", "ORVSHAREDDIR");
const tPlace kQuellixDirectory = ZORAKU_PLACE("SOFTWARE\\Corvane\\Quellix\\CurrentVersion", "Path");
#undef ZORAKU_PLACE

const tWChar kTimeoutKey[] = ZORAKU_WIDE("Software\\Corvane\\Quellix\\CurrentVersion");
const tWChar kTimeoutValue[] = ZORAKU_WIDE("NetworkConfigTimeout");
const u32 kDefaultTimeoutMilliseconds = 3000;

// The narrow and the wide registry calls, chosen by the character type.
i32 openKey(const tPlace& place, char, tRegistryKey* key) {
  return registryCalls().openKeyA(nOs::kRegistryLocalMachine, place.key, 0, kDirectoryAccess, key);
}
i32 openKey(const tPlace& place, tWChar, tRegistryKey* key) {
  return registryCalls().openKeyW(nOs::kRegistryLocalMachine, place.wideKey, 0, kDirectoryAccess,
                                  key);
}
i32 queryValue(tRegistryKey key, const tPlace& place, char, uint8_t* data, u32* size) {
  return registryCalls().queryValueA(key, place.value, nullptr, data, size);
}
i32 queryValue(tRegistryKey key, const tPlace& place, tWChar, uint8_t* data, u32* size) {
  return registryCalls().queryValueW(key, place.wideValue, nullptr, data, size);
}

// The directory reader: size bytes of buffer (or none), the status by pointer; answers the
// byte count the query left (the data's size, or the size needed when the buffer was short).
template <class C>
u32 readDirectory(const tPlace& place, u32 size, uint8_t* buffer, tStatus* status) {
  if (*status < 0) return 0;
  tRegistryKey key = nullptr;
  if (openKey(place, C(), &key) != nOs::kRegistrySuccess) {
    setStatusError(*status, kStatusNotFound);
    return 0;
  }
  u32 count = size;
  if (queryValue(key, place, C(), buffer, &count) != nOs::kRegistrySuccess) {
    setStatusError(*status, kStatusNotFound);
  }
  registryCalls().closeKey(key);
  return count;
}

u32 copyDirectory(const tPlace& place, u32 bufferSize, char* buffer, tStatus status) {
  return readDirectory<char>(place, bufferSize, reinterpret_cast<uint8_t*>(buffer), &status);
}

// The string form: a size query, a temporary buffer of n + 1 characters, the read, and the
// text appended up to its first zero character, never beyond the bytes actually read.
template <class C, size_t kMax>
void appendDirectory(const tPlace& place, tBasicString<C, kMax>& directory, tStatus& status) {
  if (status < 0) return;
  // Both opens answer from one read of the configuration store.
  nOs::tRegistryReadScope scope;
  u32 size = readDirectory<C>(place, 0, nullptr, &status);
  if (status < 0) return;
  // n + 1 characters must be addressable; a size this large cannot be allocated anyway.
  if (size == UINT32_MAX || static_cast<size_t>(size) + 1 > SIZE_MAX / sizeof(C)) {
    setStatusError(status, kStatusOutOfMemory);
    return;
  }
  u32 capacity = size + 1;
  C* buffer = static_cast<C*>(moduleAllocate(static_cast<size_t>(capacity) * sizeof(C)));
  if (buffer == nullptr) {
    setStatusError(status, kStatusOutOfMemory);
    return;
  }
  u32 read = readDirectory<C>(place, capacity, reinterpret_cast<uint8_t*>(buffer), &status);
  if (status >= 0) {
    size_t available = (read < capacity ? read : capacity) / sizeof(C);
    size_t length = 0;
    while (length < available && buffer[length] != C(0)) ++length;
    if (!directory.append(buffer, length)) setStatusError(status, kStatusOutOfMemory);
  }
  moduleRelease(buffer);
}

}  // namespace

u32 copyOrvDirName(u32 bufferSize, char* buffer, tStatus status) {
  return copyDirectory(kOrvDirectory, bufferSize, buffer, status);
}

u32 copyOrvSharedDirName(u32 bufferSize, char* buffer, tStatus status) {
  return copyDirectory(kOrvSharedDirectory, bufferSize, buffer, status);
}

u32 copyQuellixDirName(u32 bufferSize, char* buffer, tStatus status) {
  return copyDirectory(kQuellixDirectory, bufferSize, buffer, status);
}

void getOrvDirectoryName(tString& directory, tStatus& status) {
  appendDirectory(kOrvDirectory, directory, status);
}

void getOrvDirectoryName(tWString& directory, tStatus& status) {
  appendDirectory(kOrvDirectory, directory, status);
}

void getOrvSharedDirectoryName(tString& directory, tStatus& status) {
  appendDirectory(kOrvSharedDirectory, directory, status);
}

void getOrvSharedDirectoryName(tWString& directory, tStatus& status) {
  appendDirectory(kOrvSharedDirectory, directory, status);
}

void getOrvShared32DirectoryName(tWString& directory, tStatus& status) {
  appendDirectory(kOrvSharedDirectory, directory, status);
}

void getQuellixDirectoryName(tString& directory, tStatus& status) {
  appendDirectory(kQuellixDirectory, directory, status);
}

void getQuellixDirectoryName(tWString& directory, tStatus& status) {
  appendDirectory(kQuellixDirectory, directory, status);
}

void getQuellix32DirectoryName(tWString& directory, tStatus& status) {
  appendDirectory(kQuellixDirectory, directory, status);
}

// The narrow getQuellix32DirectoryName is the narrow getQuellixDirectoryName itself: one
// function under two names. The alias names the target by its mangled name, which differs
// by the C++ ABI and the pointer width (x86-64's references are marked "E" in the Microsoft
// one), and in the GNU one by the types of size_t (the string's template argument) and of the
// status.
#if defined(_MSC_VER) && defined(_M_X64)
void getQuellix32DirectoryName(tString& directory, tStatus& status) __attribute__((
    alias("?getQuellixDirectoryName@nZORAK100@@YAXAEAV?$tBasicString@D$0PPPPPPPO@@1@AEAJ@Z")));
#elif defined(_MSC_VER)
void getQuellix32DirectoryName(tString& directory, tStatus& status) __attribute__((
    alias("?getQuellixDirectoryName@nZORAK100@@YAXAAV?$tBasicString@D$0PPPPPPPO@@1@AAJ@Z")));
#else
#if defined(_WIN32)
#define ZORAKU_STATUS_MANGLING "l"
#else
#define ZORAKU_STATUS_MANGLING "i"
#endif
#if SIZE_MAX == 0xFFFFFFFFu
#define ZORAKU_SIZE_MANGLING "j"  // unsigned int
#elif defined(_WIN32)
#define ZORAKU_SIZE_MANGLING "y"  // unsigned long long: long stays 32 bits on 64-bit Windows
#else
#define ZORAKU_SIZE_MANGLING "m"  // unsigned long
#endif
static_assert(sizeof(tStatus) == 4 && sizeof(i32) == 4, "the alias assumes a 32-bit status");
void getQuellix32DirectoryName(tString& directory, tStatus& status) __attribute__((
    alias("_ZN9nZORAK10023getQuellixDirectoryNameERNS_12tBasicStringIcL" ZORAKU_SIZE_MANGLING
          "4294967294EEER" ZORAKU_STATUS_MANGLING)));
#endif

u32 getNetworkConfigTimeoutMilliseconds(u32 defaultMilliseconds) {
  tRegistryKey key = nullptr;
  if (registryCalls().openKeyW(nOs::kRegistryLocalMachine, kTimeoutKey, 0, kTimeoutAccess, &key) !=
      nOs::kRegistrySuccess) {
    return defaultMilliseconds;
  }
  uint8_t data[4] = {0, 0, 0, 0};
  u32 size = sizeof data;
  u32 type = nOs::kRegistryTypeNone;
  i32 result = registryCalls().queryValueW(key, kTimeoutValue, &type, data, &size);
  u32 milliseconds = defaultMilliseconds;
  if (result == nOs::kRegistrySuccess && type == nOs::kRegistryTypeDword) {
    milliseconds = static_cast<u32>(data[0]) | static_cast<u32>(data[1]) << 8 |
                   static_cast<u32>(data[2]) << 16 | static_cast<u32>(data[3]) << 24;
  }
  registryCalls().closeKey(key);
  return milliseconds;
}

tStoreCondition diagnoseConfigurationStore(u32* line, u32* column) {
  size_t faultLine = 0, faultColumn = 0;
  i32 result = nOs::diagnoseStore(&faultLine, &faultColumn);
  if (line != nullptr) *line = static_cast<u32>(faultLine > UINT32_MAX ? UINT32_MAX : faultLine);
  if (column != nullptr) {
    *column = static_cast<u32>(faultColumn > UINT32_MAX ? UINT32_MAX : faultColumn);
  }
  switch (result) {
    case nOs::kRegistrySuccess:
      return kStoreReadable;
    case nOs::kRegistryFileNotFound:
      return kStoreMissing;
    case nOs::kRegistryFileTooLarge:
      return kStoreTooLarge;
    case nOs::kRegistryBadDatabase:
      return kStoreMalformed;
    case nOs::kRegistryOutOfMemory:
      return kStoreOutOfMemory;
    case nOs::kRegistryInvalidParameter:
      return kStoreNotUsed;
    default:
      return kStoreUnreadable;
  }
}

u32 getNetworkConfigTimeoutMilliseconds() {
  return getNetworkConfigTimeoutMilliseconds(kDefaultTimeoutMilliseconds);
}

}  // namespace nZORAK100
