// The registry calls off Windows, answered from the configuration store: a text file in the
// .reg export format (docs/configuration-store.md).
//
// The file is named by the environment variable ZORAKU_REGISTRY (ignored in set-user-ID and
// other secure-execution processes), else /etc/zoraku/registry.reg. Opening a key reads the
// file afresh into a snapshot that the key's queries answer from; nothing outlives the key.
// A file that is missing, not a regular file, unreadable, larger than kMaxStoreBytes or
// malformed opens no key at all.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zoraku/containers.h>
#include <taviru/language.h>

#include "environment/registry_store.h"
#include "environment/unicode_text.h"
#include "frame/allocation.h"
#include "os/registry.h"

namespace nZORAK100 {
namespace nOs {

namespace {

// A configuration store is a handful of keys; 16 MiB is far beyond any real one and keeps a
// stray path (a log, an image) from being read whole.
const size_t kMaxStoreBytes = 16u * 1024u * 1024u;
const char kDefaultStorePath[] = "/etc/zoraku/registry.reg";

struct tStoreKey {
  tString text;    // the file as read when the key was opened
  tWString path;   // the key in the view asked for, relative to HKEY_LOCAL_MACHINE
};

const char* storePath() {
#if defined(__GLIBC__)
  const char* path = secure_getenv("ZORAKU_REGISTRY");
#else
  const char* path = getuid() == geteuid() && getgid() == getegid() ? getenv("ZORAKU_REGISTRY")
                                                                     : nullptr;
#endif
  return path != nullptr && *path != '\0' ? path : kDefaultStorePath;
}

i32 readStore(tString& text) {
  int fd;
  do {
    fd = open(storePath(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kRegistryFileNotFound
                                                         : kRegistryAccessDenied;
  i32 result = kRegistrySuccess;
  struct stat facts;
  if (fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    result = kRegistryAccessDenied;
  } else if (static_cast<unsigned long long>(facts.st_size) > kMaxStoreBytes) {
    result = kRegistryFileTooLarge;
  } else if (!text.resize(static_cast<size_t>(facts.st_size) + 1)) {
    result = kRegistryOutOfMemory;
  } else {
    // Read until the end, also when the file grew since fstat, but never past the bound.
    size_t used = 0;
    for (;;) {
      if (used == text.size()) {
        size_t grown = text.size() * 2;
        if (text.size() > kMaxStoreBytes) {
          result = kRegistryFileTooLarge;
          break;
        }
        if (grown > kMaxStoreBytes + 1) grown = kMaxStoreBytes + 1;
        if (!text.resize(grown)) {
          result = kRegistryOutOfMemory;
          break;
        }
      }
      ssize_t got = read(fd, text.data() + used, text.size() - used);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        result = kRegistryAccessDenied;
        break;
      }
      if (got == 0) break;
      used += static_cast<size_t>(got);
    }
    if (result == kRegistrySuccess && used > kMaxStoreBytes) result = kRegistryFileTooLarge;
    if (result == kRegistrySuccess) text.resize(used);
  }
  close(fd);
  return result;
}

bool use32BitView(u32 access) {
  if (access & kRegistryWow64View32) return true;
  if (access & kRegistryWow64View64) return false;
  return sizeof(void*) == 4;
}

void destroyKey(tStoreKey* key) {
  key->~tStoreKey();
  moduleRelease(key);
}

i32 openStoreKey(tRegistryRoot root, const tWChar* path, size_t length, u32 access,
                 tRegistryKey* key) {
  if (key == nullptr) return kRegistryInvalidParameter;
  *key = nullptr;
  if (root != kRegistryLocalMachine) return kRegistryFileNotFound;
  void* block = moduleAllocate(sizeof(tStoreKey));
  if (block == nullptr) return kRegistryOutOfMemory;
  tStoreKey* opened = ::new (nTAVIRU100::nLanguage::tPlace(), block) tStoreKey();
  i32 result = kRegistryOutOfMemory;
  if (nRegistryStore::appendViewPath(path, length, use32BitView(access), opened->path)) {
    result = readStore(opened->text);
  }
  if (result == kRegistrySuccess) {
    result = nRegistryStore::findKey(reinterpret_cast<const uint8_t*>(opened->text.c_str()),
                                     opened->text.size(), opened->path.c_str(),
                                     opened->path.size());
  }
  if (result != kRegistrySuccess) {
    destroyKey(opened);
    return result;
  }
  *key = opened;
  return kRegistrySuccess;
}

// Narrow names and paths are UTF-8; false for invalid text or no memory.
i32 widen(const char* text, tWString& out) {
  if (text == nullptr) return kRegistrySuccess;
  size_t length = 0;
  while (text[length] != '\0') ++length;
  nUnicode::tConversion conversion =
      nUnicode::appendUtf8AsUtf16(reinterpret_cast<const uint8_t*>(text), length, out);
  if (conversion == nUnicode::kOutOfMemory) return kRegistryOutOfMemory;
  return conversion == nUnicode::kConverted ? kRegistrySuccess : kRegistryFileNotFound;
}

size_t lengthOf(const tWChar* text) {
  size_t length = 0;
  if (text != nullptr) {
    while (text[length] != 0) ++length;
  }
  return length;
}

i32 query(tRegistryKey key, const tWChar* name, size_t nameLength, bool narrow, u32* type,
          uint8_t* data, u32* size) {
  if (key == nullptr) return kRegistryInvalidHandle;
  tStoreKey* opened = static_cast<tStoreKey*>(key);
  return nRegistryStore::queryValue(reinterpret_cast<const uint8_t*>(opened->text.c_str()),
                                    opened->text.size(), opened->path.c_str(),
                                    opened->path.size(), name, nameLength, narrow, type, data,
                                    size);
}

i32 openKeyA(tRegistryRoot root, const char* path, u32 options, u32 access,
             tRegistryKey* key) {
  if (key != nullptr) *key = nullptr;
  tWString widePath;
  i32 result = widen(path, widePath);
  if (result != kRegistrySuccess) return result;
  return openStoreKey(root, widePath.c_str(), widePath.size(), access, key);
}

i32 openKeyW(tRegistryRoot root, const tWChar* path, u32 options, u32 access,
             tRegistryKey* key) {
  return openStoreKey(root, path, lengthOf(path), access, key);
}

i32 queryValueA(tRegistryKey key, const char* name, u32* type, uint8_t* data, u32* size) {
  tWString wideName;
  i32 result = widen(name, wideName);
  if (result != kRegistrySuccess) return result;
  return query(key, wideName.c_str(), wideName.size(), true, type, data, size);
}

i32 queryValueW(tRegistryKey key, const tWChar* name, u32* type, uint8_t* data, u32* size) {
  return query(key, name, lengthOf(name), false, type, data, size);
}

i32 closeKey(tRegistryKey key) {
  if (key == nullptr) return kRegistryInvalidHandle;
  destroyKey(static_cast<tStoreKey*>(key));
  return kRegistrySuccess;
}

}  // namespace

tRegistryCalls& registryCalls() {
  static tRegistryCalls calls = {openKeyA, openKeyW, queryValueA, queryValueW, closeKey};
  return calls;
}

}  // namespace nOs
}  // namespace nZORAK100
