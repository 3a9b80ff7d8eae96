// getFilenamesInDirectory: composes the search text, checks it, runs the OS search through
// the seam and fills the caller's list. One algorithm for both widths and both targets.
#include <zoraku/filesystem.h>

#include "filesystem/listing.h"
#include "os/fs.h"

namespace nZORAK100 {
namespace {

using nOs::fsCalls;

// The seam's search for each width.
u32 findFirst(const char* text, nOs::tFindRecordA& record) {
  return fsCalls().findFirstA(text, record);
}
u32 findFirst(const tWChar* text, nOs::tFindRecordW& record) {
  return fsCalls().findFirstW(text, record);
}
u32 findNext(nOs::tFindRecordA& record) { return fsCalls().findNextA(record); }
u32 findNext(nOs::tFindRecordW& record) { return fsCalls().findNextW(record); }
void findClose(nOs::tFindRecordA& record) { fsCalls().findCloseA(record); }
void findClose(nOs::tFindRecordW& record) { fsCalls().findCloseW(record); }

template <class C, size_t kMax>
void listDirectory(const tBasicString<C, kMax>& directory, const tBasicString<C, kMax>& pattern,
                   tVector<tBasicString<C, kMax>>& names, tStatus& status, i32 flags) {
  typedef tBasicString<C, kMax> tText;
  if (status < 0) return;
  if (directory.empty()) {
    setStatusError(status, kStatusNotFound);
    return;
  }
  {
    // The base: '/' separators and one closing '/'; then the search text, base + pattern.
    // Each is one allocation of the final length.
    bool closed =
        directory[directory.size() - 1] == C('/') || directory[directory.size() - 1] == C('\\');
    tText base;
    if (base.reserve(directory.size() + (closed ? 0 : 1)) && base.append(directory)) {
      for (C& c : base) {
        if (c == C('\\')) c = C('/');
      }
      if (!closed) base.push_back(C('/'));
    }
    tText search;
    if (search.reserve(base.size() + pattern.size())) {
      search.append(base);
      search.append(pattern);
    }
    if (directory.isAllocationFailed() || base.isAllocationFailed() ||
        search.isAllocationFailed()) {
      setStatusError(status, kStatusOutOfMemory);
      return;
    }
    if (!nFs::hasListableStart(directory.c_str(), directory.size())) {
      setStatusError(status, kStatusInvalidPath);
      return;
    }

    nOs::tFindRecord<C> record;
    u32 outcome = findFirst(search.c_str(), record);
    if (outcome != nOs::kFsErrorNone) {
      if (outcome != nOs::kFsErrorFileNotFound)
        setStatusError(status, nFs::readFailureStatus(outcome));
    } else {
      const bool bare = (flags & 1) != 0;
      do {
        tText entry;
        bool made = bare ? entry.append(record.name, record.length)
                         : entry.reserve(base.size() + record.length) && entry.append(base) &&
                               entry.append(record.name, record.length);
        // The list takes the entry text itself: it is the list's own string from here on.
        if (!made || !names.push_back(nTAVIRU100::nLanguage::move(entry)) ||
            names.isAllocationFailed())
          setStatusError(status, kStatusOutOfMemory);
        outcome = findNext(record);
      } while (outcome == nOs::kFsErrorNone);
      findClose(record);
      if (outcome != nOs::kFsErrorNoMoreFiles)
        setStatusError(status, nFs::readFailureStatus(outcome));
    }
  }
  // After the working texts are gone, so that nothing set the last error behind us.
  fsCalls().clearLastError();
}

}  // namespace

namespace nFs {
tStatus readFailureStatus(u32 error) {
  if (error == nOs::kFsErrorNotEnoughMemory) return kStatusOutOfMemory;
  if (error == nOs::kFsErrorTooManyOpenFiles) return kStatusFileOperationFailed;
  return kStatusNotFound;
}
}  // namespace nFs

void getFilenamesInDirectory(const tString& directory, const tString& pattern,
                             tVector<tString>& names, tStatus& status, i32 flags) {
  listDirectory(directory, pattern, names, status, flags);
}

void getFilenamesInDirectory(const tWString& directory, const tWString& pattern,
                             tVector<tWString>& names, tStatus& status, i32 flags) {
  listDirectory(directory, pattern, names, status, flags);
}

}  // namespace nZORAK100
