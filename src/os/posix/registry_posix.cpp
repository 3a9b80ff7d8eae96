// The registry calls off Windows, answered from the configuration store: a text file in the
// .reg export format (docs/configuration-store.md).
//
// The file is named by the environment variable ZORAKU_REGISTRY (ignored in set-user-ID and
// other secure-execution processes), else /etc/zoraku/registry.reg. Opening a key reads the
// file afresh into a snapshot that the key's queries answer from; nothing outlives the key,
// or the tRegistryReadScope of the public call, whose keys share one read.
// A file that is missing, not a regular file, unreadable, larger than kMaxStoreBytes or
// malformed opens no key at all.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taviru/language.h>
#include <zoraku/containers.h>

#include "frame/allocation.h"
#include "os/registry.h"
#include "store/registry_store.h"
#include "store/unicode_text.h"

namespace nZORAK100 {
namespace nOs {

namespace {

// The store answers in the registry's numbers; its answers pass through unchanged.
static_assert(nRegistryStore::kStoreSuccess == kRegistrySuccess, "store answers");
static_assert(nRegistryStore::kStoreNotFound == kRegistryFileNotFound, "store answers");
static_assert(nRegistryStore::kStoreOutOfMemory == kRegistryOutOfMemory, "store answers");
static_assert(nRegistryStore::kStoreInvalidParameter == kRegistryInvalidParameter, "store answers");
static_assert(nRegistryStore::kStoreMoreData == kRegistryMoreData, "store answers");
static_assert(nRegistryStore::kStoreMalformed == kRegistryBadDatabase, "store answers");

// A configuration store is a handful of keys; 16 MiB is far beyond any real one and keeps a
// stray path (a log, an image) from being read whole.
const size_t kMaxStoreBytes = 16u * 1024u * 1024u;
const char kDefaultStorePath[] = "/etc/zoraku/registry.reg";

struct tStoreKey {
  uint8_t* ownText;     // the file as read when the key was opened, outside a scope
  const uint8_t* text;  // the text the key answers from: ownText or its scope's
  size_t size;
  nRegistryStore::tKeyPlace place;  // where the key's lines lie in the text (findKey)
  tWString path;                    // the key in the view asked for, relative to HKEY_LOCAL_MACHINE
};

// The innermost read scope of this thread.
thread_local tRegistryReadScope* gScope = nullptr;

const char* storePath() {
#if defined(__GLIBC__)
  const char* path = secure_getenv("ZORAKU_REGISTRY");
#else
  const char* path =
      getuid() == geteuid() && getgid() == getegid() ? getenv("ZORAKU_REGISTRY") : nullptr;
#endif
  return path != nullptr && *path != '\0' ? path : kDefaultStorePath;
}

// The whole file in a block from moduleAllocate (*text; null when empty or on failure).
i32 readStore(uint8_t** text, size_t* size) {
  *text = nullptr;
  *size = 0;
  int fd;
  do {
    fd = open(storePath(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? kRegistryFileNotFound : kRegistryAccessDenied;
  i32 result = kRegistrySuccess;
  struct stat facts;
  uint8_t* block = nullptr;
  size_t capacity = 0;
  size_t used = 0;
  if (fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    result = kRegistryAccessDenied;
  } else if (static_cast<unsigned long long>(facts.st_size) > kMaxStoreBytes) {
    result = kRegistryFileTooLarge;
  } else {
    // One byte more than the file holds, so that the end shows as a short read; read until
    // the end, also when the file grew since fstat, but never past the bound.
    capacity = static_cast<size_t>(facts.st_size) + 1;
    block = static_cast<uint8_t*>(moduleAllocate(capacity));
    if (block == nullptr) result = kRegistryOutOfMemory;
    while (result == kRegistrySuccess) {
      if (used == capacity) {
        if (capacity > kMaxStoreBytes) {
          result = kRegistryFileTooLarge;
          break;
        }
        size_t grown = capacity * 2 > kMaxStoreBytes + 1 ? kMaxStoreBytes + 1 : capacity * 2;
        uint8_t* larger = static_cast<uint8_t*>(moduleAllocate(grown));
        if (larger == nullptr) {
          result = kRegistryOutOfMemory;
          break;
        }
        memcpy(larger, block, used);
        moduleRelease(block);
        block = larger;
        capacity = grown;
      }
      size_t room = capacity - used;
      ssize_t got = read(fd, block + used, room);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        result = kRegistryAccessDenied;
        break;
      }
      used += static_cast<size_t>(got);
      // A regular file reads short only at its end; a full buffer may mean it grew.
      if (static_cast<size_t>(got) < room) break;
    }
    if (result == kRegistrySuccess && used > kMaxStoreBytes) result = kRegistryFileTooLarge;
  }
  close(fd);
  if (result != kRegistrySuccess) {
    if (block != nullptr) moduleRelease(block);
    return result;
  }
  *text = block;
  *size = used;
  return kRegistrySuccess;
}

bool use32BitView(u32 access) {
  if (access & kRegistryWow64View32) return true;
  if (access & kRegistryWow64View64) return false;
  return sizeof(void*) == 4;
}

void destroyKey(tStoreKey* key) {
  if (key->ownText != nullptr) moduleRelease(key->ownText);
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
  opened->ownText = nullptr;
  opened->text = nullptr;
  opened->size = 0;
  opened->place = nRegistryStore::tKeyPlace{0, 0};
  i32 result = kRegistryOutOfMemory;
  bool checked = false;
  tRegistryReadScope* scope = gScope;
  if (opened->path.reserve(length + 12) &&
      nRegistryStore::appendViewPath(path, length, use32BitView(access), opened->path)) {
    if (scope == nullptr) {
      result = readStore(&opened->ownText, &opened->size);
      opened->text = opened->ownText;
    } else {
      if (!scope->read) {
        scope->result = readStore(&scope->text, &scope->size);
        // A failure for want of memory may pass; the next open tries again.
        scope->read = scope->result != kRegistryOutOfMemory;
      }
      result = scope->result;
      opened->text = scope->text;
      opened->size = scope->size;
      checked = scope->checked;
    }
  }
  if (result == kRegistrySuccess) {
    static const uint8_t kEmpty[1] = {0};
    result =
        nRegistryStore::findKey(opened->text != nullptr ? opened->text : kEmpty, opened->size,
                                opened->path.c_str(), opened->path.size(), checked, &opened->place);
    if (scope != nullptr && (result == kRegistrySuccess || result == kRegistryFileNotFound)) {
      scope->checked = true;
    }
  }
  if (result != kRegistrySuccess) {
    destroyKey(opened);
    return result;
  }
  *key = opened;
  return kRegistrySuccess;
}

// Narrow names and paths are UTF-8, widened for the store; short ASCII ones (the usual) on the
// stack. set answers kRegistryFileNotFound for invalid text, kRegistryOutOfMemory.
class tWideText {
 public:
  tWideText() : units_(kEmpty), length_(0) {}
  i32 set(const char* text) {
    if (text == nullptr) return kRegistrySuccess;
    size_t length = 0;
    bool ascii = true;
    while (text[length] != '\0') {
      ascii = ascii && static_cast<unsigned char>(text[length]) < 0x80;
      ++length;
    }
    if (ascii && length <= kRoom) {
      for (size_t i = 0; i < length; ++i) small_[i] = static_cast<tWChar>(text[i]);
      small_[length] = 0;
      units_ = small_;
      length_ = length;
      return kRegistrySuccess;
    }
    nUnicode::tConversion conversion =
        nUnicode::appendUtf8AsUtf16(reinterpret_cast<const uint8_t*>(text), length, heap_);
    if (conversion == nUnicode::kOutOfMemory) return kRegistryOutOfMemory;
    if (conversion != nUnicode::kConverted) return kRegistryFileNotFound;
    units_ = heap_.c_str();
    length_ = heap_.size();
    return kRegistrySuccess;
  }
  const tWChar* units() const { return units_; }
  size_t length() const { return length_; }

 private:
  static const size_t kRoom = 128;
  static constexpr tWChar kEmpty[1] = {0};
  tWChar small_[kRoom + 1];
  tWString heap_;
  const tWChar* units_;
  size_t length_;
};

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
  // The key was opened over a well-formed text.
  static const uint8_t kEmpty[1] = {0};
  return nRegistryStore::queryValue(opened->text != nullptr ? opened->text : kEmpty, opened->size,
                                    opened->path.c_str(), opened->path.size(), name, nameLength,
                                    narrow, type, data, size, true, &opened->place);
}

i32 openKeyA(tRegistryRoot root, const char* path, u32 options, u32 access, tRegistryKey* key) {
  if (key != nullptr) *key = nullptr;
  tWideText widePath;
  i32 result = widePath.set(path);
  if (result != kRegistrySuccess) return result;
  return openStoreKey(root, widePath.units(), widePath.length(), access, key);
}

i32 openKeyW(tRegistryRoot root, const tWChar* path, u32 options, u32 access, tRegistryKey* key) {
  return openStoreKey(root, path, lengthOf(path), access, key);
}

i32 queryValueA(tRegistryKey key, const char* name, u32* type, uint8_t* data, u32* size) {
  tWideText wideName;
  i32 result = wideName.set(name);
  if (result != kRegistrySuccess) return result;
  return query(key, wideName.units(), wideName.length(), true, type, data, size);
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

i32 diagnoseStore(size_t* line, size_t* column) {
  *line = *column = 0;
  uint8_t* text;
  size_t size;
  i32 result = readStore(&text, &size);
  if (result != kRegistrySuccess) return result;
  static const uint8_t kEmpty[1] = {0};
  if (!nRegistryStore::diagnose(text != nullptr ? text : kEmpty, size, line, column)) {
    result = kRegistryBadDatabase;
  }
  if (text != nullptr) moduleRelease(text);
  return result;
}

tRegistryReadScope::tRegistryReadScope()
    : outer(gScope), read(false), checked(false), result(kRegistrySuccess), text(nullptr), size(0) {
  gScope = this;
}
tRegistryReadScope::~tRegistryReadScope() {
  if (text != nullptr) moduleRelease(text);
  gScope = outer;
}

tRegistryCalls& registryCalls() {
  static tRegistryCalls calls = {ZORAKU_REGISTRY_CALLS(ZORAKU_SEAM_DEFAULT)};
  return calls;
}

}  // namespace nOs
}  // namespace nZORAK100
