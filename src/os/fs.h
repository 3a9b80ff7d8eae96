// The file-system seam: the directory search, attributes, creation and removal, and the
// directory walk of the tree removal. src/os/posix/fs_posix.cpp and src/os/win32/fs_win32.cpp
// fill the table; src/filesystem/ reaches the OS only through it, and tests replace entries to
// fail calls on purpose (tOsOverride<tFsCalls>).
//
// Outcomes are spoken in the Windows error vocabulary on every target: 0 is success and the
// kFsError... values below are the Win32 codes of the same meaning. The POSIX side maps errno
// onto them in one function, so the portable code tests one set of codes everywhere. Nothing
// here touches the thread's last error except clearLastError.
#ifndef ZORAKU_SRC_OS_FS_H
#define ZORAKU_SRC_OS_FS_H

#include <stddef.h>

#include <zoraku/types.h>

#include "os/seam.h"

namespace nZORAK100 {
namespace nOs {

const u32 kFsErrorNone = 0;
const u32 kFsErrorFileNotFound = 2;  // nothing matches / no such entry
const u32 kFsErrorPathNotFound = 3;  // a directory on the way is missing
const u32 kFsErrorTooManyOpenFiles = 4;
const u32 kFsErrorAccessDenied = 5;
const u32 kFsErrorNotEnoughMemory = 8;
const u32 kFsErrorNoMoreFiles = 18;  // the normal end of a search
const u32 kFsErrorGeneral = 31;      // anything without a closer match
const u32 kFsErrorDirectoryNotEmpty = 145;
const u32 kFsErrorAlreadyExists = 183;
const u32 kFsErrorNameTooLong = 206;
const u32 kFsErrorNotADirectory = 267;
const u32 kFsErrorStoppedOnLink = 681;  // the entry is a link (or no longer the one listed)

// Attribute words as GetFileAttributes gives them.
const u32 kFsNoAttributes = 0xFFFFFFFFu;
const u32 kFsAttributeReadOnly = 0x1;  // POSIX: a regular file with no write bit at all
const u32 kFsAttributeDirectory = 0x10;
const u32 kFsAttributeReparsePoint = 0x400;

// The characters of the OS's native path text, used by the tree walk.
#if defined(_WIN32)
typedef wchar_t tOsChar;
#else
typedef char tOsChar;
#endif

// One search of the listing, owned by the caller (on its stack) from findFirst to findClose.
// name/length describe the current entry and stay valid until the next call on the record;
// storage and search belong to the OS side.
const size_t kFindRecordStorage = 640;
template <class C>
struct tFindRecord {
  const C* name;
  size_t length;
  void* search;
  alignas(8) unsigned char storage[kFindRecordStorage];
};
typedef tFindRecord<char> tFindRecordA;
typedef tFindRecord<tWChar> tFindRecordW;

// A directory opened by the tree walk (a descriptor on POSIX, a held handle on Windows).
struct tWalkDir;

enum tWalkKind { kWalkFile = 0, kWalkDirectory = 1, kWalkLink = 2 };

// One entry read by walkRead. name is terminated and, in what walkRead fills, valid until
// the next walkRead on the same directory. id identifies the object where the OS tells it
// (Windows file id; 0 on POSIX) so that walkOpen can refuse an entry that was replaced.
struct tWalkEntry {
  const tOsChar* name;
  size_t length;
  tWalkKind kind;
  u64 id;
};

// What identifies an opened directory of the walk: device and object (POSIX st_dev and
// st_ino; Windows volume serial number and file id), the mount it belongs to (Linux mount id,
// 0 where unknown) and whether it is the root of a mount (Linux STATX_ATTR_MOUNT_ROOT;
// Windows a volume mount point).
struct tWalkIdentity {
  u64 device;
  u64 object;
  u64 mount;
  bool mountRoot;
};

// The table: one entry a line of ZORAKU_FS_CALLS (os/seam.h generates the struct and
// tSeam<tFsCalls>); what each entry does, in the order of the list:
//
// ---- The listing's search (FindFirstFile / FindNextFile / FindClose) ------------------
// findFirstA, findNextA, findCloseA, findFirstW, findNextW, findCloseW:
//   findFirst starts a search for searchText, a directory part followed by a name pattern;
//   searchText must stay valid until findClose. It answers 0 with the first match in the
//   record, or why the search could not start: kFsErrorFileNotFound when nothing matches.
//   No findClose follows a failed start. findNext answers 0 with the next match,
//   kFsErrorNoMoreFiles at the normal end, or the reason the walk broke off.
// clearLastError:
//   Sets the thread's last error to 0 (SetLastError(0); errno = 0 on POSIX).
//
// ---- Path queries and changes ------------------------------------------------------
// getAttributesA, getAttributesW:
//   The attribute word of the entry itself, kFsNoAttributes when there is none. POSIX:
//   lstat; a link carries kFsAttributeReparsePoint, and kFsAttributeDirectory as well when
//   it leads to a directory.
// queryAttributes:
//   The attribute word of the entry itself (as getAttributesA), or why there is none:
//   kFsErrorFileNotFound / kFsErrorPathNotFound when no entry of that name exists, any other
//   code when the system could not look (access denied, name too long, ...). POSIX: lstat;
//   ENOENT is kFsErrorFileNotFound, ENOTDIR (a directory on the way is not one)
//   kFsErrorPathNotFound. A path with trailing separators names a directory: when the entry
//   before them exists but is none and leads to none ("file/", "dangling-link/"), the answer
//   is kFsErrorNotADirectory (errno ENOTDIR), since that entry is there. Windows:
//   GetFileAttributesW and GetLastError as the system gives them. The code is kept for
//   walkTakeOsError.
// isLink:
//   Whether the entry is a symbolic link or a junction.
// createDirectory, deleteFile:
//   Create a directory and delete a file.
// removeDirectory:
//   Removes an empty directory, or a link to a directory (the link itself).
// removeLink:
//   Removes the link named by path itself, never its target; kFsErrorStoppedOnLink when the
//   OS cannot show that what it would remove is the link.
//
// ---- The tree walk -----------------------------------------------------------------
// walkOpenTop, walkOpen, walkRead, walkRemove, walkRemoveDirectory, walkClose:
//   walkOpenTop opens the directory named by path without following a link in its last
//   component. walkOpen opens a subdirectory entry of parent as listed: kFsErrorStoppedOnLink
//   when it is (now) a link or no longer the entry listed, kFsErrorNotADirectory when it is
//   no directory, kFsErrorFileNotFound when it is gone. walkRead answers 0 with the next
//   entry other than '.' and '..', kFsErrorNoMoreFiles at the end. walkRemove removes a
//   file or link entry of parent (a link itself); on POSIX it refuses, with
//   kFsErrorAccessDenied and no OS error, a regular file with no write bit (as Windows refuses
//   a read-only file) and a file that is the root of another mount (a bind-mounted file),
//   which it never unlinks. Given a directory entry (one the walk could not open), POSIX
//   removes it if it is empty; Windows refuses it. walkRemoveDirectory closes dir, which is
//   the opened entry of parent, and removes it; walkClose only closes.
// walkIdentity:
//   The identity of an opened directory, taken from its descriptor or handle.
// walkOpenParent:
//   Opens the parent of an opened directory (POSIX: ".." relative to it; Windows: its path
//   without the last component), held as walkOpen holds a subdirectory. The caller checks the
//   identity against the one it recorded before it trusts the answer.
// walkTakeOsError:
//   The OS's own code (errno; GetLastError) behind the last failed walk call, queryAttributes,
//   createDirectory, removeDirectory, deleteFile, removeLink or checkRemovable of this thread,
//   then 0 until the next failure; 0 also when the refusal was the seam's own (a link, an
//   entry that is no longer the one listed, a POSIX file with no write bit, a mount).
// isRootDirectory:
//   Whether path (the entry itself, no link followed) is the root directory: POSIX the same
//   device and inode as "/"; Windows a drive or share root.
// walkCheckRemovable:
//   Whether the removal of the entry of parent would be refused, as far as the entry tells:
//   kFsErrorAccessDenied, else 0. The seam's own refusals of walkRemove come with no OS error
//   (a read-only file: POSIX a regular file with no write bit, Windows the read-only
//   attribute; POSIX a file that is the root of another mount); what the OS would refuse comes
//   with the errno it would give (POSIX: EPERM for an immutable or append-only entry and for
//   the sticky rule, EBUSY for a directory that is a mount point). The dry run asks it, so
//   that it stops where the removal would.
// walkCheckWritable:
//   Whether the caller may remove entries of dir (POSIX: write and search permission for the
//   effective user, a writable file system, a directory that is not append-only): the answer
//   the removal of an entry would give (EACCES, EPERM, EROFS), else 0. Windows answers 0 (its
//   access lists are checked on removal).
// checkRemovable:
//   Whether removing the entry path names (itself, no link followed in its last component;
//   no trailing separator) from its directory would be refused, as far as can be told without
//   trying: kFsErrorAccessDenied with the errno the removal would give (POSIX: the directory
//   not writable and searchable for the effective user or on a read-only file system, EACCES,
//   EPERM or EROFS; the sticky rule, an immutable or append-only entry or directory, EPERM;
//   a mount point, EBUSY), else 0, also when it cannot be told. Windows answers 0.
//
// ---- Wide forms of the path entries above ------------------------------------------
// queryAttributesW, isLinkW, createDirectoryW, removeDirectoryW, deleteFileW, removeLinkW,
// walkOpenTopW, isRootDirectoryW, checkRemovableW:
//   The same answers for a UTF-16 path. Windows hands the text to the wide calls as it
//   stands, with no code page on the way (the narrow entries above convert through the code
//   page the narrow file calls use). POSIX converts it to UTF-8 as getAttributesW does (a
//   lone surrogate U+DC80..U+DCFF becomes its byte again, support/utf.h kEscapeBrokenBytes)
//   and answers kFsErrorNameTooLong (errno ENAMETOOLONG) when that is PATH_MAX bytes or more.
#define ZORAKU_FS_CALLS(X)                                                                  \
  X(findFirstA, u32, (const char* searchText, tFindRecordA& record))                        \
  X(findNextA, u32, (tFindRecordA & record))                                                \
  X(findCloseA, void, (tFindRecordA & record))                                              \
  X(findFirstW, u32, (const tWChar* searchText, tFindRecordW& record))                      \
  X(findNextW, u32, (tFindRecordW & record))                                                \
  X(findCloseW, void, (tFindRecordW & record))                                              \
  X(clearLastError, void, ())                                                               \
  X(getAttributesA, u32, (const char* path))                                                \
  X(getAttributesW, u32, (const tWChar* path))                                              \
  X(queryAttributes, u32, (const char* path, u32& attributes))                              \
  X(isLink, bool, (const char* path))                                                       \
  X(createDirectory, u32, (const char* path))                                               \
  X(removeDirectory, u32, (const char* path))                                               \
  X(deleteFile, u32, (const char* path))                                                    \
  X(removeLink, u32, (const char* path))                                                    \
  X(walkOpenTop, u32, (const char* path, tWalkDir** dir))                                   \
  X(walkOpen, u32, (tWalkDir * parent, const tWalkEntry& entry, tWalkDir** dir))            \
  X(walkRead, u32, (tWalkDir * dir, tWalkEntry & entry))                                    \
  X(walkRemove, u32, (tWalkDir * parent, const tWalkEntry& entry))                          \
  X(walkRemoveDirectory, u32, (tWalkDir * parent, tWalkDir * dir, const tWalkEntry& entry)) \
  X(walkClose, void, (tWalkDir * dir))                                                      \
  X(walkIdentity, u32, (tWalkDir * dir, tWalkIdentity & identity))                          \
  X(walkOpenParent, u32, (tWalkDir * child, tWalkDir * *parent))                            \
  X(walkTakeOsError, u32, ())                                                               \
  X(isRootDirectory, bool, (const char* path))                                              \
  X(walkCheckRemovable, u32, (tWalkDir * parent, const tWalkEntry& entry))                  \
  X(walkCheckWritable, u32, (tWalkDir * dir))                                               \
  X(checkRemovable, u32, (const char* path))                                                \
  X(queryAttributesW, u32, (const tWChar* path, u32& attributes))                           \
  X(isLinkW, bool, (const tWChar* path))                                                    \
  X(createDirectoryW, u32, (const tWChar* path))                                            \
  X(removeDirectoryW, u32, (const tWChar* path))                                            \
  X(deleteFileW, u32, (const tWChar* path))                                                 \
  X(removeLinkW, u32, (const tWChar* path))                                                 \
  X(walkOpenTopW, u32, (const tWChar* path, tWalkDir** dir))                                \
  X(isRootDirectoryW, bool, (const tWChar* path))                                           \
  X(checkRemovableW, u32, (const tWChar* path))

ZORAKU_SEAM(tFsCalls, ZORAKU_FS_CALLS)

// The live table, holding the target's real calls until a test replaces entries.
tFsCalls& fsCalls();

}  // namespace nOs
}  // namespace nZORAK100

#endif
