// Path queries, directory creation and single removals: thin layers over one or two seam
// calls, with status chaining.
#include <zoraku/filesystem.h>

#include "filesystem/listing.h"
#include "os/fs.h"

namespace nZORAK100 {

using nOs::fsCalls;

u32 pathExists(const tString& path) {
  return fsCalls().getAttributesA(path.c_str()) != nOs::kFsNoAttributes ? 1 : 0;
}

u32 pathExists(const tWString& path) {
  return fsCalls().getAttributesW(path.c_str()) != nOs::kFsNoAttributes ? 1 : 0;
}

u32 isDirectory(const tString& path, tStatus& status) {
  if (status < 0) return 0;
  u32 attributes = fsCalls().getAttributesA(path.c_str());
  if (attributes == nOs::kFsNoAttributes) {
    setStatusError(status, kStatusNotFound);
    return 0;
  }
  return (attributes & nOs::kFsAttributeDirectory) != 0 ? 1 : 0;
}

u32 isSymlink(const tString& path) { return fsCalls().isLink(path.c_str()) ? 1 : 0; }

u32 createDirectory(const tString& path, tStatus& status) {
  if (status < 0) return 0;
  u32 error = fsCalls().createDirectory(path.c_str());
  if (error == nOs::kFsErrorNone) return 1;
  // An entry of that name is there: fine when it is a directory. If it vanished meanwhile,
  // isDirectory has stored kStatusNotFound, which the chaining below keeps.
  if (error == nOs::kFsErrorAlreadyExists && isDirectory(path, status) == 1) return 0;
  setStatusError(status, kStatusFileOperationFailed);
  return 0;
}

u32 removeFileOrDirectory(const tString& path, tStatus& status) {
  if (status < 0) return 0;
  // Only a missing entry is nothing to remove; one the system cannot look at is an error.
  u32 attributes = nOs::kFsNoAttributes;
  u32 error = fsCalls().queryAttributes(path.c_str(), attributes);
  if (error != nOs::kFsErrorNone) {
    if (!nFs::isMissingEntry(error)) setStatusError(status, nFs::readFailureStatus(error));
    return 0;
  }
  if ((attributes & nOs::kFsAttributeReparsePoint) != 0 && fsCalls().isLink(path.c_str())) {
    // The link itself, through the one removal that can never reach its target.
    error = fsCalls().removeLink(path.c_str());
  } else if ((attributes & nOs::kFsAttributeDirectory) == 0 &&
             (attributes & nOs::kFsAttributeReadOnly) != 0) {
    // A read-only file stays (on POSIX: a regular file with no write bit at all).
    error = nOs::kFsErrorAccessDenied;
  } else {
    error = isDirectory(path, status) == 1 ? fsCalls().removeDirectory(path.c_str())
                                           : fsCalls().deleteFile(path.c_str());
  }
  if (error == nOs::kFsErrorNone) return 1;
  // Gone since it was looked at: removed by someone else, nothing left to remove.
  if (!nFs::isMissingEntry(error)) setStatusError(status, kStatusFileOperationFailed);
  return 0;
}

}  // namespace nZORAK100
