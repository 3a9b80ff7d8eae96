// Windows half of the platform layer's OS needs. Only code valid on every Windows here.
#include "os.h"

#include <string.h>
#include <windows.h>

#include <taviru/loader.h>

namespace nTAVIRU100 {
namespace nOs {

const char* const kLibraryPrefix = "";
const char* const kLibrarySuffix = ".dll";
const char kPathListSeparator = ';';
const char kDirectorySeparator = '\\';

void* openLibrary(const char* path) {
  // The altered search path resolves the component's own dependencies beside it.
  return reinterpret_cast<void*>(LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

void* findSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

tLogFileOpen openLogFile(const char* path, void** file) {
  *file = nullptr;
  // A pipe, a console or a device is not a log file: CreateFile of those never waits, and
  // GetFileType tells them apart from a file on disk.
  HANDLE handle = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                                          FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_PIPE_BUSY) return kLogFileNotRegular;
    // A directory refuses the open (access denied); it is named, not missing.
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
               ? kLogFileNotRegular
               : kLogFileFailed;
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return kLogFileNotRegular;
  }
  *file = handle;
  return kLogFileOpened;
}

void writeLogFile(void* file, const char* text, size_t length) {
  while (length > 0) {
    DWORD written = 0;
    DWORD chunk = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
    if (!WriteFile(static_cast<HANDLE>(file), text, chunk, &written, nullptr) || written == 0) {
      return;
    }
    text += written;
    length -= written;
  }
}

void closeLogFile(void* file) { CloseHandle(static_cast<HANDLE>(file)); }

bool ownDirectory(char* buffer, size_t size) {
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&libLoad), &self)) {
    return false;
  }
  DWORD length = GetModuleFileNameA(self, buffer, static_cast<DWORD>(size));
  if (length == 0 || length >= size) return false;
  char* cut = nullptr;
  for (char* p = buffer; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') cut = p;
  }
  if (cut == nullptr) return false;
  cut[1] = '\0';
  return true;
}

uint64_t readTimebase() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart);
}

uint64_t timebaseFrequency() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<uint64_t>(frequency.QuadPart);
}

}  // namespace nOs
}  // namespace nTAVIRU100
