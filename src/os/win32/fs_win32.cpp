// The file-system seam over Win32 calls.
//
// WARNING: only Win32 code goes here; the portable algorithms live in src/filesystem/.
//
// The listing, the path queries and the single removals are the plain calls (FindFirstFile,
// GetFileAttributes, CreateDirectory, RemoveDirectory, DeleteFile), in their wide forms; a
// path too long for the plain calls is handed over in the \\?\ form of its full path
// (tSystemPath). Every removal that the system reports as done is checked afterwards
// (confirmRemoved): Wine deletes when the last handle closes and drops a refusal there.
// The tree walk is held together by handles:
//   - every directory of the walk is held open, without delete sharing, from the moment it is
//     checked until it is removed, so no other Windows program can rename or replace it
//     meanwhile; its entries are read from that handle (FileIdBothDirectoryInfo), never
//     through its path;
//   - an entry is opened with FILE_FLAG_OPEN_REPARSE_POINT and must, on its handle, still be
//     what the listing saw: a reparse point that stands for another name (symbolic link,
//     junction) is never entered, and an object whose file id differs from the listed one is
//     refused, which catches a link that the OS followed on open (Wine does) and any other
//     replacement;
//   - removal goes through the checked handle (a delete disposition), so a link goes as the
//     link itself; where the OS cannot show a link on its handle, the link is refused rather
//     than removed by path.
// The window that remains: an entry is still reached by its path (the held parent's path plus
// its name) when it is opened. A program that can rename a held directory anyway (a host
// process under Wine, or a driver) can redirect that open; the id check refuses what it
// reaches unless it is the very object listed.
#include <taviru/language.h>
#include "os/fs.h"

#include <windows.h>
#include <winioctl.h>

#include <string.h>

#include "frame/allocation.h"

namespace nZORAK100 {
namespace nOs {
namespace {

// ---- Paths handed to the wide calls -------------------------------------------------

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
  static bool isSeparator(WCHAR c) { return c == L'\\' || c == L'/'; }

  void makeLong(const WCHAR* path, bool search) {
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

u32 winFindFirstA(const char* searchText, tFindRecordA& record) {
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

u32 winFindNextA(tFindRecordA& record) {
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

void winFindCloseA(tFindRecordA& record) {
  tSearchA* search = static_cast<tSearchA*>(record.search);
  FindClose(search->handle);
  moduleRelease(search->wide);
}

u32 winFindFirstW(const tWChar* searchText, tFindRecordW& record) {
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

u32 winFindNextW(tFindRecordW& record) {
  tSearchW* search = static_cast<tSearchW*>(record.search);
  if (!FindNextFileW(search->handle, &search->data)) return GetLastError();
  record.length = wcslen(search->data.cFileName);
  return kFsErrorNone;
}

void winFindCloseW(tFindRecordW& record) {
  FindClose(static_cast<tSearchW*>(record.search)->handle);
}

void winClearLastError() { SetLastError(0); }

// ---- Path queries and changes --------------------------------------------------------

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

u32 outcome(BOOL done) { return done ? kFsErrorNone : failure(GetLastError()); }

u32 winGetAttributesA(const char* path) {
  tSystemPath system(path);
  return system.text() != nullptr ? GetFileAttributesW(system.text()) : kFsNoAttributes;
}
u32 winGetAttributesW(const tWChar* path) {
  tSystemPath system(path);
  return system.text() != nullptr ? GetFileAttributesW(system.text()) : kFsNoAttributes;
}
u32 winQueryAttributes(const char* path, u32& attributes) {
  attributes = kFsNoAttributes;
  tSystemPath system(path);
  if (system.text() == nullptr) return failure(system.error());
  attributes = GetFileAttributesW(system.text());
  if (attributes != kFsNoAttributes) return kFsErrorNone;
  DWORD error = GetLastError();
  return failure(error != 0 ? error : kFsErrorGeneral);  // no attributes is never success
}

// Reparse points that stand for another name: symbolic links, junctions, mount points. A tag
// of 0 is one the system did not report (Wine shows host links so); it counts as a link.
#ifndef IsReparseTagNameSurrogate  // not in every set of Windows headers
#define IsReparseTagNameSurrogate(tag) (((tag) & 0x20000000) != 0)
#endif
bool isLinkTag(DWORD tag) { return tag == 0 || IsReparseTagNameSurrogate(tag); }

bool handleShowsLink(HANDLE handle, bool* followed);

bool winIsLink(const char* path) {
  tSystemPath system(path);
  if (system.text() == nullptr) return false;
  DWORD attributes = GetFileAttributesW(system.text());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  HANDLE handle = CreateFileW(system.text(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) return true;  // a reparse point whose tag stays unknown
  bool followed = false;
  bool link = handleShowsLink(handle, &followed);
  CloseHandle(handle);
  return link || followed;
}

u32 confirmRemoved(const WCHAR* path, u64 id);

u32 winCreateDirectory(const char* path) {
  tSystemPath system(path);
  if (system.text() == nullptr) return failure(system.error());
  return outcome(CreateDirectoryW(system.text(), nullptr));
}

u32 winRemoveDirectory(const char* path) {
  tSystemPath system(path);
  if (system.text() == nullptr) return failure(system.error());
  if (!RemoveDirectoryW(system.text())) return failure(GetLastError());
  return confirmRemoved(system.text(), 0);
}

u32 winDeleteFile(const char* path) {
  tSystemPath system(path);
  if (system.text() == nullptr) return failure(system.error());
  if (!DeleteFileW(system.text())) return failure(GetLastError());
  return confirmRemoved(system.text(), 0);
}

// ---- Handles of the walk -------------------------------------------------------------

// A narrow path in wide text, through the code page the A functions use.
WCHAR* widePath(const char* path, size_t* length) {
  UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  int units = MultiByteToWideChar(codePage, 0, path, -1, nullptr, 0);
  if (units <= 0) return nullptr;
  WCHAR* wide = static_cast<WCHAR*>(moduleAllocate((static_cast<size_t>(units) + 1) * sizeof(WCHAR)));
  if (wide == nullptr) return nullptr;
  MultiByteToWideChar(codePage, 0, path, -1, wide, units);
  *length = static_cast<size_t>(units) - 1;
  return wide;
}

const DWORD kShareWithoutDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
const DWORD kOpenEntryFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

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
  struct tStatusBlock {
    union {
      LONG status;
      void* pointer;
    };
    ULONG_PTR information;
  };
  typedef LONG(NTAPI * tQueryInformationFile)(HANDLE, tStatusBlock*, void*, ULONG, ULONG);
  static tQueryInformationFile query = reinterpret_cast<tQueryInformationFile>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationFile")));
  const ULONG kFileInternalInformation = 6;
  if (query != nullptr) {
    tStatusBlock io;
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

// Deletes what handle refers to once it is closed, and confirms that it went; the handle is
// closed either way. path and id name the object as in confirmRemoved.
u32 deleteThroughHandle(HANDLE handle, const WCHAR* path, u64 id) {
  // Set by position: some headers' DeleteFile macro renames the member.
  FILE_DISPOSITION_INFO disposition = {TRUE};
  u32 error = outcome(SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                                 sizeof disposition));
  CloseHandle(handle);
  return error == kFsErrorNone ? confirmRemoved(path, id) : error;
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

// Removes a file or a link (the link itself) named by a wide path; listedId as in sameObject.
u32 removeEntryAt(const WCHAR* path, bool expectLink, u64 listedId) {
  tSystemPath system(path);
  if (system.text() == nullptr) return failure(system.error());
  HANDLE handle = CreateFileW(system.text(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                              OPEN_EXISTING, kOpenEntryFlags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failure(GetLastError());
  tHandleFacts facts = {};
  if (!factsOf(handle, facts)) {
    u32 error = failure(GetLastError());
    CloseHandle(handle);
    return error;
  }
  // Whether the open followed a link; for other entries the id check answers that.
  bool followed = false;
  if (expectLink && !(facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    DWORD shown = GetFileAttributesW(system.text());
    followed = shown != INVALID_FILE_ATTRIBUTES && (shown & FILE_ATTRIBUTE_REPARSE_POINT);
  }
  u32 refusal = kFsErrorNone;
  if (followed) {
    refusal = kFsErrorStoppedOnLink;  // the OS followed the link: it cannot remove it itself
  } else if (!sameObject(listedId, facts.id)) {
    refusal = kFsErrorStoppedOnLink;  // not what was listed: reached through a new link?
  } else if (expectLink && !facts.link) {
    refusal = kFsErrorStoppedOnLink;  // the OS followed the link: it cannot remove it itself
  } else if (!facts.link && (facts.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    refusal = kFsErrorAccessDenied;   // a directory now, as DeleteFile would say
  } else if (isVolumeMountPoint(handle, facts.tag)) {
    refusal = kFsErrorAccessDenied;   // another volume: never crossed, never removed
  }
  if (refusal != kFsErrorNone) {
    CloseHandle(handle);
    return ownRefusal(refusal);
  }
  return deleteThroughHandle(handle, path, facts.id);
}

u32 winRemoveLink(const char* path) {
  tSystemPath system(path);
  if (system.text() == nullptr) return failure(system.error());
  return removeEntryAt(system.text(), true, 0);
}

const LONG kStatusDeletePending = static_cast<LONG>(0xC0000056);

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

// A removal that the system reported as done must have happened: the entry at path is gone,
// or it is delete-pending (another handle is still open on it), or the name now holds another
// object than id (0: unknown, then whatever holds the name counts as the entry). Wine deletes
// only when the last handle closes and drops a refusal there (an immutable file, a directory
// the server may not write), so a removal it reported can still have left the entry in place:
// that is ERROR_ACCESS_DENIED here.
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
    return ownRefusal(kFsErrorAccessDenied);
  }
  FILE_STANDARD_INFO standard;
  bool pending =
      GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
      standard.DeletePending;
  bool other = id != 0 && !sameObject(id, fileIndexOf(handle));
  CloseHandle(handle);
  return pending || other ? kFsErrorNone : ownRefusal(kFsErrorAccessDenied);
}

// ---- The tree walk -----------------------------------------------------------------

const size_t kListingBuffer = 16384;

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
typedef LONG(NTAPI* tNtCreateFile)(HANDLE*, ACCESS_MASK, tNtObjectAttributes*, tNtStatusBlock*,
                                   LARGE_INTEGER*, ULONG, ULONG, ULONG, ULONG, void*, ULONG);
typedef ULONG(NTAPI* tRtlNtStatusToDosError)(LONG);

const ULONG kObjCaseInsensitive = 0x40;
const ULONG kFileOpen = 1;
const ULONG kFileDirectoryFile = 0x1;
const ULONG kFileSynchronousIoNonalert = 0x20;
const ULONG kFileNonDirectoryFile = 0x40;
const ULONG kFileOpenForBackupIntent = 0x4000;
const ULONG kFileOpenReparsePoint = 0x200000;

struct tNtCalls {
  tNtCreateFile create;
  tRtlNtStatusToDosError toDosError;
};

const tNtCalls& ntCalls() {
  static const tNtCalls calls = [] {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    tNtCalls c;
    c.create = reinterpret_cast<tNtCreateFile>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtCreateFile")));
    c.toDosError = reinterpret_cast<tRtlNtStatusToDosError>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
    if (c.create == nullptr || c.toDosError == nullptr) c.create = nullptr;
    return c;
  }();
  return calls;
}

// Opens name (length units) relative to the directory handle root; the Win32 error on failure.
// kFsErrorGeneral without the NT calls, so that the caller falls back to the path.
u32 openRelative(HANDLE root, const WCHAR* name, size_t length, ACCESS_MASK access, ULONG share,
                 ULONG options, HANDLE* handle) {
  const tNtCalls& nt = ntCalls();
  if (nt.create == nullptr || length * sizeof(WCHAR) > 0xFFFE) return kFsErrorGeneral;
  tNtName text = {static_cast<USHORT>(length * sizeof(WCHAR)),
                  static_cast<USHORT>(length * sizeof(WCHAR)), name};
  tNtObjectAttributes attributes = {sizeof attributes, root, &text, kObjCaseInsensitive,
                                    nullptr, nullptr};
  tNtStatusBlock io;
  LONG status = nt.create(handle, access | SYNCHRONIZE, &attributes, &io, nullptr, 0, share,
                          kFileOpen,
                          options | kFileOpenReparsePoint | kFileOpenForBackupIntent |
                              kFileSynchronousIoNonalert,
                          nullptr, 0);
  if (status >= 0) return kFsErrorNone;
  *handle = INVALID_HANDLE_VALUE;
  return failure(nt.toDosError(status));
}

}  // namespace

struct tWalkDir {
  HANDLE handle;
  WCHAR* path;        // with a closing '/'
  size_t pathLength;
  bool started;
  u64 id;             // the file id, checked when it was opened
  size_t offset;      // of the next record in listing, or kListingBuffer when none is left
  alignas(8) unsigned char listing[kListingBuffer];
  WCHAR name[MAX_PATH + 1];
};

namespace {

void releaseDir(tWalkDir* dir) {
  if (dir->handle != INVALID_HANDLE_VALUE) CloseHandle(dir->handle);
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
      dir->handle = CreateFileW(system.text(), kAccess | SYNCHRONIZE, kShareWithoutDelete,
                                nullptr, OPEN_EXISTING, kOpenEntryFlags, nullptr);
    }
    error = system.text() == nullptr ? failure(system.error())
            : dir->handle == INVALID_HANDLE_VALUE ? failure(GetLastError()) : kFsErrorNone;
  }
  tHandleFacts facts = {};
  if (error == kFsErrorNone && !factsOf(dir->handle, facts)) error = failure(GetLastError());
  if (error == kFsErrorNone) {
    // Held now, the entry can no longer be replaced by other programs. A link the open went
    // through shows in the id (the target's, not the one listed); where no id was listed, by
    // a reparse point that the path shows and the handle does not.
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

u32 winWalkOpenTop(const char* path, tWalkDir** dir) {
  size_t length;
  WCHAR* wide = widePath(path, &length);
  if (wide == nullptr) return kFsErrorNotEnoughMemory;
  // The names below are joined onto the full path, which is what the system makes of the
  // text: "tree " opens tree, and "tree /a" would name another entry than tree's a.
  WCHAR* full = nullptr;
  DWORD needed = GetFullPathNameW(wide, 0, nullptr, nullptr);
  if (needed != 0) {
    full = static_cast<WCHAR*>(moduleAllocate(static_cast<size_t>(needed) * sizeof(WCHAR)));
    if (full == nullptr) {
      moduleRelease(wide);
      return kFsErrorNotEnoughMemory;
    }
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
  moduleRelease(wide);
  return error;
}

u32 winWalkOpen(tWalkDir* parent, const tWalkEntry& entry, tWalkDir** dir) {
  const WCHAR* path = entryPath(parent, entry);
  size_t length = entry.length < MAX_PATH ? entry.length : MAX_PATH;
  return openWalkDir(path, parent->pathLength + length, DELETE, entry.id, dir, parent, length);
}

u32 winWalkRead(tWalkDir* dir, tWalkEntry& entry) {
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
    entry.kind = link ? kWalkLink : (attributes & FILE_ATTRIBUTE_DIRECTORY) ? kWalkDirectory
                                                                           : kWalkFile;
    entry.id = static_cast<uint64_t>(info->FileId.QuadPart);
    return kFsErrorNone;
  }
}

// A file as listed: opened relative to the held parent, and deleted through that handle when
// it is still the object listed (its file id). That one check is what the open of a link's
// target (Wine follows links on open) or any replacement fails; a file cannot turn into a
// directory or a link under the same id. Links keep the fuller checks of removeEntryAt.
u32 removeFileRelative(tWalkDir* parent, const tWalkEntry& entry) {
  HANDLE handle;
  u32 error = openRelative(parent->handle, entry.name, entry.length, DELETE, kShareAll,
                           kFileNonDirectoryFile, &handle);
  if (error != kFsErrorNone) return error;
  if (!sameObject(entry.id, fileIndexOf(handle))) {
    CloseHandle(handle);
    return ownRefusal(kFsErrorStoppedOnLink);
  }
  return deleteThroughHandle(handle, entryPath(parent, entry), entry.id);
}

u32 winWalkRemove(tWalkDir* parent, const tWalkEntry& entry) {
  if (entry.kind == kWalkFile && ntCalls().create != nullptr)
    return removeFileRelative(parent, entry);
  return removeEntryAt(entryPath(parent, entry), entry.kind == kWalkLink, entry.id);
}

u32 winWalkRemoveDirectory(tWalkDir* parent, tWalkDir* dir, const tWalkEntry& entry) {
  // Through the handle held since the check: the very directory that was emptied.
  HANDLE handle = dir->handle;
  dir->handle = INVALID_HANDLE_VALUE;
  releaseDir(dir);
  return deleteThroughHandle(handle, entryPath(parent, entry), entry.id);
}

void winWalkClose(tWalkDir* dir) { releaseDir(dir); }

// What the system answers when the removal meets the read-only attribute.
u32 winWalkCheckRemovable(tWalkDir* parent, const tWalkEntry& entry) {
  if (entry.kind != kWalkFile) return kFsErrorNone;
  tSystemPath system(entryPath(parent, entry));
  if (system.text() == nullptr) return failure(system.error());
  DWORD attributes = GetFileAttributesW(system.text());
  if (attributes == INVALID_FILE_ATTRIBUTES) return failure(GetLastError());
  if (attributes & FILE_ATTRIBUTE_READONLY) return failure(ERROR_ACCESS_DENIED);
  return kFsErrorNone;
}

u32 winWalkCheckWritable(tWalkDir*) { return kFsErrorNone; }
u32 winCheckRemovable(const char*) { return kFsErrorNone; }

// The file id checked at the open. The volume is not asked for: a directory of another volume
// is reached only through a volume mount point, a reparse point the walk never opens, and the
// query costs Wine about 600 microseconds a call.
u32 winWalkIdentity(tWalkDir* dir, tWalkIdentity& identity) {
  identity.device = 0;
  identity.object = dir->id;
  identity.mount = 0;
  identity.mountRoot = false;  // a volume mount point is a reparse point, never opened
  return kFsErrorNone;
}

// Windows opens nothing relative to a handle by "..": the parent is its path without the last
// component, which the caller checks against the identity it recorded.
u32 winWalkOpenParent(tWalkDir* child, tWalkDir** parent) {
  size_t end = child->pathLength;
  if (end != 0) --end;  // the closing '/'
  while (end != 0 && child->path[end - 1] != L'/') --end;
  if (end == 0) return ownRefusal(kFsErrorPathNotFound);
  return openWalkDir(child->path, end - 1, DELETE, 0, parent);
}

u32 winWalkTakeOsError() {
  u32 error = tWalkOsError;
  tWalkOsError = 0;
  return error;
}

// A drive root ("C:\") or a share root ("\\server\share\"), in any of the full forms.
// No allocation: a text too long for the buffers is no root.
bool winIsRootDirectory(const char* path) {
  WCHAR wide[MAX_PATH * 2];
  UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  if (MultiByteToWideChar(codePage, 0, path, -1, wide, sizeof wide / sizeof wide[0]) <= 0)
    return false;
  WCHAR full[MAX_PATH * 2];
  DWORD units = GetFullPathNameW(wide, sizeof full / sizeof full[0], full, nullptr);
  if (units == 0 || units >= sizeof full / sizeof full[0]) return false;
  const WCHAR* p = full;
  for (DWORD i = 0; i < units; ++i) {
    if (full[i] == L'/') full[i] = L'\\';
  }
  while (units > 0 && full[units - 1] == L'\\') full[--units] = 0;
  if (wcsncmp(p, L"\\\\?\\UNC\\", 8) == 0) {
    p += 8;
  } else if (wcsncmp(p, L"\\\\?\\", 4) == 0 || wcsncmp(p, L"\\\\.\\", 4) == 0) {
    p += 4;
  } else if (wcsncmp(p, L"\\\\", 2) == 0) {
    p += 2;
  } else {
    return wcslen(p) == 2 && p[1] == L':';  // "C:" once the closing separator is gone
  }
  if (p[0] != 0 && p[1] == L':' && p[2] == 0) return true;  // "\\?\C:"
  // A share: server, one separator, share name, nothing after.
  const WCHAR* slash = wcschr(p, L'\\');
  return slash != nullptr && slash != p && slash[1] != 0 && wcschr(slash + 1, L'\\') == nullptr;
}

}  // namespace

tFsCalls& fsCalls() {
  static tFsCalls calls = {
      winFindFirstA,      winFindNextA,       winFindCloseA,   winFindFirstW,
      winFindNextW,       winFindCloseW,      winClearLastError,
      winGetAttributesA,  winGetAttributesW,  winQueryAttributes, winIsLink, winCreateDirectory,
      winRemoveDirectory, winDeleteFile,      winRemoveLink,
      winWalkOpenTop,     winWalkOpen,        winWalkRead,     winWalkRemove,
      winWalkRemoveDirectory, winWalkClose, winWalkIdentity, winWalkOpenParent,
      winWalkTakeOsError,     winIsRootDirectory,  winWalkCheckRemovable,
      winWalkCheckWritable,   winCheckRemovable,
  };
  return calls;
}

}  // namespace nOs
}  // namespace nZORAK100
