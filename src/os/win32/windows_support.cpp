// What the Windows files of the OS seam share: the long form of a path and the entry points
// looked up by name (windows_support.h).
#include "os/win32/windows_support.h"

#include <string.h>

#include "frame/allocation.h"
#include "os/fs.h"

namespace nZORAK100 {
namespace nOs {
namespace nWin32 {

// ---- tSystemPath ----------------------------------------------------------------------

namespace {

bool isSeparator(WCHAR c) { return c == L'\\' || c == L'/'; }

}  // namespace

tSystemPath::tSystemPath(const char* path, bool search)
    : heap_(nullptr), text_(nullptr), error_(kFsErrorNone) {
  int units = widenFileText(path, nullptr, 0);
  if (units <= 0) {
    error_ = GetLastError();
    return;
  }
  if (static_cast<size_t>(units) <= kLongPathFrom) {
    widenFileText(path, short_, units);
    text_ = short_;
    return;
  }
  WCHAR* wide = static_cast<WCHAR*>(moduleAllocate(static_cast<size_t>(units) * sizeof(WCHAR)));
  if (wide == nullptr) {
    error_ = kFsErrorNotEnoughMemory;
    return;
  }
  widenFileText(path, wide, units);
  makeLong(wide, search);
  moduleRelease(wide);
}

tSystemPath::tSystemPath(const WCHAR* path, bool search)
    : heap_(nullptr), text_(nullptr), error_(kFsErrorNone) {
  if (wcslen(path) < kLongPathFrom) {
    text_ = path;
    return;
  }
  makeLong(path, search);
}

tSystemPath::~tSystemPath() { moduleRelease(heap_); }

void tSystemPath::makeLong(const WCHAR* path, bool search) {
  // Already in a device form (\\?\ or \\.\): the caller chose how the system reads it.
  if (isSeparator(path[0]) && isSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.') &&
      isSeparator(path[3])) {
    copy(path, wcslen(path));
    return;
  }
  const WCHAR* pattern = nullptr;
  WCHAR* directory = nullptr;
  const WCHAR* resolved = path;
  if (search) {
    for (const WCHAR* c = path; *c != 0; ++c) {
      if (isSeparator(*c)) pattern = c + 1;
    }
    if (pattern != nullptr) {
      size_t length = static_cast<size_t>(pattern - path);
      directory = static_cast<WCHAR*>(moduleAllocate((length + 1) * sizeof(WCHAR)));
      if (directory == nullptr) {
        error_ = kFsErrorNotEnoughMemory;
        return;
      }
      memcpy(directory, path, length * sizeof(WCHAR));
      directory[length] = 0;
      resolved = directory;
    }
  }
  resolve(resolved, pattern);
  moduleRelease(directory);
}

// The full path of path behind the \\?\ prefix (\\?\UNC\ for a network path), then pattern.
void tSystemPath::resolve(const WCHAR* path, const WCHAR* pattern) {
  DWORD needed = GetFullPathNameW(path, 0, nullptr, nullptr);
  if (needed == 0) {
    error_ = GetLastError();
    return;
  }
  WCHAR* full = static_cast<WCHAR*>(moduleAllocate(needed * sizeof(WCHAR)));
  if (full == nullptr) {
    error_ = kFsErrorNotEnoughMemory;
    return;
  }
  DWORD length = GetFullPathNameW(path, needed, full, nullptr);
  if (length == 0 || length >= needed) {
    error_ = length == 0 ? GetLastError() : kFsErrorGeneral;
    moduleRelease(full);
    return;
  }
  const WCHAR* rest = full;
  const WCHAR* prefix = L"\\\\?\\";
  if (full[0] == L'\\' && full[1] == L'\\') {
    if ((full[2] == L'?' || full[2] == L'.') && full[3] == L'\\') {
      prefix = L"";  // resolved into a device path (a reserved name such as NUL)
    } else {
      prefix = L"\\\\?\\UNC";
      rest = full + 1;
    }
  }
  size_t prefixLength = wcslen(prefix);
  size_t restLength = wcslen(rest);
  size_t patternLength = pattern != nullptr ? wcslen(pattern) : 0;
  heap_ = static_cast<WCHAR*>(
      moduleAllocate((prefixLength + restLength + patternLength + 1) * sizeof(WCHAR)));
  if (heap_ == nullptr) {
    error_ = kFsErrorNotEnoughMemory;
  } else {
    memcpy(heap_, prefix, prefixLength * sizeof(WCHAR));
    memcpy(heap_ + prefixLength, rest, restLength * sizeof(WCHAR));
    if (patternLength != 0) {
      memcpy(heap_ + prefixLength + restLength, pattern, patternLength * sizeof(WCHAR));
    }
    heap_[prefixLength + restLength + patternLength] = 0;
    text_ = heap_;
  }
  moduleRelease(full);
}

void tSystemPath::copy(const WCHAR* path, size_t length) {
  heap_ = static_cast<WCHAR*>(moduleAllocate((length + 1) * sizeof(WCHAR)));
  if (heap_ == nullptr) {
    error_ = kFsErrorNotEnoughMemory;
    return;
  }
  memcpy(heap_, path, (length + 1) * sizeof(WCHAR));
  text_ = heap_;
}

// ---- Entry points ---------------------------------------------------------------------

namespace {

template <class Entry>
void lookUp(HMODULE module, const char* name, Entry& entry) {
  entry = module != nullptr
              ? reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)))
              : nullptr;
}

}  // namespace

const tSystemEntries& systemEntries() {
  static const tSystemEntries entries = [] {
    tSystemEntries found;
    HMODULE kernel = GetModuleHandleA("kernel32");
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    lookUp(kernel, "IsWow64Process", found.isWow64Process);
    lookUp(ntdll, "NtCreateFile", found.ntCreateFile);
    lookUp(ntdll, "NtQueryInformationFile", found.ntQueryInformationFile);
    lookUp(ntdll, "RtlNtStatusToDosError", found.rtlNtStatusToDosError);
    lookUp(ntdll, "RtlGetLastNtStatus", found.rtlGetLastNtStatus);
    return found;
  }();
  return entries;
}

}  // namespace nWin32
}  // namespace nOs
}  // namespace nZORAK100
