// What the listing, the path queries and the tree removal share: the first-character rule of
// a directory text, the status of a directory that cannot be opened or read, and which
// failures mean that an entry is missing.
#ifndef ZORAKU_SRC_FILESYSTEM_LISTING_H
#define ZORAKU_SRC_FILESYSTEM_LISTING_H

#include <stddef.h>

#include <zoraku/status.h>
#include <zoraku/types.h>

#include "os/fs.h"

namespace nZORAK100 {
namespace nFs {

// Whether a directory text may be searched: it begins with an ASCII letter (isalpha in the
// default locale; nothing above 0x7F). Off Windows a root-anchored path is admitted too: a
// '/' followed by something other than a separator. '//...' and '\\...' (network paths),
// '.', digits and everything else stay refused. A '\' at the start is refused on POSIX as
// well: there it names an entry of the current directory, which the base's separator
// conversion would turn into the root.
template <class C>
bool hasListableStart(const C* text, size_t length) {
  if (length == 0) return false;
  C first = text[0];
  if ((first >= C('A') && first <= C('Z')) || (first >= C('a') && first <= C('z'))) return true;
#if defined(_WIN32)
  return false;
#else
  return first == C('/') && length >= 2 && text[1] != C('/') && text[1] != C('\\');
#endif
}

// The one mapping from a failed search, open or read of a directory (an error of the seam's
// vocabulary, src/os/fs.h) to a status: no memory is kStatusOutOfMemory; no descriptor or
// handle left is kStatusFileOperationFailed (the system refused the work, nothing is
// missing); everything else is kStatusNotFound ("cannot be found or read").
tStatus readFailureStatus(u32 error);

// Whether an error of the seam says that there is no such entry (any more): the one failure
// that a removal takes for "nothing to remove" rather than for an error.
inline bool isMissingEntry(u32 error) {
  return error == nOs::kFsErrorFileNotFound || error == nOs::kFsErrorPathNotFound;
}

// The seam's path entries for each width of path text, so that one algorithm serves both:
// narrow text reaches the narrow entries (on Windows through the code page of the narrow file
// calls), wide text the wide ones (on Windows straight to the wide calls).
struct tPathCalls {
  static u32 attributes(const char* path) { return nOs::fsCalls().getAttributesA(path); }
  static u32 attributes(const tWChar* path) { return nOs::fsCalls().getAttributesW(path); }
  static u32 query(const char* path, u32& attributes) {
    return nOs::fsCalls().queryAttributes(path, attributes);
  }
  static u32 query(const tWChar* path, u32& attributes) {
    return nOs::fsCalls().queryAttributesW(path, attributes);
  }
  static bool isLink(const char* path) { return nOs::fsCalls().isLink(path); }
  static bool isLink(const tWChar* path) { return nOs::fsCalls().isLinkW(path); }
  static u32 createDirectory(const char* path) { return nOs::fsCalls().createDirectory(path); }
  static u32 createDirectory(const tWChar* path) { return nOs::fsCalls().createDirectoryW(path); }
  static u32 removeDirectory(const char* path) { return nOs::fsCalls().removeDirectory(path); }
  static u32 removeDirectory(const tWChar* path) { return nOs::fsCalls().removeDirectoryW(path); }
  static u32 deleteFile(const char* path) { return nOs::fsCalls().deleteFile(path); }
  static u32 deleteFile(const tWChar* path) { return nOs::fsCalls().deleteFileW(path); }
  static u32 removeLink(const char* path) { return nOs::fsCalls().removeLink(path); }
  static u32 removeLink(const tWChar* path) { return nOs::fsCalls().removeLinkW(path); }
  static u32 openTop(const char* path, nOs::tWalkDir** dir) {
    return nOs::fsCalls().walkOpenTop(path, dir);
  }
  static u32 openTop(const tWChar* path, nOs::tWalkDir** dir) {
    return nOs::fsCalls().walkOpenTopW(path, dir);
  }
  static bool isRoot(const char* path) { return nOs::fsCalls().isRootDirectory(path); }
  static bool isRoot(const tWChar* path) { return nOs::fsCalls().isRootDirectoryW(path); }
  static u32 checkRemovable(const char* path) { return nOs::fsCalls().checkRemovable(path); }
  static u32 checkRemovable(const tWChar* path) { return nOs::fsCalls().checkRemovableW(path); }
};

}  // namespace nFs
}  // namespace nZORAK100

#endif
