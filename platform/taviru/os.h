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

// A log file: opened to append, never waiting (a FIFO nobody reads, a device that blocks),
// and only when the path names a regular file (or nothing yet: it is then created).
enum tLogFileOpen { kLogFileOpened, kLogFileNotRegular, kLogFileFailed };
tLogFileOpen openLogFile(const char* path, void** file);
// Appends the bytes in one write, so that lines of several processes never mix.
void writeLogFile(void* file, const char* text, size_t length);
void closeLogFile(void* file);

// The precise timebase.
uint64_t readTimebase();
uint64_t timebaseFrequency();

}  // namespace nOs
}  // namespace nTAVIRU100

#endif
