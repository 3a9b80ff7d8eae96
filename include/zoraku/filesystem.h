/// @file
/// File-system utilities: listing one directory by pattern, path queries, creating a
/// directory and removing files, directories and whole trees.
///
/// Rules for every function here that takes a status (include/zoraku/status.h): a negative
/// status on entry makes the call do nothing and return 0 (or append nothing); a failure
/// stores its error over 0 or a warning and keeps an error already there; success never
/// writes 0 over a warning. Paths are handed to the OS as they stand (either separator on
/// Windows; relative paths are relative to the current directory), except in the listing and
/// the tree removal, which speak '/' and check the first character (see below).
///
/// Off Windows the same interface runs over POSIX calls (docs/filesystem.md):
///   - the listing's search is opendir/readdir with the Windows wildcard rules that matter
///     ('*', '?', "*.*" and exact names; case as the bytes are);
///   - path queries look at the entry itself (lstat), except that a link to a directory
///     answers isDirectory 1, as a directory link does on Windows;
///   - "the thread's last error" is errno.
///
/// Every path function has a narrow form (tString) and a wide form (tWString, UTF-16) with the
/// same answers and statuses. On Windows the narrow text goes through the code page of the
/// narrow file calls (ANSI, or OEM after SetFileApisToOEM), as the system's own narrow calls
/// take it, and the wide text reaches the wide calls as it stands, so a name of any script
/// works there whatever the code page. Off Windows the wide text is converted to UTF-8, a
/// lone surrogate U+DC80..U+DCFF to the byte it escapes (the wide listing's names come back so
/// for bytes that are no UTF-8) and any other lone surrogate to its three-byte form; a path
/// whose UTF-8 takes PATH_MAX bytes or more is one the system refuses as too long
/// (docs/filesystem.md).
#ifndef ZORAKU_FILESYSTEM_H
#define ZORAKU_FILESYSTEM_H

#include <zoraku/containers.h>
#include <zoraku/export.h>
#include <zoraku/status.h>
#include <zoraku/types.h>

namespace nZORAK100 {

/// Appends the entries of one directory that match pattern to names, in the order the OS
/// yields them, "." and ".." included wherever the pattern matches them.
///
/// The directory may use '\' or '/'. The base of the search is the directory with every '\'
/// turned into '/' and one '/' appended unless it ends in '/' already ("C:\data" ->
/// "C:/data/", "C:" -> "C:/"); the pattern is put behind it unchanged ("C:/data/*.txt"). With
/// flags bit 0 set each entry is its bare name, otherwise the base followed by the name;
/// other bits are ignored. Entries already in names are kept in front.
///
/// Outcomes, in the order they are tested:
///
///     empty directory text                              kStatusNotFound
///     no memory for the base or search text, or a
///       directory whose allocation-failed mark is up    kStatusOutOfMemory, nothing searched
///     first character not an ASCII letter               kStatusInvalidPath, nothing searched
///       (POSIX also admits a '/' followed by something other than '/' or '\')
///     nothing matches                                   no change
///     the search cannot start for another reason        kStatusNotFound
///       (missing directory, malformed name, refused access);
///       for lack of memory kStatusOutOfMemory, of descriptors or handles
///       kStatusFileOperationFailed (as in the tree removal)
///     an entry or the list cannot get memory, or the
///       list's mark was up before the call              kStatusOutOfMemory; the entry in hand
///                                                       may be lost, the walk goes on
///     the walk breaks off before its normal end         kStatusNotFound (memory, descriptors:
///                                                       as above); what was appended stays
///
/// The thread's last error (GetLastError; errno on POSIX) is set to 0 at the end of every call
/// that reached the search, and left alone by calls that stop earlier.
///
/// A pattern with a directory part searches that directory, but each name is still put after
/// the base, as Windows does (docs/filesystem.md).
/// @code
/// nZORAK100::tVector<nZORAK100::tString> names;
/// nZORAK100::tStatus status = 0;
/// nZORAK100::getFilenamesInDirectory(nZORAK100::tString("C:\\data"), nZORAK100::tString("*.txt"),
///                                    names, status, 0);
/// // names: "C:/data/a.txt", "C:/data/b.txt", ... in the order the system yields them
/// @endcode
ZORAKU_API void getFilenamesInDirectory(const tString& directory, const tString& pattern,
                                        tVector<tString>& names, tStatus& status, i32 flags);
/// The same in UTF-16. On POSIX the text is converted to and from UTF-8 (docs/filesystem.md).
ZORAKU_API void getFilenamesInDirectory(const tWString& directory, const tWString& pattern,
                                        tVector<tWString>& names, tStatus& status, i32 flags);

/// 1 when the OS reports an entry for path (a file, a directory or a link, dangling or not),
/// else 0. No status.
ZORAKU_API u32 pathExists(const tString& path);
/// The same in UTF-16 (on POSIX converted to UTF-8, docs/filesystem.md).
ZORAKU_API u32 pathExists(const tWString& path);

/// 1 when path is a directory or a link to one, else 0. No entry: kStatusNotFound, 0.
ZORAKU_API u32 isDirectory(const tString& path, tStatus& status);
/// The same in UTF-16 (wide forms: see the file's opening notes).
ZORAKU_API u32 isDirectory(const tWString& path, tStatus& status);

/// 1 when path itself is a symbolic link (on Windows: a symbolic link or a junction), else 0.
/// No status.
ZORAKU_API u32 isSymlink(const tString& path);
/// The same in UTF-16.
ZORAKU_API u32 isSymlink(const tWString& path);

/// Creates one directory (not its missing parents). 1 when this call created it. An existing
/// directory: 0 with the status unchanged. Any other failure (a file of that name, a missing
/// parent, refused access): kStatusFileOperationFailed, 0.
ZORAKU_API u32 createDirectory(const tString& path, tStatus& status);
/// The same in UTF-16.
ZORAKU_API u32 createDirectory(const tWString& path, tStatus& status);

/// Removes one file, one empty directory or one link (the link itself). 1 when this call
/// removed it. A missing path (the OS says no such entry, or that a directory on the way is
/// none), also one that someone else removed before this call could: 0 with the status
/// unchanged. A path the OS cannot look at (no search permission on the way, a name too long;
/// on POSIX a trailing '/' behind an entry that is no directory, "file/"): the status of an
/// entry that cannot be read (kStatusNotFound; for lack of memory kStatusOutOfMemory, of
/// descriptors or handles kStatusFileOperationFailed), 0, nothing removed. A refusal (a
/// directory that is not empty, a file the OS will not delete, a read-only file: on POSIX a
/// regular file with no write bit at all): kStatusFileOperationFailed, 0. The thread's last
/// error holds the OS's reason after a failure.
/// @code
/// nZORAK100::tStatus status = 0;
/// if (nZORAK100::createDirectory(nZORAK100::tString("scratch"), status) == 1) {
///   nZORAK100::removeFileOrDirectory(nZORAK100::tString("scratch"), status);  // 1
/// }
/// @endcode
ZORAKU_API u32 removeFileOrDirectory(const tString& path, tStatus& status);
/// The same in UTF-16.
ZORAKU_API u32 removeFileOrDirectory(const tWString& path, tStatus& status);

/// Removes path and, when it is a directory, everything below it: depth first, the entries of
/// a directory in the order the OS lists them, each subdirectory emptied and removed before
/// the next entry, the top removed last. 1 when path itself was removed at the end. A missing
/// path, as removeFileOrDirectory tells it, and a top that someone else removed while the walk
/// ran: 0 with the status unchanged. A path the OS cannot look at is an error as there, with
/// the OS's code in the report. A file is deleted as by removeFileOrDirectory.
///
/// Refused before anything is touched (kStatusInvalidPath, 0): a path whose last component is
/// "." or "..", the root directory (POSIX: the same device and inode as "/", also where the
/// path reaches it through its trailing separators, "link-to-root/" or "/proc/self/root/";
/// Windows: a drive or share root such as `C:\` or `\\server\share`), and a top directory
/// whose text fails the listing's first-character rule. Otherwise trailing separators are
/// trimmed once the path as given has resolved to a directory ("file/" does not: an error as
/// above): "link/" is the link itself, removed as the link.
///
/// A top that is sure to stay is refused before anything below it goes: on POSIX a top whose
/// directory the caller may not write or search, or that is on a read-only file system, a top
/// the sticky rule keeps from the caller, an immutable or append-only top or directory, and a
/// mount point: kStatusFileOperationFailed with the OS's reason (EACCES, EPERM, EROFS, EBUSY)
/// in the report. A directory the caller may not read is removed if it is empty, as rm -rf
/// does; if not, the refused open is the failure (kStatusNotFound).
///
/// Links are never followed: a link inside the tree, and a path that is itself a link, is
/// removed as the link, and the walk works relative to the directories it has opened, so an
/// entry replaced by a link while the walk runs cannot lead it outside the tree. The walk
/// never enters another mount (a mount root, or a directory on another device or mount; on
/// Windows a volume mount point) and never unlinks a file mounted over an entry (a bind-mounted
/// file): it stops there with kStatusFileOperationFailed and the mount's content stays.
/// Depth is bounded by neither the stack nor open descriptors: the walk is iterative, holds
/// at most a few directories open and re-opens an ancestor from its child only after checking
/// that it is still the directory recorded on the way down.
///
/// The first failure anywhere stops the walk at every level: what was removed before stays
/// removed, the failed entry, the entries after it and every directory from the top down to it
/// stay, and the result is 0. Statuses: an entry the OS or the library will not remove (a
/// read-only file: on POSIX a regular file with no write bit) or a mount is
/// kStatusFileOperationFailed; a directory that cannot be opened or read kStatusNotFound, or
/// kStatusOutOfMemory for lack of memory, or kStatusFileOperationFailed when no descriptor or
/// handle is left (the listing maps these the same way); no memory of the walk's own
/// kStatusOutOfMemory.
/// @code
/// nZORAK100::tStatus status = 0;
/// if (nZORAK100::removeDirectoryTree(nZORAK100::tString("/tmp/build-output"), status) == 0 &&
///     status < 0) {
///   // stopped at the first entry it could not remove; what came before is gone
/// }
/// @endcode
ZORAKU_API u32 removeDirectoryTree(const tString& path, tStatus& status);
/// The same in UTF-16.
ZORAKU_API u32 removeDirectoryTree(const tWString& path, tStatus& status);

/// What removeDirectoryTreeReported tells its caller while it walks.
enum tTreeEntryKind {
  kTreeEntryFile = 0,       ///< a file (anything that is neither a directory nor a link)
  kTreeEntryDirectory = 1,  ///< a directory, removed once emptied
  kTreeEntryLink = 2        ///< a link or junction, removed as the link
};
/// The callbacks of removeDirectoryTreeReported; either may be null.
struct tTreeReport {
  void* context;  ///< Handed to both callbacks as they are called.
  /// Each entry in the order of removal, once removed (in a dry run: once the walk passed it,
  /// exactly what the removal would remove). May be null.
  void (*entry)(void* context, const char* path, size_t length, tTreeEntryKind kind);
  /// Once, where the walk stopped on a failure: that entry's path, the status the call
  /// answers, and the OS's error code (errno on POSIX, the Win32 error code on Windows; 0 when
  /// the refusal is the library's own, such as a mount or a read-only file, and
  /// kTreeErrorStillPresent below). May be null.
  void (*failure)(void* context, const char* path, size_t length, tStatus status, u32 osError);
};
/// The one code of the library's own that failure passes as osError (Windows only; bit 29
/// marks codes that are no system error): the system reported the entry removed, but it is
/// still there. Another program may hold it open, and the delete completes when that program
/// closes it (Windows shows such a pending delete, Wine does not), or the system did not carry
/// the delete out (Wine: a host path over 4,096 bytes, a directory moved by a host program).
const u32 kTreeErrorStillPresent = 0x20000001u;
/// removeDirectoryTree with a report; dryRun walks the same way (relative to opened
/// directories, at any depth) and removes nothing. Answers and statuses as removeDirectoryTree
/// (for a dry run: the count that would be removed, the top included when the walk completed).
/// The dry run stops, with the removal's status and OS error, where the removal would stop as
/// far as the OS lets that be known beforehand: the top and every entry are checked as above,
/// and on POSIX for the sticky rule, immutable and append-only flags and directories the caller
/// may not write to. It cannot look inside a directory the caller may not read, and counts it
/// as the empty directory the removal would take (docs/filesystem.md).
///
/// Paths given to the callbacks are the top as given, trailing separators trimmed, followed by
/// separator-joined names ('/' on POSIX, '\\' on Windows): on POSIX the raw bytes, on Windows
/// UTF-8 converted from the walk's wide names (an unpaired surrogate as WTF-8 encodes it). They
/// are valid during the callback only. removeDirectoryTree is this walk without a report.
///
/// What a dry run cannot foresee (a refusal that only the removal meets) is told in
/// docs/filesystem.md.
/// @code
/// void printEntry(void*, const char* path, size_t length, nZORAK100::tTreeEntryKind) {
///   printf("%.*s\n", static_cast<int>(length), path);
/// }
/// // ...
/// nZORAK100::tTreeReport report = {nullptr, printEntry, nullptr};
/// nZORAK100::tStatus status = 0;
/// nZORAK100::u32 count =
///     nZORAK100::removeDirectoryTreeReported(nZORAK100::tString("old"), true, report, status);
/// // prints what would go; count entries, nothing removed
/// @endcode
ZORAKU_API u32 removeDirectoryTreeReported(const tString& path, bool dryRun,
                                           const tTreeReport& report, tStatus& status);
/// The same in UTF-16. The report's paths are UTF-8 all through: the top converted from the
/// wide text given (on Windows an unpaired surrogate in its three-byte form, as the names
/// below it; on POSIX the bytes the wide text stands for, as opened), then the names as above.
ZORAKU_API u32 removeDirectoryTreeReported(const tWString& path, bool dryRun,
                                           const tTreeReport& report, tStatus& status);

}  // namespace nZORAK100

#endif
