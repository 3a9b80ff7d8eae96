// POSIX half of the platform layer's OS needs. Only code valid on every POSIX system here.
#include "os.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <taviru/loader.h>

namespace nTAVIRU100 {
namespace nOs {

const char* const kLibraryPrefix = "lib";
const char* const kLibrarySuffix = ".so";
const char kPathListSeparator = ':';
const char kDirectorySeparator = '/';

void* openLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void* findSymbol(void* library, const char* name) { return dlsym(library, name); }

void closeLibrary(void* library) { dlclose(library); }

bool ownDirectory(char* buffer, size_t size) {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&libLoad), &info) == 0 || info.dli_fname == nullptr) {
    return false;
  }
  const char* slash = strrchr(info.dli_fname, '/');
  if (slash == nullptr) return false;
  size_t length = static_cast<size_t>(slash - info.dli_fname) + 1;
  if (length >= size) return false;
  memcpy(buffer, info.dli_fname, length);
  buffer[length] = '\0';
  return true;
}

namespace {
bool isNullDevice(const struct stat& facts) {
  struct stat null;
  return S_ISCHR(facts.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         facts.st_rdev == null.st_rdev;
}
}  // namespace

tLogPath inspectLogPath(const char* path, tLogIdentity* identity) {
  identity->device = 0;
  identity->file = 0;
  struct stat facts;
  if (stat(path, &facts) != 0) return errno == ENOENT ? kLogPathMissing : kLogPathUnreachable;
  if (isNullDevice(facts)) return kLogPathDiscard;
  if (!S_ISREG(facts.st_mode)) return kLogPathNotRegular;
  identity->device = static_cast<uint64_t>(facts.st_dev);
  identity->file = static_cast<uint64_t>(facts.st_ino);
  return kLogPathFile;
}

bool openLogFile(const char* path, void** file, tLogIdentity* identity) {
  *file = nullptr;
  int fd;
  do {
    // The path was seen as a regular file or as nothing; O_NONBLOCK and O_NOCTTY keep a FIFO
    // or a terminal put there since from holding the open up or taking the process over.
    fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat facts;
  if (fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    close(fd);
    return false;
  }
  identity->device = static_cast<uint64_t>(facts.st_dev);
  identity->file = static_cast<uint64_t>(facts.st_ino);
  *file = reinterpret_cast<void*>(static_cast<intptr_t>(fd) + 1);
  return true;
}

void writeLogFile(void* file, const char* text, size_t length) {
  int fd = static_cast<int>(reinterpret_cast<intptr_t>(file) - 1);
  while (length > 0) {
    ssize_t written = write(fd, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

void closeLogFile(void* file) { close(static_cast<int>(reinterpret_cast<intptr_t>(file) - 1)); }

// CLOCK_MONOTONIC_RAW is not slewed by NTP, so its rate is exactly one count per nanosecond.
uint64_t readTimebase() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC_RAW, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t timebaseFrequency() { return 1000000000u; }

}  // namespace nOs
}  // namespace nTAVIRU100
