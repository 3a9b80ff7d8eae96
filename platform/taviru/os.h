// What the platform layer needs of the operating system. Implemented once per OS in
// posix/os_posix.cpp and win32/os_win32.cpp; everything else in this folder is portable.
#ifndef TAVIRU_SRC_OS_H
#define TAVIRU_SRC_OS_H

#include <stddef.h>
#include <stdint.h>

namespace nTAVIRU100 {
namespace nOs {

// Dynamic libraries: a handle or null.
void* openLibrary(const char* path);
void* findSymbol(void* library, const char* name);
void closeLibrary(void* library);

// The folder holding the platform layer's own library, with a closing separator.
// False when it cannot be told.
bool ownDirectory(char* buffer, size_t size);

// How a component NAME becomes a file name, and how the search path is separated.
extern const char* const kLibraryPrefix;
extern const char* const kLibrarySuffix;
extern const char kPathListSeparator;
extern const char kDirectorySeparator;

// A log file. What a path names is found without opening it, so that nothing but a regular
// file is ever opened: opening a device can have effects of its own (/dev/ptmx makes a new
// pseudo-terminal, a tape device rewinds), and a FIFO or a device may block.
enum tLogPath {
  kLogPathFile,        // a regular file (a link to one included)
  kLogPathMissing,     // nothing there yet: opening creates the file
  kLogPathDiscard,     // the null device (/dev/null, NUL): lines are dropped, nothing opened
  kLogPathNotRegular,  // a directory, a FIFO, a socket, any other device
  kLogPathUnreachable  // the system cannot look there (no permission, a name too long, ...)
};
// Which file an open log file or a path is, to tell whether the path still names the file
// that is open. Windows: zero, and a path that still exists counts as the same file.
struct tLogIdentity {
  uint64_t device;
  uint64_t file;
};
tLogPath inspectLogPath(const char* path, tLogIdentity* identity);
// Opens path to append, without waiting and only if it turns out to be a regular file (or is
// created as one); false otherwise. Nothing is opened for a path inspectLogPath refuses.
bool openLogFile(const char* path, void** file, tLogIdentity* identity);
// Appends the bytes in one write, so that lines of several processes never mix.
void writeLogFile(void* file, const char* text, size_t length);
void closeLogFile(void* file);

// The precise timebase.
uint64_t readTimebase();
uint64_t timebaseFrequency();

}  // namespace nOs
}  // namespace nTAVIRU100

#endif
