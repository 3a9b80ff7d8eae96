// The component loader: a URL names a component, which is a shared library with two entry
// points (<taviru/component.h>). The name is checked before it becomes part of a file path,
// so a URL can never reach outside the component folders.
#include <taviru/component.h>
#include <taviru/loader.h>
#include <taviru/status.h>

#include <stdlib.h>
#include <string.h>

#include "os.h"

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
  if (nOs::ownDirectory(own, sizeof own)) {
    iLib* lib = tryFolder(own, strlen(own), name, &found, status);
    // Tests found rather than lib: a library that opened but lacks an entry point gives null, and
    // must end the search with its own error instead of giving way to a copy in a later folder.
    if (found) return lib;
  }
  // Folders are tried in the listed order. An empty entry, as between two adjacent separators, has
  // length 0 and tryFolder passes over it.
  const char* searchPath = getenv("TAVIRU_COMPONENT_PATH");
  while (searchPath != nullptr && *searchPath != '\0') {
    const char* end = strchr(searchPath, nOs::kPathListSeparator);
    size_t length = end != nullptr ? static_cast<size_t>(end - searchPath) : strlen(searchPath);
    iLib* lib = tryFolder(searchPath, length, name, &found, status);
    if (found) return lib;
    searchPath = end != nullptr ? end + 1 : nullptr;
  }
  tavStatusSetError(status, kTavStatusComponentNotFound);
  return nullptr;
}

// Takes a pointer from libLoad, or null, which delete ignores. The cast makes delete run
// tComponent's own destructor and operator delete.
void libUnload(iLib* lib, tStatus*) { delete static_cast<tComponent*>(lib); }

}  // namespace nTAVIRU100
