// Path queries, directory creation and single removals: thin layers over one or two seam
// calls, with status chaining. One algorithm for both widths of path text.
#include <zoraku/filesystem.h>

#include "filesystem/listing.h"
#include "os/fs.h"

namespace nZORAK100 {

namespace {

typedef nFs::tPathCalls tCalls;

template <class C>
u32 existsAt(const C* path) {
  return tCalls::attributes(path) != nOs::kFsNoAttributes ? 1 : 0;
}

template <class C>
u32 directoryAt(const C* path, tStatus& status) {
  if (status < 0) return 0;
  u32 attributes = tCalls::attributes(path);
  if (attributes == nOs::kFsNoAttributes) {
    setStatusError(status, kStatusNotFound);
    return 0;
  }
  return (attributes & nOs::kFsAttributeDirectory) != 0 ? 1 : 0;
}

template <class C>
u32 createAt(const C* path, tStatus& status) {
  if (status < 0) return 0;
  u32 error = tCalls::createDirectory(path);
  if (error == nOs::kFsErrorNone) return 1;
  // An entry of that name is there: fine when it is a directory. If it vanished meanwhile,
  // the query has stored kStatusNotFound, which the chaining below keeps.
  if (error == nOs::kFsErrorAlreadyExists && directoryAt(path, status) == 1) return 0;
  setStatusError(status, kStatusFileOperationFailed);
  return 0;
}

template <class C>
u32 removeAt(const C* path, tStatus& status) {
  if (status < 0) return 0;
  // Only a missing entry is nothing to remove; one the system cannot look at is an error.
  u32 attributes = nOs::kFsNoAttributes;
  u32 error = tCalls::query(path, attributes);
  if (error != nOs::kFsErrorNone) {
    if (!nFs::isMissingEntry(error)) setStatusError(status, nFs::readFailureStatus(error));
    return 0;
  }
  if ((attributes & nOs::kFsAttributeReparsePoint) != 0 && tCalls::isLink(path)) {
    // The link itself, through the one removal that can never reach its target.
    error = tCalls::removeLink(path);
  } else if ((attributes & nOs::kFsAttributeDirectory) == 0 &&
             (attributes & nOs::kFsAttributeReadOnly) != 0) {
    // A read-only file stays (on POSIX: a regular file with no write bit at all).
    error = nOs::kFsErrorAccessDenied;
  } else {
    error =
        directoryAt(path, status) == 1 ? tCalls::removeDirectory(path) : tCalls::deleteFile(path);
  }
  if (error == nOs::kFsErrorNone) return 1;
  // Gone since it was looked at: removed by someone else, nothing left to remove.
  if (!nFs::isMissingEntry(error)) setStatusError(status, kStatusFileOperationFailed);
  return 0;
}

}  // namespace

u32 pathExists(const tString& path) { return existsAt(path.c_str()); }
u32 pathExists(const tWString& path) { return existsAt(path.c_str()); }

u32 isDirectory(const tString& path, tStatus& status) { return directoryAt(path.c_str(), status); }
u32 isDirectory(const tWString& path, tStatus& status) { return directoryAt(path.c_str(), status); }

u32 isSymlink(const tString& path) { return tCalls::isLink(path.c_str()) ? 1 : 0; }
u32 isSymlink(const tWString& path) { return tCalls::isLink(path.c_str()) ? 1 : 0; }

u32 createDirectory(const tString& path, tStatus& status) { return createAt(path.c_str(), status); }
u32 createDirectory(const tWString& path, tStatus& status) {
  return createAt(path.c_str(), status);
}

u32 removeFileOrDirectory(const tString& path, tStatus& status) {
  return removeAt(path.c_str(), status);
}
u32 removeFileOrDirectory(const tWString& path, tStatus& status) {
  return removeAt(path.c_str(), status);
}

}  // namespace nZORAK100
