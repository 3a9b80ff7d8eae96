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

namespace {

bool equalsIgnoringCase(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    if (x != b[i] || b[i] == '\0') return false;
  }
  return true;
}

// The last component of path when it is a reserved device name (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, CONIN$, CONOUT$, in any case, a colon or blanks after it allowed): the system opens
// the device for such a name in any folder. Answers its length, or 0. (Older systems take
// "nul.txt" for the device too; that open is refused below, by the file's type.)
size_t reservedDeviceName(const char* path, const char** name) {
  const char* last = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/' || (*p == ':' && p == path + 1)) last = p + 1;
  }
  size_t length = 0;
  while (last[length] != '\0' && last[length] != ':') ++length;
  while (length > 0 && last[length - 1] == ' ') --length;
  static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* reserved : kNames) {
    if (strlen(reserved) == length && equalsIgnoringCase(last, reserved, length)) {
      *name = reserved;
      return length;
    }
  }
  if (length == 4 && (equalsIgnoringCase(last, "COM", 3) || equalsIgnoringCase(last, "LPT", 3)) &&
      last[3] >= '1' && last[3] <= '9') {
    *name = "COM";
    return length;
  }
  return 0;
}

}  // namespace

tLogPath inspectLogPath(const char* path, tLogIdentity* identity) {
  identity->device = 0;
  identity->file = 0;
  const char* reserved = nullptr;
  if (reservedDeviceName(path, &reserved) != 0) {
    return strcmp(reserved, "NUL") == 0 ? kLogPathDiscard : kLogPathNotRegular;
  }
  // The device namespace (\\.\PIPE\x, \\.\COM1, \\?\GLOBALROOT\Device\...) names no file
  // on a disk; \\?\C:\... does, and is judged by its attributes below.
  if ((path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
      path[2] == '.' && (path[3] == '\\' || path[3] == '/')) {
    return kLogPathNotRegular;
  }
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kLogPathMissing
                                                                          : kLogPathUnreachable;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return kLogPathNotRegular;
  }
  return kLogPathFile;
}

bool openLogFile(const char* path, void** file, tLogIdentity* identity) {
  *file = nullptr;
  identity->device = 0;
  identity->file = 0;
  HANDLE handle =
      CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // A pipe or a console put there since the path was looked at is no log file either.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return false;
  }
  *file = handle;
  return true;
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
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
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
