// What the Windows files of the OS seam share, and nothing else includes: <windows.h> with the
// types the seam relies on, the one conversion of narrow text through the code page of the
// narrow file calls, the long form of a path that the wide calls take, and the entry points of
// the system's libraries that are looked up by name.
//
// WARNING: only for src/os/win32; the portable code reaches the system through the seam.
#ifndef ZORAKU_SRC_OS_WIN32_WINDOWS_SUPPORT_H
#define ZORAKU_SRC_OS_WIN32_WINDOWS_SUPPORT_H

#include <windows.h>

#include <stddef.h>

#include <zoraku/types.h>

namespace nZORAK100 {
namespace nOs {
namespace nWin32 {

static_assert(sizeof(u32) == sizeof(DWORD), "u32 is a DWORD");
static_assert(sizeof(tWChar) == sizeof(WCHAR), "wide text is WCHAR");

// ---- Narrow text ---------------------------------------------------------------------

// The code page the narrow (A) file calls read their text in: ANSI, unless the process chose
// the OEM code page (SetFileApisToOEM).
inline UINT fileCodePage() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

// A terminated narrow text in UTF-16 through that code page, terminator included, written into
// out (room units; room 0 only counts): the units it takes, or 0 when it does not convert
// (GetLastError says why).
inline int widenFileText(const char* text, WCHAR* out, int room) {
  return MultiByteToWideChar(fileCodePage(), 0, text, -1, out, room);
}

// The way back, as FindNextFileA gives a name: the bytes it takes, terminator included, or 0.
inline int narrowFileText(const WCHAR* text, char* out, int room) {
  return WideCharToMultiByte(fileCodePage(), 0, text, -1, out, room, nullptr, nullptr);
}

// ---- The long form of a path ---------------------------------------------------------

// From this length on a plain path may fail where the system's limits bite (CreateDirectory
// takes at most MAX_PATH - 12 units, the other calls MAX_PATH - 1), so such a path is given
// the \\?\ form, which lifts the limit but is taken literally. It is therefore first made
// what the system would make of it (GetFullPathNameW: the current directory for a relative
// text, separators turned into '\', '.' and '..' resolved, trailing dots and spaces of a
// name dropped). Shorter texts reach the system as they stand.
const size_t kLongPathFrom = MAX_PATH - 12;

// A path in the form the wide calls take; text() is null when there was no memory or the
// system could not resolve it (error() says which: a Win32 error code).
class tSystemPath {
 public:
  // A narrow path, through the code page of the narrow file calls. A search text (a directory
  // part, then a name pattern) keeps its pattern as it stands: only the directory part is
  // resolved.
  explicit tSystemPath(const char* path, bool search = false);
  // A wide path, likewise.
  explicit tSystemPath(const WCHAR* path, bool search = false);
  ~tSystemPath();
  tSystemPath(const tSystemPath&) = delete;
  tSystemPath& operator=(const tSystemPath&) = delete;

  const WCHAR* text() const { return text_; }
  u32 error() const { return error_; }

 private:
  void makeLong(const WCHAR* path, bool search);
  void resolve(const WCHAR* path, const WCHAR* pattern);
  void copy(const WCHAR* path, size_t length);

  WCHAR short_[kLongPathFrom];
  WCHAR* heap_;
  const WCHAR* text_;
  u32 error_;
};

// ---- Entry points looked up by name ---------------------------------------------------

// The native calls' shapes (winternl.h is not in every tool chain).
struct tNtStatusBlock {
  union {
    LONG status;
    void* pointer;
  };
  ULONG_PTR information;
};
struct tNtName {
  USHORT length;
  USHORT maximumLength;
  const WCHAR* buffer;
};
struct tNtObjectAttributes {
  ULONG length;
  HANDLE root;
  tNtName* name;
  ULONG attributes;
  void* securityDescriptor;
  void* securityQualityOfService;
};

// Calls that not every system has (or that only ntdll offers), looked up once per process;
// a null entry is one the system lacks, and its caller takes the documented way instead.
struct tSystemEntries {
  // kernel32; missing before XP SP2.
  BOOL(WINAPI* isWow64Process)(HANDLE process, PBOOL wow64);
  // ntdll.
  LONG(NTAPI* ntCreateFile)
  (HANDLE*, ACCESS_MASK, tNtObjectAttributes*, tNtStatusBlock*, LARGE_INTEGER*, ULONG, ULONG, ULONG,
   ULONG, void*, ULONG);
  LONG(NTAPI* ntQueryInformationFile)(HANDLE, tNtStatusBlock*, void*, ULONG, ULONG);
  ULONG(NTAPI* rtlNtStatusToDosError)(LONG);
  LONG(NTAPI* rtlGetLastNtStatus)();
};

const tSystemEntries& systemEntries();

}  // namespace nWin32
}  // namespace nOs
}  // namespace nZORAK100

#endif
