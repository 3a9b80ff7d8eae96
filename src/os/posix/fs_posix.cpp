// The file-system seam over POSIX calls.
//
// WARNING: only code that is valid on every POSIX system we build for goes here; the portable
// algorithms live in src/filesystem/. This file turns POSIX into the Windows shapes the seam
// speaks: the directory search (opendir/readdir with the Windows wildcard rules), attribute
// words from lstat, and errno mapped onto the Win32 codes in one place (win32Error).
//
// Wide text is UTF-16 in the interface and UTF-8 on the file system. Invalid UTF-8 in a name
// becomes one lone surrogate per byte (U+DC80..U+DCFF), and such a surrogate becomes its byte
// again on the way back, so every name survives the round trip through a wide listing: the
// codec's kEscapeBrokenBytes (support/utf.h).
#include <taviru/language.h>
#include "os/fs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#endif

#include "frame/allocation.h"
#include "support/utf.h"
#include "support/wildcard.h"

namespace nZORAK100 {
namespace nOs {
namespace {

// ---- errno -> Win32 --------------------------------------------------------------------

u32 win32Error(int error) {
  switch (error) {
    case 0:
      return kFsErrorGeneral;  // a failure that set no errno still failed
    case ENOENT:
      return kFsErrorFileNotFound;
    case ENOTDIR:
      return kFsErrorNotADirectory;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:  // DeleteFile on a directory is refused access
    case EBUSY:
      return kFsErrorAccessDenied;
    case EEXIST:
      return kFsErrorAlreadyExists;
    case ENOTEMPTY:
      return kFsErrorDirectoryNotEmpty;
    case ENAMETOOLONG:
      return kFsErrorNameTooLong;
    case EMFILE:
    case ENFILE:
      return kFsErrorTooManyOpenFiles;
    case ENOMEM:
      return kFsErrorNotEnoughMemory;
    case ELOOP:
      return 1921;  // ERROR_CANT_RESOLVE_FILENAME
    case ENOSPC:
      return 112;  // ERROR_DISK_FULL
    case EIO:
      return 1117;  // ERROR_IO_DEVICE
    case EINVAL:
      return 87;  // ERROR_INVALID_PARAMETER
    default:
      return kFsErrorGeneral;
  }
}

// A directory that cannot be opened for a search: Windows says "path not found" for a
// missing one, which keeps it apart from "nothing matches".
u32 searchStartError(int error) {
  return error == ENOENT || error == ENOTDIR ? kFsErrorPathNotFound : win32Error(error);
}

// ---- UTF-16 <-> UTF-8 ----------------------------------------------------------------

// Writes text as UTF-8 and a terminator into out; false when it does not fit.
bool toUtf8(const tWChar* text, size_t length, char* out, size_t capacity) {
  nUtf::tConverted converted = nUtf::utf8FromUtf16(text, length, reinterpret_cast<uint8_t*>(out),
                                                   capacity, nUtf::kEscapeBrokenBytes);
  if (converted.written >= capacity) return false;
  out[converted.written] = '\0';
  return true;
}

// Decodes UTF-8 into out (room for length units: never more are needed); the unit count.
size_t toUtf16(const char* text, size_t length, tWChar* out) {
  return nUtf::utf16FromUtf8(reinterpret_cast<const uint8_t*>(text), length, out, length,
                             nUtf::kEscapeBrokenBytes)
      .written;
}

size_t wideLength(const tWChar* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// A wide path as a terminated UTF-8 path in a buffer of PATH_MAX; false when too long.
bool narrowPath(const tWChar* path, size_t length, char (&out)[PATH_MAX]) {
  return toUtf8(path, length, out, sizeof out);
}

// ---- The directory search --------------------------------------------------------------

struct tSearch {
  DIR* dir;
  const char* pattern;
  size_t patternLength;
};
struct tWideSearch {
  DIR* dir;
  const tWChar* pattern;
  size_t patternLength;
  tWChar name[NAME_MAX + 1];  // every byte of a name becomes at most one unit
};
static_assert(sizeof(tSearch) <= kFindRecordStorage && sizeof(tWideSearch) <= kFindRecordStorage,
              "the search state fits the record");

// The next matching entry; kFsErrorNoMoreFiles at the end.
u32 nextMatch(tFindRecordA& record) {
  tSearch* search = static_cast<tSearch*>(record.search);
  for (;;) {
    errno = 0;
    dirent* entry = readdir(search->dir);
    if (entry == nullptr) return errno == 0 ? kFsErrorNoMoreFiles : win32Error(errno);
    size_t length = strlen(entry->d_name);
    if (nFs::matchesWildcard(search->pattern, search->patternLength, entry->d_name, length)) {
      record.name = entry->d_name;
      record.length = length;
      return kFsErrorNone;
    }
  }
}

u32 nextMatch(tFindRecordW& record) {
  tWideSearch* search = static_cast<tWideSearch*>(record.search);
  for (;;) {
    errno = 0;
    dirent* entry = readdir(search->dir);
    if (entry == nullptr) return errno == 0 ? kFsErrorNoMoreFiles : win32Error(errno);
    size_t units = toUtf16(entry->d_name, strlen(entry->d_name), search->name);
    if (nFs::matchesWildcard(search->pattern, search->patternLength, search->name, units)) {
      search->name[units] = 0;
      record.name = search->name;
      record.length = units;
      return kFsErrorNone;
    }
  }
}

// The directory part of a search text ends at its last '/'; without one it is the current
// directory. '\' is an ordinary character of a POSIX name.
template <class C>
size_t directoryPartLength(const C* text, size_t length) {
  for (size_t i = length; i > 0; --i) {
    if (text[i - 1] == C('/')) return i;
  }
  return 0;
}

template <class tRecord, class tState>
u32 startSearch(tRecord& record, tState* state, const char* directory) {
  state->dir = opendir(directory);
  if (state->dir == nullptr) return searchStartError(errno);
  record.search = state;
  u32 error = nextMatch(record);
  if (error == kFsErrorNone) return kFsErrorNone;
  closedir(state->dir);
  return error == kFsErrorNoMoreFiles ? kFsErrorFileNotFound : error;
}

u32 findFirstA(const char* searchText, tFindRecordA& record) {
  size_t length = strlen(searchText);
  size_t split = directoryPartLength(searchText, length);
  char directory[PATH_MAX];
  if (split == 0) {
    strcpy(directory, ".");
  } else {
    if (split >= sizeof directory) return kFsErrorNameTooLong;
    memcpy(directory, searchText, split);
    directory[split] = '\0';
  }
  tSearch* state = ::new (nTAVIRU100::nLanguage::tPlace(), record.storage) tSearch;
  state->pattern = searchText + split;
  state->patternLength = length - split;
  return startSearch(record, state, directory);
}

u32 findFirstW(const tWChar* searchText, tFindRecordW& record) {
  size_t length = wideLength(searchText);
  size_t split = directoryPartLength(searchText, length);
  char directory[PATH_MAX];
  if (split == 0) {
    strcpy(directory, ".");
  } else if (!narrowPath(searchText, split, directory)) {
    return kFsErrorNameTooLong;
  }
  tWideSearch* state = ::new (nTAVIRU100::nLanguage::tPlace(), record.storage) tWideSearch;
  state->pattern = searchText + split;
  state->patternLength = length - split;
  return startSearch(record, state, directory);
}

u32 findNextA(tFindRecordA& record) { return nextMatch(record); }
u32 findNextW(tFindRecordW& record) { return nextMatch(record); }
void findCloseA(tFindRecordA& record) { closedir(static_cast<tSearch*>(record.search)->dir); }
void findCloseW(tFindRecordW& record) { closedir(static_cast<tWideSearch*>(record.search)->dir); }

void clearLastError() { errno = 0; }

// ---- Path queries and changes --------------------------------------------------------

// The attribute word of the entry st describes (lstat of path).
u32 attributesFrom(const char* path, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return kFsAttributeDirectory;
  // A regular file with no write bit at all counts as read-only, and is refused removal.
  if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return kFsAttributeReadOnly;
  if (S_ISLNK(st.st_mode)) {
    // A link to a directory counts as a directory, as a directory link does on Windows.
    // Where it leads is only a detail of the answer: a dangling link must not leave stat's
    // ENOENT behind, which would hide the error of a failed call before (mkdir's EEXIST).
    const int saved = errno;
    struct stat target;
    bool directory = stat(path, &target) == 0 && S_ISDIR(target.st_mode);
    errno = saved;
    return kFsAttributeReparsePoint | (directory ? kFsAttributeDirectory : 0);
  }
  return 0x80;  // FILE_ATTRIBUTE_NORMAL
}

u32 attributesOf(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0 ? attributesFrom(path, st) : kFsNoAttributes;
}

u32 getAttributesA(const char* path) { return attributesOf(path); }

u32 getAttributesW(const tWChar* path) {
  char narrow[PATH_MAX];
  if (!narrowPath(path, wideLength(path), narrow)) return kFsNoAttributes;
  return attributesOf(narrow);
}

bool isLink(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

// The errno behind the last failed walk call or removal of this thread (walkTakeOsError).
thread_local u32 tWalkOsError = 0;

u32 walkFailure(int error) {
  tWalkOsError = static_cast<u32>(error);
  return win32Error(error);
}
u32 walkRefusal(u32 code) {
  tWalkOsError = 0;
  return code;
}
u32 walkOutcome(int result) { return result == 0 ? kFsErrorNone : walkFailure(errno); }

u32 queryAttributes(const char* path, u32& attributes) {
  attributes = kFsNoAttributes;
  struct stat st;
  if (lstat(path, &st) == 0) {
    attributes = attributesFrom(path, st);
    return kFsErrorNone;
  }
  int error = errno;
  if (error != ENOENT && error != ENOTDIR) return walkFailure(error);
  // "entry/" asks for a directory: an entry that is there but none (a file, a dangling link)
  // is no missing entry but the wrong kind, as rmdir and rm say.
  size_t length = strlen(path);
  size_t end = length;
  while (end > 1 && path[end - 1] == '/') --end;
  if (end != length && end < PATH_MAX) {
    char entry[PATH_MAX];
    memcpy(entry, path, end);
    entry[end] = '\0';
    const bool there = lstat(entry, &st) == 0;
    errno = there ? ENOTDIR : error;
    if (there) {
      walkFailure(ENOTDIR);
      return kFsErrorNotADirectory;
    }
  }
  tWalkOsError = static_cast<u32>(error);
  return error == ENOENT ? kFsErrorFileNotFound : kFsErrorPathNotFound;
}

u32 createDirectory(const char* path) { return walkOutcome(mkdir(path, 0777)); }

u32 removeDirectory(const char* path) {
  if (rmdir(path) == 0) return kFsErrorNone;
  int error = errno;
  // RemoveDirectory takes a directory link away as the link.
  if (error == ENOTDIR && isLink(path)) return walkOutcome(unlink(path));
  return walkFailure(error);
}

u32 deleteFile(const char* path) { return walkOutcome(unlink(path)); }

// unlink never follows the link it is given.
u32 removeLink(const char* path) { return walkOutcome(unlink(path)); }

// ---- What the removal of an entry depends on ------------------------------------------
// The system refuses to remove an entry (fs/namei.c, may_delete) when its directory is not
// writable and searchable for the caller, when the directory is append-only, when the sticky
// rule keeps another user's entry, or when the entry itself is immutable or append-only; and
// it refuses a mount point (EBUSY). The walk takes these facts from one statx per directory
// it opens and, in the removal, per file it removes (the read-only rule needs the mode anyway);
// only the dry run asks the rest.

const int kImmutable = 0x10;   // FS_IMMUTABLE_FL
const int kAppendOnly = 0x20;  // FS_APPEND_FL

struct tFacts {
  tWalkIdentity identity;
  u32 mode;
  u32 owner;
  int flags;        // kImmutable and kAppendOnly as the entry has them ..
  bool flagsKnown;  // .. when the system said (statx attributes)
};

// The facts of name relative to directory (of directory itself for "" with AT_EMPTY_PATH),
// no link followed; 0 or the errno.
int factsAt(int directory, const char* name, int how, tFacts& facts) {
#if defined(__linux__) && defined(STATX_MNT_ID) && defined(STATX_ATTR_MOUNT_ROOT)
  struct statx sx;
  if (statx(directory, name, how | AT_SYMLINK_NOFOLLOW,
            STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_MNT_ID, &sx) == 0) {
    facts.identity.device = (static_cast<u64>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    facts.identity.object = sx.stx_ino;
    facts.identity.mount = (sx.stx_mask & STATX_MNT_ID) != 0 ? sx.stx_mnt_id : 0;
    facts.identity.mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                               (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    facts.mode = sx.stx_mode;
    facts.owner = sx.stx_uid;
    const u64 kFlagAttributes = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    facts.flagsKnown = (sx.stx_attributes_mask & kFlagAttributes) == kFlagAttributes;
    facts.flags = ((sx.stx_attributes & STATX_ATTR_IMMUTABLE) != 0 ? kImmutable : 0) |
                  ((sx.stx_attributes & STATX_ATTR_APPEND) != 0 ? kAppendOnly : 0);
    return 0;
  }
  if (errno != ENOSYS) return errno;
#endif
  struct stat st;
  if (fstatat(directory, name, &st, how | AT_SYMLINK_NOFOLLOW) != 0) return errno;
  // Kept apart from the statx form by the high word, which major numbers never reach.
  facts.identity.device = static_cast<u64>(st.st_dev) | (u64(1) << 63);
  facts.identity.object = st.st_ino;
  facts.identity.mount = 0;
  facts.identity.mountRoot = false;
  facts.mode = st.st_mode;
  facts.owner = st.st_uid;
  facts.flags = 0;
  facts.flagsKnown = false;
  return 0;
}

// The inode flags of an open descriptor, 0 when it cannot be asked.
int flagsOfDescriptor(int fd) {
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
  int flags = 0;
  return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
#else
  (void)fd;
  return 0;
#endif
}

// The flags of an entry, asked of FS_IOC_GETFLAGS where statx gave none (older kernels). That
// needs a descriptor of the entry: only a regular file or a directory is opened, without
// blocking, following or taking a terminal, so that no FIFO or device is ever touched.
int flagsOf(int directory, const char* name, const tFacts& facts) {
  if (facts.flagsKnown) return facts.flags;
  if (!S_ISREG(facts.mode) && !S_ISDIR(facts.mode)) return 0;
  int fd = openat(directory, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 0;
  int flags = flagsOfDescriptor(fd);
  close(fd);
  return flags;
}

// Whether the caller holds CAP_FOWNER, which lifts the sticky rule; true when it cannot tell,
// so that nothing is refused on a guess.
bool mayOverrideOwnership() {
#if defined(__linux__) && defined(SYS_capget)
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return true;
  return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
#else
  return true;
#endif
}

// What the system answers for removing entry (with entryFlags) from directory, as far as their
// facts tell: the sticky rule and an immutable or append-only entry (EPERM); 0 otherwise.
int entryRefusal(const tFacts& directory, const tFacts& entry, int entryFlags) {
  if ((directory.mode & S_ISVTX) != 0) {
    uid_t self = geteuid();
    if (self != entry.owner && self != directory.owner && !mayOverrideOwnership()) return EPERM;
  }
  return (entryFlags & (kImmutable | kAppendOnly)) != 0 ? EPERM : 0;
}

bool isOtherMount(const tWalkIdentity& directory, const tWalkIdentity& entry) {
  return entry.mountRoot || entry.device != directory.device ||
         (entry.mount != 0 && directory.mount != 0 && entry.mount != directory.mount);
}

// The seam's own refusals of a file: the read-only rule (a regular file with no write bit)
// and a file that is the root of another mount (bind-mounted over the entry: never unlinked).
u32 fileRefusal(const tFacts& directory, const tFacts& file) {
  if (S_ISREG(file.mode) && (file.mode & 0222) == 0) return walkRefusal(kFsErrorAccessDenied);
  if (isOtherMount(directory.identity, file.identity)) return walkRefusal(kFsErrorAccessDenied);
  return kFsErrorNone;
}

bool isPermissionError(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// ---- The tree walk ---------------------------------------------------------------------
// A tWalkDir holds a DIR* whose descriptor the walk uses for every call below it: openat with
// O_NOFOLLOW, unlinkat, statx without following. A directory replaced by a link after it was
// listed fails to open as a directory and is then removed as the link. Its own facts are taken
// from the descriptor when it is opened.

}  // namespace

struct tWalkDir {
  DIR* stream;
  tFacts facts = {};
};

namespace {

int descriptorOf(tWalkDir* dir) { return dirfd(dir->stream); }

const int kOpenDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// What a failed directory open found: a link, something else, or an error of its own.
u32 openFailure(int error, int parent, const char* name) {
  if (error == ELOOP) return walkRefusal(kFsErrorStoppedOnLink);
  if (error == ENOTDIR) {
    struct stat st;
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      return walkRefusal(kFsErrorStoppedOnLink);
    return walkRefusal(kFsErrorNotADirectory);
  }
  return walkFailure(error);
}

u32 wrapDescriptor(int fd, tWalkDir** dir) {
  tFacts facts = {};
  int error = factsAt(fd, "", AT_EMPTY_PATH, facts);
  void* block = error == 0 ? moduleAllocate(sizeof(tWalkDir)) : nullptr;
  if (error == 0 && block == nullptr) error = ENOMEM;
  DIR* stream = error == 0 ? fdopendir(fd) : nullptr;
  if (error == 0 && stream == nullptr) error = errno;
  if (error != 0) {
    moduleRelease(block);
    close(fd);
    return walkFailure(error);
  }
  tWalkDir* opened = ::new (nTAVIRU100::nLanguage::tPlace(), block) tWalkDir;
  opened->stream = stream;
  opened->facts = facts;
  *dir = opened;
  return kFsErrorNone;
}

void releaseDir(tWalkDir* dir) {
  closedir(dir->stream);
  moduleRelease(dir);
}

u32 walkOpenTop(const char* path, tWalkDir** dir) {
  int fd = open(path, kOpenDirectoryFlags);
  if (fd < 0) return openFailure(errno, AT_FDCWD, path);
  return wrapDescriptor(fd, dir);
}

u32 walkOpen(tWalkDir* parent, const tWalkEntry& entry, tWalkDir** dir) {
  int parentFd = descriptorOf(parent);
  int fd = openat(parentFd, entry.name, kOpenDirectoryFlags);
  if (fd < 0) return openFailure(errno, parentFd, entry.name);
  return wrapDescriptor(fd, dir);
}

u32 walkOpenParent(tWalkDir* child, tWalkDir** parent) {
  int fd = openat(descriptorOf(child), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return walkFailure(errno);
  return wrapDescriptor(fd, parent);
}

u32 walkIdentity(tWalkDir* dir, tWalkIdentity& identity) {
  identity = dir->facts.identity;
  return kFsErrorNone;
}

u32 walkRead(tWalkDir* dir, tWalkEntry& entry) {
  DIR* stream = dir->stream;
  for (;;) {
    errno = 0;
    dirent* e = readdir(stream);
    if (e == nullptr) return errno == 0 ? kFsErrorNoMoreFiles : walkFailure(errno);
    const char* name = e->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(dirfd(stream), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // gone since it was read
        return walkFailure(errno);
      }
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    entry.name = name;
    entry.length = strlen(name);
    entry.kind = type == DT_DIR ? kWalkDirectory : type == DT_LNK ? kWalkLink : kWalkFile;
    entry.id = 0;
    return kFsErrorNone;
  }
}

u32 walkCheckRemovable(tWalkDir* parent, const tWalkEntry& entry) {
  tFacts facts = {};
  int error = factsAt(descriptorOf(parent), entry.name, 0, facts);
  if (error != 0) return walkFailure(error);
  if (entry.kind == kWalkFile) {
    u32 refused = fileRefusal(parent->facts, facts);
    if (refused != kFsErrorNone) return refused;
  }
  error = entryRefusal(parent->facts, facts, flagsOf(descriptorOf(parent), entry.name, facts));
  // A directory the walk could not open may still be a mount point, which rmdir refuses.
  if (error == 0 && S_ISDIR(facts.mode) && isOtherMount(parent->facts.identity, facts.identity))
    error = EBUSY;
  return error != 0 ? walkFailure(error) : kFsErrorNone;
}

u32 walkCheckWritable(tWalkDir* dir) {
  int fd = descriptorOf(dir);
  if (faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0 && isPermissionError(errno))
    return walkFailure(errno);
  int flags = dir->facts.flagsKnown ? dir->facts.flags : flagsOfDescriptor(fd);
  return (flags & kAppendOnly) != 0 ? walkFailure(EPERM) : kFsErrorNone;
}

u32 walkRemove(tWalkDir* parent, const tWalkEntry& entry) {
  int fd = descriptorOf(parent);
  if (entry.kind == kWalkDirectory) return walkOutcome(unlinkat(fd, entry.name, AT_REMOVEDIR));
  if (entry.kind == kWalkFile) {
    tFacts facts = {};
    int error = factsAt(fd, entry.name, 0, facts);
    if (error != 0) return walkFailure(error);
    u32 refused = fileRefusal(parent->facts, facts);
    if (refused != kFsErrorNone) return refused;
  }
  return walkOutcome(unlinkat(fd, entry.name, 0));
}

u32 walkRemoveDirectory(tWalkDir* parent, tWalkDir* dir, const tWalkEntry& entry) {
  releaseDir(dir);
  return walkOutcome(unlinkat(descriptorOf(parent), entry.name, AT_REMOVEDIR));
}

void walkClose(tWalkDir* dir) { releaseDir(dir); }

u32 walkTakeOsError() {
  u32 error = tWalkOsError;
  tWalkOsError = 0;
  return error;
}

bool isRootDirectory(const char* path) {
  struct stat st, root;
  return lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && stat("/", &root) == 0 &&
         st.st_dev == root.st_dev && st.st_ino == root.st_ino;
}

u32 checkRemovable(const char* path) {
  size_t length = strlen(path);
  size_t split = directoryPartLength(path, length);
  const char* name = path + split;
  if (*name == '\0') return kFsErrorNone;
  char parent[PATH_MAX];
  if (split == 0) {
    strcpy(parent, ".");
  } else {
    if (split >= sizeof parent) return kFsErrorNone;  // too long to ask: the removal answers
    memcpy(parent, path, split);
    parent[split] = '\0';
  }
  // O_PATH: a directory the caller may write to but not read still answers.
  int directory = open(parent, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return kFsErrorNone;
  int refusal = 0;
  if (faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) != 0 && isPermissionError(errno))
    refusal = errno;
  tFacts held = {}, entry = {};
  if (refusal == 0 && factsAt(directory, "", AT_EMPTY_PATH, held) == 0 &&
      factsAt(directory, name, 0, entry) == 0) {
    if ((flagsOf(directory, ".", held) & kAppendOnly) != 0) refusal = EPERM;
    if (refusal == 0) refusal = entryRefusal(held, entry, flagsOf(directory, name, entry));
    if (refusal == 0 && !S_ISLNK(entry.mode) && isOtherMount(held.identity, entry.identity))
      refusal = EBUSY;
  }
  close(directory);
  return refusal != 0 ? walkFailure(refusal) : kFsErrorNone;
}

// ---- Wide forms: the narrow entries on the UTF-8 text -----------------------------------

// A wide path as the UTF-8 path the narrow entries take; ok() is false when it takes PATH_MAX
// bytes or more, which the system would refuse as ENAMETOOLONG.
class tUtf8Path {
 public:
  explicit tUtf8Path(const tWChar* path) : ok_(narrowPath(path, wideLength(path), text_)) {}
  bool ok() const { return ok_; }
  const char* text() const { return text_; }

 private:
  char text_[PATH_MAX];
  bool ok_;
};

u32 tooLong() { return walkFailure(ENAMETOOLONG); }

u32 queryAttributesW(const tWChar* path, u32& attributes) {
  tUtf8Path narrow(path);
  if (!narrow.ok()) {
    attributes = kFsNoAttributes;
    return tooLong();
  }
  return queryAttributes(narrow.text(), attributes);
}
bool isLinkW(const tWChar* path) {
  tUtf8Path narrow(path);
  return narrow.ok() && isLink(narrow.text());
}
u32 createDirectoryW(const tWChar* path) {
  tUtf8Path narrow(path);
  return narrow.ok() ? createDirectory(narrow.text()) : tooLong();
}
u32 removeDirectoryW(const tWChar* path) {
  tUtf8Path narrow(path);
  return narrow.ok() ? removeDirectory(narrow.text()) : tooLong();
}
u32 deleteFileW(const tWChar* path) {
  tUtf8Path narrow(path);
  return narrow.ok() ? deleteFile(narrow.text()) : tooLong();
}
u32 removeLinkW(const tWChar* path) {
  tUtf8Path narrow(path);
  return narrow.ok() ? removeLink(narrow.text()) : tooLong();
}
u32 walkOpenTopW(const tWChar* path, tWalkDir** dir) {
  tUtf8Path narrow(path);
  return narrow.ok() ? walkOpenTop(narrow.text(), dir) : tooLong();
}
bool isRootDirectoryW(const tWChar* path) {
  tUtf8Path narrow(path);
  return narrow.ok() && isRootDirectory(narrow.text());
}
u32 checkRemovableW(const tWChar* path) {
  tUtf8Path narrow(path);
  return narrow.ok() ? checkRemovable(narrow.text()) : kFsErrorNone;
}

}  // namespace

tFsCalls& fsCalls() {
  static tFsCalls calls = {ZORAKU_FS_CALLS(ZORAKU_SEAM_DEFAULT)};
  return calls;
}

}  // namespace nOs
}  // namespace nZORAK100
