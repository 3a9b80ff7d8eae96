// The file-system seam over Win32 calls.
//
// WARNING: only Win32 code goes here; the portable algorithms live in src/filesystem/.
//
// The listing, the path queries and directory creation are the plain calls (FindFirstFile,
// GetFileAttributes, CreateDirectory), in their wide forms; a path too long for the plain
// calls is handed over in the \\?\ form of its full path (tSystemPath). Every removal, single
// or in the walk, goes through a handle opened on the entry itself and checked (refusalFor),
// and is confirmed afterwards (confirmGone): Wine deletes when the last handle closes and drops
// a refusal there. The tree walk is held together by handles:
//   - every directory of the walk is held open, without delete sharing, from the moment it is
//     checked until it is removed, so no other Windows program can rename or replace it
//     meanwhile; its entries are read from that handle (FileIdBothDirectoryInfo), never
//     through its path;
//   - an entry is opened with FILE_FLAG_OPEN_REPARSE_POINT and must, on its handle, still be
//     what the listing saw: a reparse point that stands for another name (symbolic link,
//     junction) is never entered, an object whose file id differs from the listed one is
//     refused, which catches a link that the OS followed on open (Wine does) and any other
//     replacement, and so is a file or link whose handle the system names elsewhere than the
//     entry's place, which is all that shows a host link to a file under Wine;
//   - removal goes through the checked handle (a delete disposition), so a link goes as the
//     link itself; where the OS cannot show a link on its handle, the link is refused rather
//     than removed by path.
// The window that remains: an entry is still reached by its path (the held parent's path plus
// its name) when it is opened. A program that can rename a held directory anyway (a host
// process under Wine, or a driver) can redirect that open; the id check refuses what it
// reaches unless it is the very object listed.
#include <taviru/language.h>
#include <zoraku/filesystem.h>
#include "os/fs.h"

#include <windows.h>
#include <winioctl.h>

#include <string.h>

#include "frame/allocation.h"

namespace nZORAK100 {
namespace nOs {
namespace {

// ---- Paths handed to the wide calls -------------------------------------------------

bool isPathSeparator(WCHAR c) { return c == L'\\' || c == L'/'; }

// The length of the device prefix path begins with, else 0: \\?\ and \\.\ (either separator)
// and the NT form \??\ (backslashes only), which the system hands to the object namespace as
// it stands, exactly like \\?\. Text behind such a prefix is never resolved.
size_t devicePrefixLength(const WCHAR* path) {
  if (isPathSeparator(path[0]) && isPathSeparator(path[1]) &&
      (path[2] == L'?' || path[2] == L'.') && isPathSeparator(path[3]))
    return 4;
  if (path[0] == L'\\' && path[1] == L'?' && path[2] == L'?' && path[3] == L'\\') return 4;
  return 0;
}

// From this length on a plain path may fail where the system's limits bite (CreateDirectory
// takes at most MAX_PATH - 12 units, the other calls MAX_PATH - 1), so such a path is given
// the \\?\ form, which lifts the limit but is taken literally. It is therefore first made
// what the system would make of it (GetFullPathNameW: the current directory for a relative
// text, separators turned into '\', '.' and '..' resolved, trailing dots and spaces of a
// name dropped). Shorter texts reach the system as they stand.
const size_t kLongPathFrom = MAX_PATH - 12;

// A path in the form the wide calls take; text() is null when there was no memory or the
// system could not resolve it (error() says which).
class tSystemPath {
 public:
  // A narrow path, through the code page the narrow file calls use. A search text (a
  // directory part, then a name pattern) keeps its pattern as it stands: only the directory
  // part is resolved.
  explicit tSystemPath(const char* path, bool search = false)
      : heap_(nullptr), text_(nullptr), error_(kFsErrorNone) {
    UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    int units = MultiByteToWideChar(codePage, 0, path, -1, nullptr, 0);
    if (units <= 0) {
      error_ = GetLastError();
      return;
    }
    if (static_cast<size_t>(units) <= kLongPathFrom) {
      MultiByteToWideChar(codePage, 0, path, -1, short_, units);
      text_ = short_;
      return;
    }
    WCHAR* wide = static_cast<WCHAR*>(moduleAllocate(static_cast<size_t>(units) * sizeof(WCHAR)));
    if (wide == nullptr) {
      error_ = kFsErrorNotEnoughMemory;
      return;
    }
    MultiByteToWideChar(codePage, 0, path, -1, wide, units);
    makeLong(wide, search);
    moduleRelease(wide);
  }
  // A wide path, likewise.
  explicit tSystemPath(const WCHAR* path, bool search = false)
      : heap_(nullptr), text_(nullptr), error_(kFsErrorNone) {
    if (wcslen(path) < kLongPathFrom) {
      text_ = path;
      return;
    }
    makeLong(path, search);
  }
  ~tSystemPath() { moduleRelease(heap_); }
  tSystemPath(const tSystemPath&) = delete;
  tSystemPath& operator=(const tSystemPath&) = delete;

  const WCHAR* text() const { return text_; }
  u32 error() const { return error_; }

 private:
  static bool isSeparator(WCHAR c) { return isPathSeparator(c); }

  void makeLong(const WCHAR* path, bool search) {
    // Already in a device form: the caller chose how the system reads it.
    if (devicePrefixLength(path) != 0) {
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
  void resolve(const WCHAR* path, const WCHAR* pattern) {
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
    if (devicePrefixLength(full) != 0) {
      prefix = L"";  // resolved into a device path (a reserved name such as NUL)
    } else if (full[0] == L'\\' && full[1] == L'\\') {
      prefix = L"\\\\?\\UNC";
      rest = full + 1;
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
      if (patternLength != 0)
        memcpy(heap_ + prefixLength + restLength, pattern, patternLength * sizeof(WCHAR));
      heap_[prefixLength + restLength + patternLength] = 0;
      text_ = heap_;
    }
    moduleRelease(full);
  }

  void copy(const WCHAR* path, size_t length) {
    heap_ = static_cast<WCHAR*>(moduleAllocate((length + 1) * sizeof(WCHAR)));
    if (heap_ == nullptr) {
      error_ = kFsErrorNotEnoughMemory;
      return;
    }
    memcpy(heap_, path, (length + 1) * sizeof(WCHAR));
    text_ = heap_;
  }

  WCHAR short_[kLongPathFrom];
  WCHAR* heap_;
  const WCHAR* text_;
  u32 error_;
};

// ---- The listing's search ------------------------------------------------------------

// A narrow search whose text is too long for the narrow calls runs as a wide one; each name
// is converted back through the code page the narrow calls use, as FindNextFileA does.
struct tLongSearchA {
  WIN32_FIND_DATAW data;
  char name[3 * MAX_PATH + 1];
};
struct tSearchA {
  HANDLE handle;
  WIN32_FIND_DATAA data;
  tLongSearchA* wide;  // the long form's state, or null
};
struct tSearchW {
  HANDLE handle;
  WIN32_FIND_DATAW data;
};
static_assert(sizeof(tSearchA) <= kFindRecordStorage && sizeof(tSearchW) <= kFindRecordStorage,
              "the find data fits the record");
static_assert(sizeof(tWChar) == sizeof(WCHAR), "wide text is WCHAR");

// The narrow name of the current entry of a long search; false when it does not convert.
bool narrowName(tLongSearchA* wide) {
  UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  int bytes = WideCharToMultiByte(codePage, 0, wide->data.cFileName, -1, wide->name,
                                  sizeof wide->name, nullptr, nullptr);
  return bytes > 0;
}

u32 findFirstLongA(const char* searchText, tSearchA* search) {
  tSystemPath system(searchText, true);
  if (system.text() == nullptr) return system.error();
  tLongSearchA* state = static_cast<tLongSearchA*>(moduleAllocate(sizeof(tLongSearchA)));
  if (state == nullptr) return kFsErrorNotEnoughMemory;
  search->handle = FindFirstFileW(system.text(), &state->data);
  u32 error = search->handle == INVALID_HANDLE_VALUE ? GetLastError() : kFsErrorNone;
  if (error == kFsErrorNone && !narrowName(state)) {
    error = GetLastError();
    FindClose(search->handle);
  }
  if (error != kFsErrorNone) {
    moduleRelease(state);
    return error;
  }
  search->wide = state;
  return kFsErrorNone;
}

u32 findFirstA(const char* searchText, tFindRecordA& record) {
  tSearchA* search = ::new (nTAVIRU100::nLanguage::tPlace(), record.storage) tSearchA;
  search->wide = nullptr;
  if (strlen(searchText) >= kLongPathFrom) {
    u32 error = findFirstLongA(searchText, search);
    if (error != kFsErrorNone) return error;
    record.search = search;
    record.name = search->wide->name;
    record.length = strlen(search->wide->name);
    return kFsErrorNone;
  }
  search->handle = FindFirstFileA(searchText, &search->data);
  if (search->handle == INVALID_HANDLE_VALUE) return GetLastError();
  record.search = search;
  record.name = search->data.cFileName;
  record.length = strlen(search->data.cFileName);
  return kFsErrorNone;
}

u32 findNextA(tFindRecordA& record) {
  tSearchA* search = static_cast<tSearchA*>(record.search);
  if (search->wide != nullptr) {
    if (!FindNextFileW(search->handle, &search->wide->data)) return GetLastError();
    if (!narrowName(search->wide)) return GetLastError();
    record.length = strlen(search->wide->name);
    return kFsErrorNone;
  }
  if (!FindNextFileA(search->handle, &search->data)) return GetLastError();
  record.length = strlen(search->data.cFileName);
  return kFsErrorNone;
}

void findCloseA(tFindRecordA& record) {
  tSearchA* search = static_cast<tSearchA*>(record.search);
  FindClose(search->handle);
  moduleRelease(search->wide);
}

u32 findFirstW(const tWChar* searchText, tFindRecordW& record) {
  tSearchW* search = ::new (nTAVIRU100::nLanguage::tPlace(), record.storage) tSearchW;
  tSystemPath system(searchText, true);
  if (system.text() == nullptr) return system.error();
  search->handle = FindFirstFileW(system.text(), &search->data);
  if (search->handle == INVALID_HANDLE_VALUE) return GetLastError();
  record.search = search;
  record.name = search->data.cFileName;
  record.length = wcslen(search->data.cFileName);
  return kFsErrorNone;
}

u32 findNextW(tFindRecordW& record) {
  tSearchW* search = static_cast<tSearchW*>(record.search);
  if (!FindNextFileW(search->handle, &search->data)) return GetLastError();
  record.length = wcslen(search->data.cFileName);
  return kFsErrorNone;
}

void findCloseW(tFindRecordW& record) { FindClose(static_cast<tSearchW*>(record.search)->handle); }

void clearLastError() { SetLastError(0); }

// ---- Path queries ----------------------------------------------------------------------

// The code behind the last failed walk call or removal of this thread (walkTakeOsError).
thread_local u32 tWalkOsError = 0;

u32 failure(u32 error) {
  tWalkOsError = error;
  return error;
}
u32 ownRefusal(u32 code) {
  tWalkOsError = 0;
  return code;
}
// An entry that the system reported removed is still there: refused as the system refuses a
// removal, with the library's own code for the report.
u32 stillPresent() {
  tWalkOsError = kTreeErrorStillPresent;
  return kFsErrorAccessDenied;
}

u32 outcome(BOOL done) { return done ? kFsErrorNone : failure(GetLastError()); }

// Under Wine a host symbolic link whose target cannot be reached (dangling, a loop) is no
// entry to GetFileAttributes (ERROR_FILE_NOT_FOUND, ERROR_CANT_RESOLVE_FILENAME) or to any
// open, and the directory listing leaves it out. A search for its exact name still tells: it
// ends in ERROR_NO_MORE_FILES where a name that is not there ends in ERROR_FILE_NOT_FOUND. The
// directory then holds an entry of that name that the system cannot describe, which only such
// a link can be: every other entry describes itself.
bool isUndescribedEntry(const WCHAR* path) {
  const WCHAR* name = path;
  for (const WCHAR* c = path; *c != 0; ++c) {
    if (isPathSeparator(*c)) name = c + 1;
  }
  if (*name == 0 || wcspbrk(name, L"*?<>\"") != nullptr) return false;  // no exact name
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(path, &data);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    return false;
  }
  return GetLastError() == ERROR_NO_MORE_FILES;
}

// The attribute word of the entry itself at path (a text for the wide calls), or the
// system's reason why there is none (ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND: no such
// entry). An entry that the system cannot describe is a link: FILE_ATTRIBUTE_REPARSE_POINT.
u32 entryAttributes(const WCHAR* path, u32& attributes) {
  DWORD shown = GetFileAttributesW(path);
  if (shown != INVALID_FILE_ATTRIBUTES) {
    attributes = shown;
    return kFsErrorNone;
  }
  DWORD error = GetLastError();
  if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_CANT_RESOLVE_FILENAME) &&
      isUndescribedEntry(path)) {
    attributes = FILE_ATTRIBUTE_REPARSE_POINT;
    return kFsErrorNone;
  }
  attributes = kFsNoAttributes;
  return error != kFsErrorNone ? error : kFsErrorGeneral;
}

u32 getAttributesA(const char* path) {
  tSystemPath system(path);
  u32 attributes = kFsNoAttributes;
  if (system.text() != nullptr) entryAttributes(system.text(), attributes);
  return attributes;
}
u32 getAttributesW(const tWChar* path) {
  tSystemPath system(path);
  u32 attributes = kFsNoAttributes;
  if (system.text() != nullptr) entryAttributes(system.text(), attributes);
  return attributes;
}
// The narrow and the wide entries below differ only in how their text becomes a tSystemPath:
// through the code page of the narrow file calls, or as it stands.
u32 queryAttributesAt(const tSystemPath& system, u32& attributes) {
  attributes = kFsNoAttributes;
  if (system.text() == nullptr) return failure(system.error());
  u32 error = entryAttributes(system.text(), attributes);
  return error == kFsErrorNone ? kFsErrorNone : failure(error);
}
u32 queryAttributes(const char* path, u32& attributes) {
  tSystemPath system(path);
  return queryAttributesAt(system, attributes);
}
u32 queryAttributesW(const tWChar* path, u32& attributes) {
  tSystemPath system(path);
  return queryAttributesAt(system, attributes);
}

// Reparse points that stand for another name: symbolic links, junctions, mount points. A tag
// of 0 is one the system did not report (Wine shows host links so); it counts as a link.
#ifndef IsReparseTagNameSurrogate  // not in every set of Windows headers
#define IsReparseTagNameSurrogate(tag) (((tag)&0x20000000) != 0)
#endif
bool isLinkTag(DWORD tag) { return tag == 0 || IsReparseTagNameSurrogate(tag); }

// ---- Handles ---------------------------------------------------------------------------

const DWORD kShareWithoutDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
const DWORD kOpenEntryFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// A narrow path in wide text, through the code page the A functions use.
WCHAR* widePath(const char* path, size_t* length) {
  UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  int units = MultiByteToWideChar(codePage, 0, path, -1, nullptr, 0);
  if (units <= 0) return nullptr;
  WCHAR* wide =
      static_cast<WCHAR*>(moduleAllocate((static_cast<size_t>(units) + 1) * sizeof(WCHAR)));
  if (wide == nullptr) return nullptr;
  MultiByteToWideChar(codePage, 0, path, -1, wide, units);
  *length = static_cast<size_t>(units) - 1;
  return wide;
}

// Entries of a held directory are opened relative to its handle (NtCreateFile with a root
// directory), so no path is resolved again and an ancestor renamed meanwhile cannot redirect
// the open.
struct tNtStatusBlock {
  union {
    LONG status;
    void* pointer;
  };
  ULONG_PTR information;
};
struct tNtName {  // UNICODE_STRING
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
typedef LONG(NTAPI* tNtCreateFile)(HANDLE*, ACCESS_MASK, tNtObjectAttributes*, tNtStatusBlock*,
                                   LARGE_INTEGER*, ULONG, ULONG, ULONG, ULONG, void*, ULONG);
typedef ULONG(NTAPI* tRtlNtStatusToDosError)(LONG);
typedef LONG(NTAPI* tNtQueryObject)(HANDLE, ULONG, void*, ULONG, ULONG*);

const ULONG kObjCaseInsensitive = 0x40;
const ULONG kFileOpen = 1;
const ULONG kFileDirectoryFile = 0x1;
const ULONG kFileSynchronousIoNonalert = 0x20;
const ULONG kFileNonDirectoryFile = 0x40;
const ULONG kFileOpenForBackupIntent = 0x4000;
const ULONG kFileOpenReparsePoint = 0x200000;
const LONG kStatusDeletePending = static_cast<LONG>(0xC0000056);

struct tNtCalls {
  tNtCreateFile create;
  tRtlNtStatusToDosError toDosError;
  tNtQueryObject queryObject;
};

const tNtCalls& ntCalls() {
  static const tNtCalls calls = [] {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    tNtCalls c;
    c.create = reinterpret_cast<tNtCreateFile>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtCreateFile")));
    c.toDosError = reinterpret_cast<tRtlNtStatusToDosError>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
    c.queryObject = reinterpret_cast<tNtQueryObject>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryObject")));
    if (c.create == nullptr || c.toDosError == nullptr) c.create = nullptr;
    return c;
  }();
  return calls;
}

// Opens name (length units) relative to the directory handle root; the Win32 error on failure
// (and the NT status in *ntStatus when asked). kFsErrorGeneral without the NT calls, so that
// the caller falls back to the path.
u32 openRelative(HANDLE root, const WCHAR* name, size_t length, ACCESS_MASK access, ULONG share,
                 ULONG options, HANDLE* handle, LONG* ntStatus = nullptr) {
  const tNtCalls& nt = ntCalls();
  if (nt.create == nullptr || length * sizeof(WCHAR) > 0xFFFE) return kFsErrorGeneral;
  tNtName text = {static_cast<USHORT>(length * sizeof(WCHAR)),
                  static_cast<USHORT>(length * sizeof(WCHAR)), name};
  tNtObjectAttributes attributes = {sizeof attributes,   root,    &text,
                                    kObjCaseInsensitive, nullptr, nullptr};
  tNtStatusBlock io;
  LONG status = nt.create(
      handle, access | SYNCHRONIZE, &attributes, &io, nullptr, 0, share, kFileOpen,
      options | kFileOpenReparsePoint | kFileOpenForBackupIntent | kFileSynchronousIoNonalert,
      nullptr, 0);
  if (ntStatus != nullptr) *ntStatus = status;
  if (status >= 0) return kFsErrorNone;
  *handle = INVALID_HANDLE_VALUE;
  return failure(nt.toDosError(status));
}

// What an opened handle is.
struct tHandleFacts {
  DWORD attributes;
  DWORD tag;
  u64 id;
  bool link;
};

// Whether the handle is a reparse point that stands for another name. An open with
// FILE_FLAG_OPEN_REPARSE_POINT that still lands on no reparse point although the path shows
// one means the OS followed a link on open (Wine does): *followed tells that case.
bool handleShowsLink(HANDLE handle, bool* followed) {
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return false;
  if (!(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    *followed = true;
    return false;
  }
  return isLinkTag(tag.ReparseTag);
}

// The file index of a handle (the id the directory listing reports), 0 when unknown. Through
// NtQueryInformationFile's FileInternalInformation: GetFileInformationByHandle gives the same
// number but gathers volume data too, which costs Wine hundreds of microseconds a call.
u64 fileIndexOf(HANDLE handle) {
  typedef LONG(NTAPI * tQueryInformationFile)(HANDLE, tNtStatusBlock*, void*, ULONG, ULONG);
  static tQueryInformationFile query =
      reinterpret_cast<tQueryInformationFile>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationFile")));
  const ULONG kFileInternalInformation = 6;
  if (query != nullptr) {
    tNtStatusBlock io;
    LARGE_INTEGER index;
    if (query(handle, &io, &index, sizeof index, kFileInternalInformation) >= 0)
      return static_cast<uint64_t>(index.QuadPart);
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return 0;
  return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

bool factsOf(HANDLE handle, tHandleFacts& facts) {
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return false;
  facts.attributes = tag.FileAttributes;
  facts.tag = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? tag.ReparseTag : 0;
  facts.link = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && isLinkTag(tag.ReparseTag);
  facts.id = fileIndexOf(handle);
  return true;
}

// Whether a handle is still the object the listing saw (ids the volume does not give, 0 or
// all bits set, are not compared).
bool sameObject(u64 listed, u64 opened) {
  return listed == 0 || listed == ~uint64_t(0) || opened == 0 || listed == opened;
}

// Whether a mount-point reparse point (tag IO_REPARSE_TAG_MOUNT_POINT, shared with junctions)
// names a volume (\??\Volume{...}\): a volume mount point, which the walk never crosses
// and never removes.
bool isVolumeMountPoint(HANDLE handle, DWORD tag) {
  if (tag != IO_REPARSE_TAG_MOUNT_POINT) return false;
  union {
    unsigned char bytes[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    struct {
      DWORD tag;
      WORD dataLength;
      WORD reserved;
      WORD substituteOffset;
      WORD substituteLength;
      WORD printOffset;
      WORD printLength;
      WCHAR path[1];
    } mount;
  } data;
  DWORD got = 0;
  if (!DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, &data, sizeof data, &got,
                       nullptr))
    return false;
  const WCHAR* name = data.mount.path + data.mount.substituteOffset / sizeof(WCHAR);
  size_t length = data.mount.substituteLength / sizeof(WCHAR);
  static const WCHAR kVolume[] = L"\\??\\Volume{";
  const size_t kVolumeLength = sizeof kVolume / sizeof kVolume[0] - 1;
  return length >= kVolumeLength && memcmp(name, kVolume, kVolumeLength * sizeof(WCHAR)) == 0;
}

// ---- Where a handle is -----------------------------------------------------------------
//
// Under Wine every open of a host symbolic link opens its target (the wine server resolves
// the link, FILE_OPEN_REPARSE_POINT or not), and a delete through that handle deletes the
// target. A host link to a file shows nothing of the link: its attributes (0x20), its listing,
// and its handle's attributes, reparse tag and file id are the target's. The name the system
// gives the opened object is not (NtQueryObject's ObjectNameInformation, "\??\Z:\dir\name"
// under Wine): it is where the object is, so a handle opened for the entry N of the directory
// D is that entry itself exactly when its name is D's name, a separator, and N. Wine gives
// names without the trailing dots and spaces of their components, so N counts without them
// too; the one object that could pass so is a sibling of N in D, never one outside D.
// Where the system gives an object no name (under Wine: its host path is over 4,096 bytes, or
// a host program moved its directory after it was opened), Wine cannot delete it either, its
// delete going by that host path; the check after each removal then finds it still there.

enum tPlace { kPlaceEntry, kPlaceElsewhere, kPlaceUnknown };

// OBJECT_NAME_INFORMATION; the name's units follow it.
struct tObjectName {
  USHORT length;
  USHORT maximumLength;
  WCHAR* buffer;
};
const ULONG kObjectNameInformation = 1;

// Bytes of a name query that holds an entry's name in a directory of dirLength units.
size_t entryQueryBytes(size_t dirLength) {
  return (sizeof(tObjectName) + (dirLength + MAX_PATH + 3) * sizeof(WCHAR) + 7) & ~size_t(7);
}

// Asks the system for the name of handle into buffer (bytes long, pointer-aligned): 1 with
// the name in *name/*length; 0 when it gives none; -1 when it is longer than the buffer holds
// (*needed: the bytes it takes, 0 when not told).
int queryName(HANDLE handle, void* buffer, size_t bytes, const WCHAR** name, size_t* length,
              ULONG* needed) {
  *needed = 0;
  tNtQueryObject query = ntCalls().queryObject;
  if (query == nullptr || bytes > 0xFFFFFFFFu) return 0;
  LONG status = query(handle, kObjectNameInformation, buffer, static_cast<ULONG>(bytes), needed);
  const LONG kBufferOverflow = static_cast<LONG>(0x80000005);
  const LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
  const LONG kBufferTooSmall = static_cast<LONG>(0xC0000023);
  if (status == kBufferOverflow || status == kInfoLengthMismatch || status == kBufferTooSmall)
    return -1;
  const tObjectName* shown = static_cast<const tObjectName*>(buffer);
  if (status < 0 || shown->length == 0 || shown->buffer == nullptr) return 0;
  *name = shown->buffer;
  *length = shown->length / sizeof(WCHAR);
  return 1;
}

// The system's name of a directory's handle, with room to ask for its entries' names: in
// the record itself for names up to a few hundred units, on the heap beyond.
struct tNameRecord {
  alignas(8) unsigned char storage[2048];
  unsigned char* block;  // storage or the heap: the query room for entries, then the name
  const WCHAR* name;     // null when the system gives none
  size_t length;
};

void releaseName(tNameRecord& record) {
  if (record.block != record.storage) moduleRelease(record.block);
  record.block = nullptr;
  record.name = nullptr;
  record.length = 0;
}

u32 recordName(HANDLE handle, tNameRecord& record) {
  record.block = nullptr;
  record.name = nullptr;
  record.length = 0;
  void* grown = nullptr;
  const WCHAR* name = nullptr;
  size_t length = 0;
  ULONG needed = 0;
  int got = queryName(handle, record.storage, sizeof record.storage, &name, &length, &needed);
  if (got < 0 && needed > sizeof record.storage) {
    grown = moduleAllocate(needed);
    if (grown == nullptr) return kFsErrorNotEnoughMemory;
    got = queryName(handle, grown, needed, &name, &length, &needed);
  }
  if (got <= 0) length = 0;  // no name, or one that keeps growing: none
  const size_t query = entryQueryBytes(length);
  const size_t bytes = query + (length + 1) * sizeof(WCHAR);
  record.block = bytes <= sizeof record.storage
                     ? record.storage
                     : static_cast<unsigned char*>(moduleAllocate(bytes));
  if (record.block == nullptr) {
    moduleRelease(grown);
    return kFsErrorNotEnoughMemory;
  }
  WCHAR* copy = reinterpret_cast<WCHAR*>(record.block + query);
  if (got > 0) memmove(copy, name, length * sizeof(WCHAR));  // may overlap within storage
  copy[length] = 0;
  if (got > 0) {
    record.name = copy;
    record.length = length;
  }
  moduleRelease(grown);
  return kFsErrorNone;
}

// Where a handle whose name is shown (null: none) is, taken for the entry name (length units)
// of the directory of record.
tPlace placeOfName(const WCHAR* shown, size_t shownLength, const tNameRecord& record,
                   const WCHAR* name, size_t length) {
  if (shown == nullptr) return kPlaceUnknown;
  if (record.name == nullptr) return kPlaceElsewhere;
  const size_t dir = record.length;
  if (shownLength < dir || memcmp(shown, record.name, dir * sizeof(WCHAR)) != 0)
    return kPlaceElsewhere;
  size_t at = dir;
  if (dir == 0 || record.name[dir - 1] != L'\\') {  // a root's name ends in its separator
    if (at >= shownLength || shown[at] != L'\\') return kPlaceElsewhere;
    ++at;
  }
  size_t rest = shownLength - at;
  size_t cut = length;
  while (cut > 0 && (name[cut - 1] == L'.' || name[cut - 1] == L' ')) --cut;
  if ((rest == length || (rest == cut && cut != 0)) &&
      memcmp(shown + at, name, rest * sizeof(WCHAR)) == 0)
    return kPlaceEntry;
  return kPlaceElsewhere;
}

tPlace placeOf(HANDLE handle, const tNameRecord& record, const WCHAR* name, size_t length) {
  const WCHAR* shown = nullptr;
  size_t shownLength = 0;
  ULONG needed;
  int got = queryName(handle, record.block, entryQueryBytes(record.length), &shown, &shownLength,
                      &needed);
  if (got < 0) return kPlaceElsewhere;  // longer than any entry of the directory could be
  return placeOfName(got > 0 ? shown : nullptr, shownLength, record, name, length);
}

// ---- Removal through handles -----------------------------------------------------------

enum tExpect { kExpectFile, kExpectDirectory, kExpectLink };

// Why the entry behind handle may not be removed through it (the thread's OS error set as
// for any refusal), or 0. facts: the handle's; listedId: the file id the listing showed (0:
// none); place: where the handle's name says it is; shownLink: where the entry was found (its
// listing, its directory's search), it showed itself as a link, which a handle without a
// reparse point contradicts.
u32 refusalFor(HANDLE handle, const tHandleFacts& facts, tExpect expect, u64 listedId, tPlace place,
               bool shownLink) {
  const bool reparse = (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const bool directory = (facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (shownLink && !reparse) return ownRefusal(kFsErrorStoppedOnLink);  // the OS followed it
  // Not what was listed, or a file or link not where it was listed: reached through a link
  // (or replaced). A directory's name is no check: the root of a mapped drive is named by
  // that drive, not by its parent's name, and the listing shows a host link to a directory.
  if (!sameObject(listedId, facts.id) || (place == kPlaceElsewhere && expect != kExpectDirectory))
    return ownRefusal(kFsErrorStoppedOnLink);
  if (expect == kExpectLink && !facts.link) return ownRefusal(kFsErrorStoppedOnLink);
  if (expect == kExpectFile && directory && !facts.link)
    return ownRefusal(kFsErrorAccessDenied);  // a directory, as DeleteFile would say
  if (expect == kExpectDirectory && !directory) return failure(ERROR_DIRECTORY);
  if (isVolumeMountPoint(handle, facts.tag)) return ownRefusal(kFsErrorAccessDenied);
  return kFsErrorNone;
}

u32 confirmRemoved(const WCHAR* path, u64 id);

// A delete that the system reported as done must have happened: Wine deletes only when the
// last handle closes, by the host path, and drops what fails there (an immutable file, a
// directory the server may not write, a host path over 4,096 bytes, a directory a host
// program moved after it was opened). So the entry is looked for again in its directory,
// relative to the directory's handle, which sees it wherever its directory now is: gone,
// delete-pending (another handle is still open on it: Windows shows that, Wine does not), or
// its name now held by another object than id (0: unknown) all count as removed; an entry
// still there is refused with kTreeErrorStillPresent. path: the entry's, for the system
// without relative opens.
u32 confirmGone(HANDLE dir, const WCHAR* name, size_t length, u64 id, const WCHAR* path) {
  if (ntCalls().create == nullptr) return confirmRemoved(path, id);
  HANDLE handle;
  LONG nt = 0;
  u32 error = openRelative(dir, name, length, FILE_READ_ATTRIBUTES, kShareAll, 0, &handle, &nt);
  if (error != kFsErrorNone) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        nt == kStatusDeletePending)
      return kFsErrorNone;
    return stillPresent();
  }
  FILE_STANDARD_INFO standard;
  bool pending =
      GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
      standard.DeletePending;
  bool other = id != 0 && !sameObject(id, fileIndexOf(handle));
  CloseHandle(handle);
  return pending || other ? kFsErrorNone : stillPresent();
}

// Deletes what handle refers to once it is closed, and confirms it gone from its directory
// (confirmGone); the handle is closed either way.
u32 deleteThrough(HANDLE handle, HANDLE dir, const WCHAR* name, size_t length, u64 id,
                  const WCHAR* path) {
  // Set by position: some headers' DeleteFile macro renames the member.
  FILE_DISPOSITION_INFO disposition = {TRUE};
  u32 error = outcome(
      SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition));
  CloseHandle(handle);
  return error == kFsErrorNone ? confirmGone(dir, name, length, id, path) : error;
}

// The NT status behind the thread's last error, which alone tells a delete-pending entry
// from a refused one (both are ERROR_ACCESS_DENIED); 0 where the system does not keep it.
LONG lastNtStatus() {
  typedef LONG(NTAPI * tGetLastNtStatus)();
  static tGetLastNtStatus get = reinterpret_cast<tGetLastNtStatus>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetLastNtStatus")));
  return get != nullptr ? get() : 0;
}

bool isDeletePendingError(DWORD error) {
  return error == ERROR_ACCESS_DENIED && lastNtStatus() == kStatusDeletePending;
}

// confirmGone by path, where no relative open can be made: the entry at path is gone, or
// delete-pending, or the name now holds another object than id (0: unknown, then whatever
// holds the name counts as the entry).
u32 confirmRemoved(const WCHAR* path, u64 id) {
  tSystemPath system(path);
  if (system.text() == nullptr) return kFsErrorNone;  // nothing to ask with: take the word
  if (GetFileAttributesW(system.text()) == INVALID_FILE_ATTRIBUTES) {
    // Not seen: gone, delete-pending, or out of sight; only an entry seen counts as left.
    return kFsErrorNone;
  }
  HANDLE handle = CreateFileW(system.text(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                              OPEN_EXISTING, kOpenEntryFlags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        isDeletePendingError(error))
      return kFsErrorNone;
    return stillPresent();
  }
  FILE_STANDARD_INFO standard;
  bool pending =
      GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
      standard.DeletePending;
  bool other = id != 0 && !sameObject(id, fileIndexOf(handle));
  CloseHandle(handle);
  return pending || other ? kFsErrorNone : stillPresent();
}

// ---- Links and single removals -----------------------------------------------------------

bool isRootDirectory(const char* path);
bool isRootDirectoryW(const tWChar* path);

// An entry named by a path (a text for the wide calls), opened on the entry itself as far as
// the system lets it be (FILE_FLAG_OPEN_REPARSE_POINT; by the path, then relative to its
// directory as the walk opens entries): the handle and what it is, the handle of the
// directory that holds the entry, the entry's name as that directory lists it, and where the
// handle's name says the object is. error: 0 when all of that is known, else the
// system's reason for the step that failed (not yet the thread's walk error).
class tNamedEntry {
 public:
  tNamedEntry(const WCHAR* path, DWORD access)
      : error(kFsErrorNone),
        handle(INVALID_HANDLE_VALUE),
        directory(INVALID_HANDLE_VALUE),
        nameLength(0),
        place(kPlaceElsewhere),
        shownLink(false),
        full_(nullptr) {
    facts = {};
    record_.block = nullptr;
    handle = CreateFileW(path, access, kShareAll, nullptr, OPEN_EXISTING, kOpenEntryFlags, nullptr);
    if (handle == INVALID_HANDLE_VALUE || !factsOf(handle, facts)) {
      error = GetLastError();
      return;
    }
    // The entry's full path: what the system makes of the text (a device form it takes as it
    // stands), without closing separators; the directory is what comes before the last one.
    // No allocation for the paths of ordinary length.
    size_t length = wcslen(path);
    if (devicePrefixLength(path) != 0) {
      full_ = length < kFullStorage
                  ? fullStorage_
                  : static_cast<WCHAR*>(moduleAllocate((length + 1) * sizeof(WCHAR)));
      if (full_ != nullptr) memcpy(full_, path, (length + 1) * sizeof(WCHAR));
    } else {
      // GetFullPathNameW answers the length when the text fits, else the room it needs.
      DWORD got = GetFullPathNameW(path, kFullStorage, fullStorage_, nullptr);
      if (got == 0) {
        error = GetLastError();
        return;
      }
      full_ = fullStorage_;
      length = got;
      if (got >= kFullStorage) {
        full_ = static_cast<WCHAR*>(moduleAllocate(got * sizeof(WCHAR)));
        length = full_ != nullptr ? GetFullPathNameW(path, got, full_, nullptr) : 0;
        if (full_ != nullptr && (length == 0 || length >= got)) {
          error = length == 0 ? GetLastError() : kFsErrorGeneral;
          return;
        }
      }
    }
    if (full_ == nullptr) {
      error = kFsErrorNotEnoughMemory;
      return;
    }
    while (length > 0 && isPathSeparator(full_[length - 1])) full_[--length] = 0;
    size_t slash = length;
    while (slash > 0 && !isPathSeparator(full_[slash - 1])) --slash;
    if (slash == 0 || slash == length) {  // no directory part: a root, nothing to remove
      error = ERROR_INVALID_NAME;
      return;
    }
    WIN32_FIND_DATAW listed;
    HANDLE search = FindFirstFileW(full_, &listed);
    if (search == INVALID_HANDLE_VALUE) {  // gone meanwhile, or listed under no such name
      error = GetLastError();
      return;
    }
    FindClose(search);
    nameLength = wcslen(listed.cFileName);
    memcpy(name, listed.cFileName, (nameLength + 1) * sizeof(WCHAR));
    shownLink =
        (listed.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && isLinkTag(listed.dwReserved0);
    WCHAR kept = full_[slash];
    full_[slash] = 0;  // the directory, with its closing separator
    directory = CreateFileW(full_, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    full_[slash] = kept;
    if (directory == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      return;
    }
    error = recordName(directory, record_);
    if (error != kFsErrorNone) return;
    // The entry again, relative to its directory by the name the directory lists: the handle
    // removed through, whose name the system builds from the directory's and that one (the
    // path's own handle may carry the caller's spelling: another case, a short name). It
    // must be the object the path opened.
    HANDLE relative;
    u32 opened = openRelative(directory, name, nameLength, access, kShareAll, 0, &relative);
    if (opened == kFsErrorNone) {
      tHandleFacts relativeFacts = {};
      if (!factsOf(relative, relativeFacts)) {
        error = GetLastError();
        CloseHandle(relative);
        return;
      }
      const bool same = sameObject(facts.id, relativeFacts.id);
      CloseHandle(handle);
      handle = relative;
      facts = relativeFacts;
      if (!same) return;                     // another object by now: elsewhere
    } else if (opened != kFsErrorGeneral) {  // kFsErrorGeneral: no relative opens here
      error = opened;
      return;
    }
    place = placeOf(handle, record_, name, nameLength);
  }
  ~tNamedEntry() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (directory != INVALID_HANDLE_VALUE) CloseHandle(directory);
    releaseName(record_);
    if (full_ != fullStorage_) moduleRelease(full_);
  }
  tNamedEntry(const tNamedEntry&) = delete;
  tNamedEntry& operator=(const tNamedEntry&) = delete;

  HANDLE take() {
    HANDLE taken = handle;
    handle = INVALID_HANDLE_VALUE;
    return taken;
  }

  u32 error;
  HANDLE handle;
  HANDLE directory;
  tHandleFacts facts;
  WCHAR name[MAX_PATH];
  size_t nameLength;
  tPlace place;
  bool shownLink;

 private:
  static const DWORD kFullStorage = 2 * MAX_PATH;
  WCHAR fullStorage_[kFullStorage];
  WCHAR* full_;
  tNameRecord record_;
};

bool isLinkAt(const tSystemPath& system) {
  if (system.text() == nullptr) return false;
  u32 attributes;
  if (entryAttributes(system.text(), attributes) != kFsErrorNone) return false;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    HANDLE handle = CreateFileW(system.text(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, kOpenEntryFlags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return true;  // a reparse point whose tag stays unknown
    bool followed = false;
    bool link = handleShowsLink(handle, &followed);
    CloseHandle(handle);
    return link || followed;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  // A file whose handle is elsewhere than its entry: a host link to a file, under Wine.
  tNamedEntry entry(system.text(), FILE_READ_ATTRIBUTES);
  return entry.error == kFsErrorNone && entry.place == kPlaceElsewhere;
}

bool isLink(const char* path) {
  tSystemPath system(path);
  return isLinkAt(system);
}
bool isLinkW(const tWChar* path) {
  tSystemPath system(path);
  return isLinkAt(system);
}

u32 createDirectoryAt(const tSystemPath& system) {
  if (system.text() == nullptr) return failure(system.error());
  return outcome(CreateDirectoryW(system.text(), nullptr));
}
u32 createDirectory(const char* path) {
  tSystemPath system(path);
  return createDirectoryAt(system);
}
u32 createDirectoryW(const tWChar* path) {
  tSystemPath system(path);
  return createDirectoryAt(system);
}

// A single removal by path, through the checked handle of the entry itself (tNamedEntry,
// refusalFor), confirmed gone from its directory afterwards.
u32 removeNamed(const tSystemPath& system, tExpect expect) {
  if (system.text() == nullptr) return failure(system.error());
  tNamedEntry entry(system.text(), DELETE | FILE_READ_ATTRIBUTES);
  if (entry.error != kFsErrorNone) {
    // A host link that Wine cannot open (its target is missing) is still there, as a link.
    if ((entry.error == ERROR_FILE_NOT_FOUND || entry.error == ERROR_CANT_RESOLVE_FILENAME) &&
        isUndescribedEntry(system.text()))
      return ownRefusal(kFsErrorStoppedOnLink);
    return failure(entry.error);
  }
  u32 refusal = refusalFor(entry.handle, entry.facts, expect, 0, entry.place, entry.shownLink);
  if (refusal != kFsErrorNone) return refusal;
  return deleteThrough(entry.take(), entry.directory, entry.name, entry.nameLength, entry.facts.id,
                       system.text());
}

// A drive or share root is never removed: under Wine it is a host folder, which the system
// would remove when empty.
u32 removeDirectory(const char* path) {
  if (isRootDirectory(path)) return ownRefusal(kFsErrorAccessDenied);
  tSystemPath system(path);
  return removeNamed(system, kExpectDirectory);
}
u32 removeDirectoryW(const tWChar* path) {
  if (isRootDirectoryW(path)) return ownRefusal(kFsErrorAccessDenied);
  tSystemPath system(path);
  return removeNamed(system, kExpectDirectory);
}

u32 deleteFile(const char* path) {
  tSystemPath system(path);
  return removeNamed(system, kExpectFile);
}
u32 deleteFileW(const tWChar* path) {
  tSystemPath system(path);
  return removeNamed(system, kExpectFile);
}

u32 removeLink(const char* path) {
  tSystemPath system(path);
  return removeNamed(system, kExpectLink);
}
u32 removeLinkW(const tWChar* path) {
  tSystemPath system(path);
  return removeNamed(system, kExpectLink);
}

// ---- The tree walk -----------------------------------------------------------------

const size_t kListingBuffer = 16384;

}  // namespace

struct tWalkDir {
  HANDLE handle;
  WCHAR* path;  // with a closing '/'
  size_t pathLength;
  bool started;
  u64 id;             // the file id, checked when it was opened
  tNameRecord names;  // the system's name of the handle, and room for its entries' names
  size_t offset;      // of the next record in listing, or kListingBuffer when none is left
  alignas(8) unsigned char listing[kListingBuffer];
  WCHAR name[MAX_PATH + 1];
};

namespace {

void releaseDir(tWalkDir* dir) {
  if (dir->handle != INVALID_HANDLE_VALUE) CloseHandle(dir->handle);
  releaseName(dir->names);
  moduleRelease(dir->path);
  dir->~tWalkDir();
  moduleRelease(dir);
}

// Opens the directory at path (wide, length units, no closing separator needed) and checks
// it on its handle; access adds DELETE for directories the walk removes itself.
// With parent given, the directory is its entry name (the last nameLength units of path),
// opened relative to the parent's handle; otherwise path is opened as it stands.
u32 openWalkDir(const WCHAR* path, size_t length, DWORD access, u64 listedId, tWalkDir** out,
                const tWalkDir* parent = nullptr, size_t nameLength = 0) {
  void* block = moduleAllocate(sizeof(tWalkDir));
  if (block == nullptr) return kFsErrorNotEnoughMemory;
  tWalkDir* dir = ::new (nTAVIRU100::nLanguage::tPlace(), block) tWalkDir;
  dir->handle = INVALID_HANDLE_VALUE;
  dir->started = false;
  dir->offset = kListingBuffer;
  dir->names.block = nullptr;
  bool closed = length != 0 && (path[length - 1] == L'/' || path[length - 1] == L'\\');
  dir->pathLength = length + (closed ? 0 : 1);
  dir->path = static_cast<WCHAR*>(moduleAllocate((dir->pathLength + MAX_PATH + 1) * sizeof(WCHAR)));
  if (dir->path == nullptr) {
    releaseDir(dir);
    return kFsErrorNotEnoughMemory;
  }
  memcpy(dir->path, path, length * sizeof(WCHAR));
  for (size_t i = 0; i < length; ++i) {
    if (dir->path[i] == L'\\') dir->path[i] = L'/';
  }
  // Opened by the text as given: a closing separator would turn a file into a bad name.
  dir->path[length] = 0;
  const DWORD kAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | access;
  u32 error = kFsErrorGeneral;
  if (parent != nullptr) {
    error = openRelative(parent->handle, dir->path + length - nameLength, nameLength, kAccess,
                         kShareWithoutDelete, kFileDirectoryFile, &dir->handle);
  }
  // The path form only where no relative open could be made (the top, a re-opened ancestor).
  tSystemPath system(parent == nullptr || error == kFsErrorGeneral ? dir->path : L"");
  if (error == kFsErrorGeneral) {
    if (system.text() != nullptr) {
      dir->handle = CreateFileW(system.text(), kAccess | SYNCHRONIZE, kShareWithoutDelete, nullptr,
                                OPEN_EXISTING, kOpenEntryFlags, nullptr);
    }
    error = system.text() == nullptr              ? failure(system.error())
            : dir->handle == INVALID_HANDLE_VALUE ? failure(GetLastError())
                                                  : kFsErrorNone;
  }
  tHandleFacts facts = {};
  if (error == kFsErrorNone && !factsOf(dir->handle, facts)) error = failure(GetLastError());
  if (error == kFsErrorNone) error = recordName(dir->handle, dir->names);
  if (error == kFsErrorNone) {
    // Held now, the entry can no longer be replaced by other programs. A link the open went
    // through shows in the id (the target's, not the one listed); where no id was listed, by
    // a reparse point that the path shows and the handle does not. (Its name is no check for
    // a directory, as in refusalFor.)
    bool followed = false;
    if (listedId == 0 || facts.id == 0) {
      tSystemPath shownPath(dir->path);
      DWORD shown = shownPath.text() != nullptr ? GetFileAttributesW(shownPath.text())
                                                : INVALID_FILE_ATTRIBUTES;
      followed = shown != INVALID_FILE_ATTRIBUTES && (shown & FILE_ATTRIBUTE_REPARSE_POINT) &&
                 !(facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }
    if (facts.link || followed || !sameObject(listedId, facts.id)) {
      error = ownRefusal(kFsErrorStoppedOnLink);
    } else if (!(facts.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      error = ownRefusal(kFsErrorNotADirectory);
    }
  }
  dir->id = facts.id;
  if (!closed) dir->path[length] = L'/';
  dir->path[dir->pathLength] = 0;
  if (error != kFsErrorNone) {
    releaseDir(dir);
    return error;
  }
  *out = dir;
  return kFsErrorNone;
}

// The full path of an entry of dir, in dir's path buffer (valid until the next call).
const WCHAR* entryPath(tWalkDir* dir, const tWalkEntry& entry) {
  size_t length = entry.length < MAX_PATH ? entry.length : MAX_PATH;
  memcpy(dir->path + dir->pathLength, entry.name, length * sizeof(WCHAR));
  dir->path[dir->pathLength + length] = 0;
  return dir->path;
}

// Opens the top of a walk named by wide text (length units).
u32 openTop(const WCHAR* wide, size_t length, tWalkDir** dir) {
  // The names below are joined onto the full path, which is what the system makes of the
  // text: "tree " opens tree, and "tree /a" would name another entry than tree's a.
  WCHAR* full = nullptr;
  DWORD needed = GetFullPathNameW(wide, 0, nullptr, nullptr);
  if (needed != 0) {
    full = static_cast<WCHAR*>(moduleAllocate(static_cast<size_t>(needed) * sizeof(WCHAR)));
    if (full == nullptr) return kFsErrorNotEnoughMemory;
    DWORD units = GetFullPathNameW(wide, needed, full, nullptr);
    if (units == 0 || units >= needed) {
      moduleRelease(full);
      full = nullptr;
    } else {
      length = units;
    }
  }
  // The top is removed by its caller's text afterwards, so this handle takes no DELETE.
  u32 error = openWalkDir(full != nullptr ? full : wide, length, 0, 0, dir);
  moduleRelease(full);
  return error;
}

u32 walkOpenTop(const char* path, tWalkDir** dir) {
  size_t length;
  WCHAR* wide = widePath(path, &length);
  if (wide == nullptr) return kFsErrorNotEnoughMemory;
  u32 error = openTop(wide, length, dir);
  moduleRelease(wide);
  return error;
}
u32 walkOpenTopW(const tWChar* path, tWalkDir** dir) { return openTop(path, wcslen(path), dir); }

u32 walkOpen(tWalkDir* parent, const tWalkEntry& entry, tWalkDir** dir) {
  const WCHAR* path = entryPath(parent, entry);
  size_t length = entry.length < MAX_PATH ? entry.length : MAX_PATH;
  return openWalkDir(path, parent->pathLength + length, DELETE, entry.id, dir, parent, length);
}

u32 walkRead(tWalkDir* dir, tWalkEntry& entry) {
  for (;;) {
    if (dir->offset >= kListingBuffer) {
      FILE_INFO_BY_HANDLE_CLASS kind =
          dir->started ? FileIdBothDirectoryInfo : FileIdBothDirectoryRestartInfo;
      dir->started = true;
      if (!GetFileInformationByHandleEx(dir->handle, kind, dir->listing, sizeof dir->listing))
        return failure(GetLastError());  // ERROR_NO_MORE_FILES at the end
      dir->offset = 0;
    }
    const FILE_ID_BOTH_DIR_INFO* info =
        reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(dir->listing + dir->offset);
    dir->offset = info->NextEntryOffset != 0 ? dir->offset + info->NextEntryOffset : kListingBuffer;
    size_t length = info->FileNameLength / sizeof(WCHAR);
    const WCHAR* name = info->FileName;
    if ((length == 1 && name[0] == L'.') || (length == 2 && name[0] == L'.' && name[1] == L'.'))
      continue;
    if (length > MAX_PATH) length = MAX_PATH;
    memcpy(dir->name, name, length * sizeof(WCHAR));
    dir->name[length] = 0;
    DWORD attributes = info->FileAttributes;
    // For a reparse point the listing carries its tag where the EA size would be.
    bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && isLinkTag(info->EaSize);
    entry.name = dir->name;
    entry.length = length;
    entry.kind = link                                      ? kWalkLink
                 : (attributes & FILE_ATTRIBUTE_DIRECTORY) ? kWalkDirectory
                                                           : kWalkFile;
    entry.id = static_cast<uint64_t>(info->FileId.QuadPart);
    return kFsErrorNone;
  }
}

// A file or link entry of a held directory as listed: opened relative to the directory (by
// its path only where the system has no relative opens) and judged on its handle by
// refusalFor: still the object listed (file id), in its place (the handle's name), and a link
// still the link itself. remove: deleted through that handle and confirmed gone; otherwise
// (the dry run) only answered, with the read-only attribute as the delete would answer it.
u32 handleWalkEntry(tWalkDir* parent, const tWalkEntry& entry, bool remove) {
  const bool link = entry.kind == kWalkLink;
  HANDLE handle = INVALID_HANDLE_VALUE;
  u32 error = openRelative(parent->handle, entry.name, entry.length, DELETE | FILE_READ_ATTRIBUTES,
                           kShareAll, link ? 0 : kFileNonDirectoryFile, &handle);
  tPlace place = kPlaceUnknown;
  if (error == kFsErrorGeneral) {
    tSystemPath system(entryPath(parent, entry));
    if (system.text() == nullptr) return failure(system.error());
    handle = CreateFileW(system.text(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                         OPEN_EXISTING, kOpenEntryFlags, nullptr);
    error = handle == INVALID_HANDLE_VALUE ? failure(GetLastError()) : kFsErrorNone;
  } else if (error == kFsErrorNone) {
    place = placeOf(handle, parent->names, entry.name, entry.length);
  }
  if (error != kFsErrorNone) return error;
  tHandleFacts facts = {};
  u32 refusal = factsOf(handle, facts) ? refusalFor(handle, facts, link ? kExpectLink : kExpectFile,
                                                    entry.id, place, link)
                                       : failure(GetLastError());
  if (refusal == kFsErrorNone && !remove && (facts.attributes & FILE_ATTRIBUTE_READONLY))
    refusal = failure(ERROR_ACCESS_DENIED);
  if (refusal != kFsErrorNone || !remove) {
    CloseHandle(handle);
    return refusal;
  }
  return deleteThrough(handle, parent->handle, entry.name, entry.length, facts.id,
                       entryPath(parent, entry));
}

u32 walkRemove(tWalkDir* parent, const tWalkEntry& entry) {
  return handleWalkEntry(parent, entry, true);
}

u32 walkRemoveDirectory(tWalkDir* parent, tWalkDir* dir, const tWalkEntry& entry) {
  // Through the handle held since the check: the very directory that was emptied.
  HANDLE handle = dir->handle;
  dir->handle = INVALID_HANDLE_VALUE;
  releaseDir(dir);
  return deleteThrough(handle, parent->handle, entry.name, entry.length, entry.id,
                       entryPath(parent, entry));
}

void walkClose(tWalkDir* dir) { releaseDir(dir); }

// What the removal of a file or link entry would meet on its handle, short of the delete.
u32 walkCheckRemovable(tWalkDir* parent, const tWalkEntry& entry) {
  if (entry.kind == kWalkDirectory) return kFsErrorNone;
  return handleWalkEntry(parent, entry, false);
}

u32 walkCheckWritable(tWalkDir*) { return kFsErrorNone; }

// What a single removal of path would meet on the entry's checked handle, short of the delete,
// so that a dry run stops at its top where removeLink or deleteFile would (under Wine every
// host link). A directory is checked only on removal, as the walk checks its directories.
u32 checkRemovableAt(const tSystemPath& system) {
  if (system.text() == nullptr) return failure(system.error());
  u32 attributes;
  if (entryAttributes(system.text(), attributes) != kFsErrorNone) return kFsErrorNone;
  const bool reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !reparse) return kFsErrorNone;
  tNamedEntry entry(system.text(), FILE_READ_ATTRIBUTES);
  if (entry.error != kFsErrorNone) {
    if ((entry.error == ERROR_FILE_NOT_FOUND || entry.error == ERROR_CANT_RESOLVE_FILENAME) &&
        isUndescribedEntry(system.text()))
      return ownRefusal(kFsErrorStoppedOnLink);
    return kFsErrorNone;  // not to be told beforehand
  }
  tExpect expect = reparse && isLinkAt(system) ? kExpectLink : kExpectFile;
  return refusalFor(entry.handle, entry.facts, expect, 0, entry.place, entry.shownLink);
}
u32 checkRemovable(const char* path) {
  tSystemPath system(path);
  return checkRemovableAt(system);
}
u32 checkRemovableW(const tWChar* path) {
  tSystemPath system(path);
  return checkRemovableAt(system);
}

// The file id checked at the open. The volume is not asked for: a directory of another volume
// is reached only through a volume mount point, a reparse point the walk never opens, and the
// query costs Wine about 600 microseconds a call.
u32 walkIdentity(tWalkDir* dir, tWalkIdentity& identity) {
  identity.device = 0;
  identity.object = dir->id;
  identity.mount = 0;
  identity.mountRoot = false;  // a volume mount point is a reparse point, never opened
  return kFsErrorNone;
}

// Windows opens nothing relative to a handle by "..": the parent is its path without the last
// component, which the caller checks against the identity it recorded.
u32 walkOpenParent(tWalkDir* child, tWalkDir** parent) {
  size_t end = child->pathLength;
  if (end != 0) --end;  // the closing '/'
  while (end != 0 && child->path[end - 1] != L'/') --end;
  if (end == 0) return ownRefusal(kFsErrorPathNotFound);
  return openWalkDir(child->path, end - 1, DELETE, 0, parent);
}

u32 walkTakeOsError() {
  u32 error = tWalkOsError;
  tWalkOsError = 0;
  return error;
}

// Whether text begins with prefix, its letters in any case.
bool startsWithAnyCase(const WCHAR* text, const WCHAR* prefix) {
  for (; *prefix != 0; ++text, ++prefix) {
    WCHAR a = *text >= L'a' && *text <= L'z' ? WCHAR(*text - 32) : *text;
    WCHAR b = *prefix >= L'a' && *prefix <= L'z' ? WCHAR(*prefix - 32) : *prefix;
    if (a != b) return false;
  }
  return true;
}

// A drive root ("C:\") or a share root ("\\server\share\"), in any of the full forms, the
// NT form \??\ (which the system takes as it stands) included. No allocation: a text too
// long for the buffers is no root.
const size_t kRootTextRoom = MAX_PATH * 2;

// The same on wide text of fewer than kRootTextRoom units.
bool isRootText(const WCHAR* wide) {
  WCHAR full[kRootTextRoom];
  DWORD units;
  if (wide[0] == L'\\' && wide[1] == L'?' && wide[2] == L'?' && wide[3] == L'\\') {
    units = static_cast<DWORD>(wcslen(wide));  // never resolved: "C:\??\..." is another path
    memcpy(full, wide, (units + 1) * sizeof(WCHAR));
  } else {
    units = GetFullPathNameW(wide, sizeof full / sizeof full[0], full, nullptr);
    if (units == 0 || units >= sizeof full / sizeof full[0]) return false;
  }
  const WCHAR* p = full;
  for (DWORD i = 0; i < units; ++i) {
    if (full[i] == L'/') full[i] = L'\\';
  }
  while (units > 0 && full[units - 1] == L'\\') full[--units] = 0;
  if (startsWithAnyCase(p, L"\\\\?\\UNC\\") || startsWithAnyCase(p, L"\\??\\UNC\\")) {
    p += 8;
  } else if (devicePrefixLength(p) != 0) {
    // A drive ("\\?\C:") or a volume ("\\?\Volume{...}") with nothing after it; "\\?\C:\sub"
    // is no share.
    p += 4;
    return p[0] != 0 && wcschr(p, L'\\') == nullptr;
  } else if (wcsncmp(p, L"\\\\", 2) == 0) {
    p += 2;
  } else {
    return wcslen(p) == 2 && p[1] == L':';  // "C:" once the closing separator is gone
  }
  // A share: server, one separator, share name, nothing after.
  const WCHAR* slash = wcschr(p, L'\\');
  return slash != nullptr && slash != p && slash[1] != 0 && wcschr(slash + 1, L'\\') == nullptr;
}

bool isRootDirectory(const char* path) {
  WCHAR wide[kRootTextRoom];
  UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  if (MultiByteToWideChar(codePage, 0, path, -1, wide, kRootTextRoom) <= 0) return false;
  return isRootText(wide);
}
bool isRootDirectoryW(const tWChar* path) {
  return wcslen(path) < kRootTextRoom && isRootText(path);
}

}  // namespace

tFsCalls& fsCalls() {
  static tFsCalls calls = {ZORAKU_FS_CALLS(ZORAKU_SEAM_DEFAULT)};
  return calls;
}

}  // namespace nOs
}  // namespace nZORAK100
