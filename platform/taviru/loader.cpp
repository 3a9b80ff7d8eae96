// The component loader: a URL names a component, which is a shared library with two entry
// points (<taviru/component.h>). The name is checked before it becomes part of a file path,
// so a URL can never reach outside the component folders.
#include <taviru/component.h>
#include <taviru/loader.h>
#include <taviru/status.h>

#include <taviru/log.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "os.h"
#include "support/mutex.h"

namespace nTAVIRU100 {
namespace {

const char kScheme[] = "tavktp://";
const size_t kMaxNameLength = 64;
const size_t kMaxPath = 4096;

// Owns the library handle: deleting the component closes the library, so its objects must be
// destroyed first, since destroy_ is code inside it.
class tComponent final : public iLib {
 public:
  tComponent(void* library, tComponentCreateFunction create, tComponentDestroyFunction destroy)
      : library_(library), create_(create), destroy_(destroy) {}
  ~tComponent() { nOs::closeLibrary(library_); }
  // Plain malloc, null on exhaustion (the new-expression then skips the constructor): the
  // platform layer links no C++ runtime allocator.
  static void* operator new(size_t size) noexcept { return malloc(size); }
  static void operator delete(void* block) noexcept { free(block); }

  void* createObject(const char* className, u32 arg0, u32 arg1, tStatus* status) override {
    if (status != nullptr && *status < 0) return nullptr;
    return create_(className, arg0, arg1, status);
  }

  // Ignores the status, so cleanup still happens after a failure. The caller's pointer becomes
  // null, which makes a second call do nothing.
  void destroyObject(void** object, tStatus*) override {
    if (object == nullptr || *object == nullptr) return;
    destroy_(*object);
    *object = nullptr;
  }

 private:
  void* library_;
  tComponentCreateFunction create_;
  tComponentDestroyFunction destroy_;
};

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

// Folds only a, and only ASCII letters, so b must be given in lower case.
bool equalsIgnoringCase(const char* a, size_t length, const char* b) {
  if (strlen(b) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// The component name of a URL, or null when the URL is not one the loader takes.
const char* componentName(const char* url) {
  if (url == nullptr || strncmp(url, kScheme, sizeof kScheme - 1) != 0) return nullptr;
  const char* host = url + sizeof kScheme - 1;
  const char* slash = strchr(host, '/');
  if (slash == nullptr) return nullptr;
  size_t hostLength = static_cast<size_t>(slash - host);
  if (hostLength != 0 && !equalsIgnoringCase(host, hostLength, "localhost")) return nullptr;
  const char* name = slash + 1;
  size_t length = strlen(name);
  // Refusing a leading dot also rules out "." and ".."; a further slash fails isNameCharacter
  // below, so the name stays a single path element.
  if (length == 0 || length > kMaxNameLength || name[0] == '.') return nullptr;
  for (size_t i = 0; i < length; ++i) {
    if (!isNameCharacter(name[i])) return nullptr;
  }
  return name;
}

// Tries folder + prefix + name + suffix. Sets *found when the file was opened.
iLib* tryFolder(const char* folder, size_t folderLength, const char* name, bool* found,
                tStatus* status) {
  char path[kMaxPath];
  // The two added bytes are for a separator, which the folder may already end with, and the
  // terminator. Checking the sum first keeps the memcpy and strcat calls within path.
  size_t need = folderLength + 1 + strlen(nOs::kLibraryPrefix) + strlen(name) +
                strlen(nOs::kLibrarySuffix) + 1;
  // An empty or overlong folder leaves *found and the status untouched, so libLoad moves on to the
  // next one.
  if (folderLength == 0 || need > sizeof path) return nullptr;
  memcpy(path, folder, folderLength);
  size_t at = folderLength;
  if (path[at - 1] != '/' && path[at - 1] != nOs::kDirectorySeparator) {
    path[at++] = nOs::kDirectorySeparator;
  }
  path[at] = '\0';
  strcat(path, nOs::kLibraryPrefix);
  strcat(path, name);
  strcat(path, nOs::kLibrarySuffix);

  void* library = nOs::openLibrary(path);
  if (library == nullptr) return nullptr;
  *found = true;
  auto create = reinterpret_cast<tComponentCreateFunction>(
      nOs::findSymbol(library, TAVIRU_COMPONENT_CREATE_SYMBOL));
  auto destroy = reinterpret_cast<tComponentDestroyFunction>(
      nOs::findSymbol(library, TAVIRU_COMPONENT_DESTROY_SYMBOL));
  tComponent* component = nullptr;
  if (create != nullptr && destroy != nullptr) {
    component = new tComponent(library, create, destroy);
    // No tComponent exists here whose destructor would close the library, so it is closed by hand.
    if (component == nullptr) {
      nOs::closeLibrary(library);
      tavStatusSetError(status, kTavStatusOutOfMemory);
      return nullptr;
    }
    return component;
  }
  nOs::closeLibrary(library);
  tavStatusSetError(status, kTavStatusComponentInvalid);
  return nullptr;
}

nSync::tMutex gReportedLock;
char* gReported[8] = {};

// True the first time a name is reported in this process (each name once, however many
// callers ask for it: the library's two counters both load the calibration component).
bool firstReport(const char* name) {
  nSync::tLockGuard hold(gReportedLock);
  for (char*& slot : gReported) {
    if (slot != nullptr && strcmp(slot, name) == 0) return false;
    if (slot == nullptr) {
      size_t size = strlen(name) + 1;
      slot = static_cast<char*>(malloc(size));
      if (slot != nullptr) memcpy(slot, name, size);
      return true;
    }
  }
  return true;
}

// A component that is not installed is the commonest fault of a new installation, and the
// caller sees only a status: one line of the log says where the loader looked and what to do.
void reportNotFound(const char* name, const char* own, const char* searchPath) {
  if (!firstReport(name)) return;
  const char* format =
      "taviru: component '%s' not found: no %s%s%s in %s%s and %s%s%s; install it beside %s%s%s, "
      "or set TAVIRU_COMPONENT_PATH to the folder that holds it";
  const bool searched = searchPath != nullptr && *searchPath != '\0';
  const char* ownText = own != nullptr ? own : "(the platform layer's own folder, unknown)";
  const char* ownNote = own != nullptr ? " (the platform layer's folder)" : "";
  const char* pathLead =
      searched ? "none in TAVIRU_COMPONENT_PATH (" : "TAVIRU_COMPONENT_PATH is not set";
  const char* pathText = searched ? searchPath : "";
  const char* pathClose = searched ? ")" : "";
  int length = snprintf(nullptr, 0, format, name, nOs::kLibraryPrefix, name, nOs::kLibrarySuffix,
                        ownText, ownNote, pathLead, pathText, pathClose, nOs::kLibraryPrefix,
                        "taviru", nOs::kLibrarySuffix);
  if (length < 0) return;
  char* line = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  if (line == nullptr) return;
  snprintf(line, static_cast<size_t>(length) + 1, format, name, nOs::kLibraryPrefix, name,
           nOs::kLibrarySuffix, ownText, ownNote, pathLead, pathText, pathClose,
           nOs::kLibraryPrefix, "taviru", nOs::kLibrarySuffix);
  tavWriteLine("TAVIRU_LOG_FILE", line);
  free(line);
}

}  // namespace

iLib* libLoad(const iLib::tParamLoad& record, tStatus* status) {
  if (status != nullptr && *status < 0) return nullptr;
  const char* name = componentName(record.url);
  if (name == nullptr) {
    tavStatusSetError(status, kTavStatusInvalidUrl);
    return nullptr;
  }

  bool found = false;
  char own[kMaxPath];
  const bool ownKnown = nOs::ownDirectory(own, sizeof own);
  if (ownKnown) {
    iLib* lib = tryFolder(own, strlen(own), name, &found, status);
    if (found) return lib;
  }
  const char* const searchPath = getenv("TAVIRU_COMPONENT_PATH");
  for (const char* folder = searchPath; folder != nullptr && *folder != '\0';) {
    const char* end = strchr(folder, nOs::kPathListSeparator);
    size_t length = end != nullptr ? static_cast<size_t>(end - folder) : strlen(folder);
    iLib* lib = tryFolder(folder, length, name, &found, status);
    if (found) return lib;
    folder = end != nullptr ? end + 1 : nullptr;
  }
  tavStatusSetError(status, kTavStatusComponentNotFound);
  reportNotFound(name, ownKnown ? own : nullptr, searchPath);
  return nullptr;
}

// Takes a pointer from libLoad, or null, which delete ignores. The cast makes delete run
// tComponent's own destructor and operator delete.
void libUnload(iLib* lib, tStatus*) { delete static_cast<tComponent*>(lib); }

}  // namespace nTAVIRU100
