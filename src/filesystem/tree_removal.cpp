// removeDirectoryTree and removeDirectoryTreeReported: one walk, depth first, children before
// their parent, through the seam's directory walk. The walk works relative to the directories
// it holds open (descriptors on POSIX, held handles on Windows), never re-resolves a path from
// the top, and never opens a link as a directory: a link is removed itself.
//
// The walk is a loop over an explicit stack of levels, one per directory on the current path,
// so depth costs no call stack. Each directory is read completely before anything in it is
// removed, so that removal follows the order in which the OS lists the entries and nothing is
// removed under a running enumeration; the records of all directories on the path live in one
// stack-like buffer. Only the last kHeldDirectories levels (and the top) stay open: a deeper
// walk closes the oldest, and on the way back re-opens it from its child and checks that it is
// still the directory recorded on the way down before anything is removed through it.
#include <zoraku/filesystem.h>

#include <string.h>

#include "filesystem/listing.h"
#include "frame/allocation.h"
#include "os/fs.h"
#include "support/utf.h"

namespace nZORAK100 {
namespace {

using nOs::fsCalls;
using nOs::tOsChar;
using nOs::tWalkDir;
using nOs::tWalkEntry;
using nOs::tWalkIdentity;

// Directories held open below the top: enough that ordinary trees never re-open one, few
// enough to stay far below any descriptor limit.
const size_t kHeldDirectories = 16;

#if defined(_WIN32)
const char kSeparator = '\\';
template <class C>
bool isSeparator(C c) {
  return c == C('/') || c == C('\\');
}
#else
const char kSeparator = '/';
template <class C>
bool isSeparator(C c) {
  return c == C('/');
}
#endif

bool isGone(u32 error) { return nFs::isMissingEntry(error); }

// A growable block of plain records (bytes, levels), released at the end of the walk.
template <class T>
class tBlock {
 public:
  tBlock() : data_(nullptr), size_(0), capacity_(0) {}
  ~tBlock() { moduleRelease(data_); }
  tBlock(const tBlock&) = delete;
  tBlock& operator=(const tBlock&) = delete;

  T* data() { return data_; }
  size_t size() const { return size_; }
  void truncate(size_t size) {
    if (size < size_) size_ = size;
  }
  T& operator[](size_t i) { return data_[i]; }
  T& back() { return data_[size_ - 1]; }

  // Room for count more records at the end, counted in; false when there is no memory.
  T* extend(size_t count) {
    if (count > capacity_ - size_ && !grow(count)) return nullptr;
    T* at = data_ + size_;
    size_ += count;
    return at;
  }

 private:
  bool grow(size_t count) {
    size_t wanted = size_ + count;
    size_t grown = capacity_ != 0 ? capacity_ * 2 : 16384 / sizeof(T);
    if (grown < wanted) grown = wanted;
    T* block = static_cast<T*>(moduleAllocate(grown * sizeof(T)));
    if (block == nullptr) return false;
    if (size_ != 0) memcpy(block, data_, size_ * sizeof(T));
    moduleRelease(data_);
    data_ = block;
    capacity_ = grown;
    return true;
  }

  T* data_;
  size_t size_;
  size_t capacity_;
};

// Entries kept as records: a header, then the terminated name, padded to 8 bytes.
struct tRecordHeader {
  u64 id;
  u32 kind;
  u32 length;
};

size_t recordBytes(size_t length) {
  size_t bytes = sizeof(tRecordHeader) + (length + 1) * sizeof(tOsChar);
  return (bytes + 7) & ~size_t(7);
}

bool pushRecord(tBlock<unsigned char>& records, const tWalkEntry& entry) {
  unsigned char* at = records.extend(recordBytes(entry.length));
  if (at == nullptr) return false;
  tRecordHeader header;
  header.id = entry.id;
  header.kind = static_cast<u32>(entry.kind);
  header.length = static_cast<u32>(entry.length);
  memcpy(at, &header, sizeof header);
  tOsChar* name = reinterpret_cast<tOsChar*>(at + sizeof header);
  memcpy(name, entry.name, entry.length * sizeof(tOsChar));
  name[entry.length] = tOsChar(0);
  return true;
}

// The record at offset; its name stays valid until the next push.
tWalkEntry recordAt(tBlock<unsigned char>& records, size_t offset, size_t* next) {
  tRecordHeader header;
  memcpy(&header, records.data() + offset, sizeof header);
  tWalkEntry entry;
  entry.name = reinterpret_cast<const tOsChar*>(records.data() + offset + sizeof header);
  entry.length = header.length;
  entry.kind = static_cast<nOs::tWalkKind>(header.kind);
  entry.id = header.id;
  *next = offset + recordBytes(header.length);
  return entry;
}

// Appends a name of the walk, or the top as given, to a report path: narrow text as its bytes
// (the walk's names on POSIX), wide text (the walk's names on Windows, the top of the wide
// form) as UTF-8. On Windows an unpaired surrogate is kept in its three-byte form (WTF-8); on
// POSIX wide text becomes the bytes the seam opened, an escaped byte (U+DC80..U+DCFF) its byte.
bool appendName(tBlock<char>& path, const char* name, size_t length) {
  char* at = path.extend(length);
  if (at == nullptr) return false;
  memcpy(at, name, length);
  return true;
}

#if defined(_WIN32)
const nUtf::tBrokenInput kReportBroken = nUtf::kKeepSurrogates;
#else
const nUtf::tBrokenInput kReportBroken = nUtf::kEscapeBrokenBytes;
#endif
bool appendName(tBlock<char>& path, const tWChar* name, size_t length) {
  const nUtf::tConverted counted = nUtf::utf8FromUtf16(name, length, nullptr, 0, kReportBroken);
  if (counted.written == 0) return true;
  char* at = path.extend(counted.written);
  if (at == nullptr) return false;
  nUtf::utf8FromUtf16(name, length, reinterpret_cast<uint8_t*>(at), counted.written, kReportBroken);
  return true;
}

tTreeEntryKind reportKind(nOs::tWalkKind kind) {
  return kind == nOs::kWalkDirectory ? kTreeEntryDirectory
         : kind == nOs::kWalkLink    ? kTreeEntryLink
                                     : kTreeEntryFile;
}

// One directory on the current path.
struct tLevel {
  tWalkDir* dir;           // null while closed (only deep in the walk)
  tWalkIdentity identity;  // recorded when it was first opened
  size_t first;            // its records in the record buffer: first ..
  size_t cursor;           // .. and the next one to handle
  size_t entry;            // the offset of its own record among its parent's
  size_t pathLength;       // of its report path
  u32 refusal;             // dry run: what removing one of its entries would answer, 0 none
  u32 refusalCode;         // .. and the OS's code for it
};

class tWalk {
 public:
  template <class C>
  tWalk(const C* top, size_t length, bool dryRun, const tTreeReport* report, tStatus& status)
      : dryRun_(dryRun),
        report_(report),
        status_(status),
        count_(0),
        reporting_(report != nullptr && (report->entry != nullptr || report->failure != nullptr)) {
    if (reporting_ && !appendName(path_, top, length)) {
      reporting_ = false;
      setStatusError(status_, kStatusOutOfMemory);
    }
  }
  ~tWalk() {
    for (size_t i = 0; i < levels_.size(); ++i) {
      if (levels_[i].dir != nullptr) fsCalls().walkClose(levels_[i].dir);
    }
  }

  u32 count() const { return count_; }

  // Reports the top, or an entry of the deepest level (name given).
  void passed(const tOsChar* name, size_t length, tTreeEntryKind kind) {
    ++count_;
    if (!reporting_ || report_->entry == nullptr) return;
    size_t mark = path_.size();
    if (name == nullptr || appendEntry(name, length)) {
      report_->entry(report_->context, path_.data(), path_.size(), kind);
    } else {
      setStatusError(status_, kStatusOutOfMemory);
    }
    path_.truncate(mark);
  }

  // Stores the status and reports the failure once, at the entry named (or the current path).
  void fail(const tOsChar* name, size_t length, tStatus status, u32 osError) {
    setStatusError(status_, status);
    if (!reporting_ || report_->failure == nullptr) return;
    size_t mark = path_.size();
    if (name == nullptr || appendEntry(name, length))
      report_->failure(report_->context, path_.data(), path_.size(), status_, osError);
    path_.truncate(mark);
  }

  // The attributes of path, true when there are some. Otherwise false: nothing to remove
  // (missing: the status stays) or the system could not look (reported at the top).
  template <class C>
  bool queried(const C* path, u32& attributes) {
    u32 error = nFs::tPathCalls::query(path, attributes);
    if (error == nOs::kFsErrorNone) return true;
    u32 code = osError();
    if (!isGone(error)) fail(nullptr, 0, nFs::readFailureStatus(error), code);
    return false;
  }

  // Whether the top itself could be removed from its directory as far as can be told before
  // trying; reports the refusal otherwise.
  template <class C>
  bool topRemovable(const C* text) {
    u32 refused = nFs::tPathCalls::checkRemovable(text);
    if (refused == nOs::kFsErrorNone) return true;
    fail(nullptr, 0, kStatusFileOperationFailed, osError());
    return false;
  }

  // Removes everything below the opened top (kept open by the caller).
  void empty(tWalkDir* top) {
    tLevel* level = levels_.extend(1);
    if (level == nullptr) {
      fail(nullptr, 0, kStatusOutOfMemory, 0);
      return;
    }
    level->dir = top;
    level->pathLength = path_.size();
    if (!opened(*level, nullptr, 0)) {
      level->dir = nullptr;  // the caller's to close
      return;
    }
    while (status_ >= 0) {
      tLevel& current = levels_.back();
      if (current.cursor < records_.size()) {
        step(current);
      } else if (levels_.size() == 1) {
        levels_[0].dir = nullptr;  // the caller closes and removes the top
        return;
      } else {
        leave();
      }
    }
    if (levels_.size() != 0) levels_[0].dir = nullptr;
  }

 private:
  bool appendEntry(const tOsChar* name, size_t length) {
    char* at = path_.extend(1);
    if (at == nullptr) return false;
    *at = kSeparator;
    return appendName(path_, name, length);
  }

  u32 osError() { return fsCalls().walkTakeOsError(); }

  // A level just opened: its identity and its records. False after a failure.
  bool opened(tLevel& level, const tOsChar* name, size_t length) {
    u32 error = fsCalls().walkIdentity(level.dir, level.identity);
    if (error != nOs::kFsErrorNone) {
      fail(name, length, nFs::readFailureStatus(error), osError());
      return false;
    }
    level.refusal = dryRun_ ? fsCalls().walkCheckWritable(level.dir) : nOs::kFsErrorNone;
    level.refusalCode = level.refusal != nOs::kFsErrorNone ? osError() : 0;
    level.first = records_.size();
    level.cursor = level.first;
    tWalkEntry entry;
    while ((error = fsCalls().walkRead(level.dir, entry)) == nOs::kFsErrorNone) {
      if (!pushRecord(records_, entry)) {
        fail(name, length, kStatusOutOfMemory, 0);
        return false;
      }
    }
    if (error != nOs::kFsErrorNoMoreFiles) {
      fail(name, length, nFs::readFailureStatus(error), osError());
      return false;
    }
    return true;
  }

  // Handles the next record of the deepest level.
  void step(tLevel& current) {
    const size_t offset = current.cursor;
    size_t next;
    tWalkEntry entry = recordAt(records_, offset, &next);
    current.cursor = next;
    u32 openError = nOs::kFsErrorNone;  // a directory that could not be opened for reading ..
    u32 openCode = 0;                   // .. and the OS's code for it
    if (entry.kind == nOs::kWalkDirectory) {
      tWalkDir* child = nullptr;
      u32 error = fsCalls().walkOpen(current.dir, entry, &child);
      if (error == nOs::kFsErrorNone) {
        descend(current, child, entry, offset);
        return;
      }
      u32 code = osError();
      // The entry changed since it was listed: handle it as it is now.
      if (isGone(error)) return;
      if (error == nOs::kFsErrorStoppedOnLink) {
        entry.kind = nOs::kWalkLink;
      } else if (error == nOs::kFsErrorNotADirectory) {
        entry.kind = nOs::kWalkFile;
      } else if (error == nOs::kFsErrorAccessDenied) {
        // Not to be read, but maybe empty: then it goes as an empty directory, as rm -rf
        // takes it; otherwise the refused open is the failure to report.
        openError = error;
        openCode = code;
      } else {
        fail(entry.name, entry.length, nFs::readFailureStatus(error), code);
        return;
      }
    }
    u32 refused;
    u32 code;
    if (dryRun_) {
      // Stops where the removal would refuse the entry, with the same answer.
      refused = dryRunRefusal(current, entry, &code);
    } else {
      refused = fsCalls().walkRemove(current.dir, entry);
      code = refused != nOs::kFsErrorNone ? osError() : 0;
    }
    if (refused == nOs::kFsErrorNone) {
      passed(entry.name, entry.length, reportKind(entry.kind));
    } else if (isGone(refused)) {
      // An entry gone by now has nothing left to remove.
    } else if (openError != nOs::kFsErrorNone) {
      fail(entry.name, entry.length, nFs::readFailureStatus(openError), openCode);
    } else {
      fail(entry.name, entry.length, kStatusFileOperationFailed, code);
    }
  }

  // What the removal of an entry of level would answer, as the dry run foresees it: the seam's
  // own refusals first (the removal makes them before it asks the system), then the system's
  // for the directory (no write permission, ...), then for the entry itself (the sticky rule,
  // an immutable entry, ...), in the order the system tests them.
  u32 dryRunRefusal(const tLevel& level, const tWalkEntry& entry, u32* code) {
    u32 refused = fsCalls().walkCheckRemovable(level.dir, entry);
    *code = refused != nOs::kFsErrorNone ? osError() : 0;
    if (isGone(refused)) return refused;
    if (level.refusal != nOs::kFsErrorNone && (refused == nOs::kFsErrorNone || *code != 0)) {
      refused = level.refusal;
      *code = level.refusalCode;
    }
    return refused;
  }

  void descend(tLevel& parentLevel, tWalkDir* child, const tWalkEntry& entry, size_t offset) {
    const tWalkIdentity parent = parentLevel.identity;
    tLevel* level = levels_.extend(1);  // parentLevel may move from here on
    if (level == nullptr) {
      fsCalls().walkClose(child);
      fail(entry.name, entry.length, kStatusOutOfMemory, 0);
      return;
    }
    level->dir = child;
    level->entry = offset;
    level->first = level->cursor = records_.size();
    if (reporting_ && !appendEntry(entry.name, entry.length)) {
      fail(nullptr, 0, kStatusOutOfMemory, 0);
      return;
    }
    level->pathLength = path_.size();
    if (!opened(*level, nullptr, 0)) return;
    const tWalkIdentity& mine = level->identity;
    // Another mount (a mount root, another device, another mount id): never entered.
    if (mine.mountRoot || mine.device != parent.device ||
        (mine.mount != 0 && parent.mount != 0 && mine.mount != parent.mount)) {
      records_.truncate(level->first);
      fail(nullptr, 0, kStatusFileOperationFailed, 0);
      return;
    }
    // Keep the number of open directories bounded: close the oldest below the top.
    size_t depth = levels_.size() - 1;
    if (depth > kHeldDirectories) {
      tLevel& oldest = levels_[depth - kHeldDirectories];
      if (oldest.dir != nullptr) {
        fsCalls().walkClose(oldest.dir);
        oldest.dir = nullptr;
      }
    }
  }

  // The deepest level is empty: remove it through its parent, re-opened if it was closed.
  void leave() {
    const size_t depth = levels_.size() - 1;
    tLevel& level = levels_[depth];
    tLevel& parent = levels_[depth - 1];
    if (parent.dir == nullptr) {
      tWalkDir* reopened = nullptr;
      u32 error = fsCalls().walkOpenParent(level.dir, &reopened);
      tWalkIdentity identity;
      if (error == nOs::kFsErrorNone) error = fsCalls().walkIdentity(reopened, identity);
      const size_t mark = path_.size();
      path_.truncate(parent.pathLength);  // a failure here is the parent's
      if (error != nOs::kFsErrorNone) {
        if (reopened != nullptr) fsCalls().walkClose(reopened);
        fail(nullptr, 0, nFs::readFailureStatus(error), osError());
        return;
      }
      if (identity.device != parent.identity.device || identity.object != parent.identity.object) {
        // Moved or replaced since the walk went down: nothing more is removed through it.
        fsCalls().walkClose(reopened);
        fail(nullptr, 0, kStatusNotFound, 0);
        return;
      }
      parent.dir = reopened;
      path_.truncate(mark);
    }
    size_t next;
    tWalkEntry entry = recordAt(records_, level.entry, &next);
    tWalkDir* dir = level.dir;
    level.dir = nullptr;
    u32 error;
    u32 code;
    if (dryRun_) {
      fsCalls().walkClose(dir);
      error = dryRunRefusal(parent, entry, &code);
    } else {
      error = fsCalls().walkRemoveDirectory(parent.dir, dir, entry);
      code = error != nOs::kFsErrorNone ? osError() : 0;
    }
    if (error == nOs::kFsErrorNone) {
      passed(nullptr, 0, kTreeEntryDirectory);
    } else if (!isGone(error)) {
      fail(nullptr, 0, kStatusFileOperationFailed, code);
      return;
    }
    records_.truncate(level.first);
    path_.truncate(parent.pathLength);
    levels_.truncate(depth);
  }

  bool dryRun_;
  const tTreeReport* report_;
  tStatus& status_;
  u32 count_;
  bool reporting_;
  tBlock<unsigned char> records_;
  tBlock<tLevel> levels_;
  tBlock<char> path_;
};

// The last component of text (separators trimmed) is "." or "..", or there is none (the
// text is all separators), or (Windows) the text is a bare drive "X:".
template <class C>
bool isRefusedText(const C* text, size_t length) {
  size_t end = length;
  while (end > 0 && isSeparator(text[end - 1])) --end;
  if (end == 0) return true;
  size_t start = end;
  while (start > 0 && !isSeparator(text[start - 1])) --start;
  size_t n = end - start;
  if (text[start] == C('.') && (n == 1 || (n == 2 && text[start + 1] == C('.')))) return true;
#if defined(_WIN32)
  if (start == 0 && n == 2 && text[1] == C(':')) return true;
#endif
  return false;
}

// The one removal of both widths: tText is tString or tWString, and each seam call takes the
// entry of that width (nFs::tPathCalls).
template <class tText>
u32 removeTree(const tText& path, bool dryRun, const tTreeReport* report, tStatus& status) {
  typedef nFs::tPathCalls tCalls;
  if (status < 0) return 0;
  if (isRefusedText(path.c_str(), path.size())) {
    setStatusError(status, kStatusInvalidPath);
    return 0;
  }
  // The entry itself: "link/" names the link, never its target.
  size_t length = path.size();
  while (length > 1 && isSeparator(path[length - 1])) --length;
  tText trimmed;
  const tText* top = &path;
  if (length != path.size()) {
    if (!trimmed.append(path.c_str(), length) || trimmed.isAllocationFailed()) {
      setStatusError(status, kStatusOutOfMemory);
      return 0;
    }
    top = &trimmed;
  }
  const auto* text = top->c_str();
  tWalk walk(text, top->size(), dryRun, report, status);
  if (status < 0) return 0;
  // A root is refused before anything is asked of it: some spellings of one have no
  // attributes once trimmed (Windows `\??\X:`), and through trailing separators a path may
  // resolve to one ("link-to-root/", "/proc/self/root/").
  if (tCalls::isRoot(path.c_str())) {
    setStatusError(status, kStatusInvalidPath);
    return 0;
  }
  u32 attributes = nOs::kFsNoAttributes;
  // Trailing separators ask for a directory: the text must resolve as given ("file/" does not).
  if (top != &path && !walk.queried(path.c_str(), attributes)) return 0;
  if (!walk.queried(text, attributes)) return 0;
  tTreeEntryKind kind = kTreeEntryDirectory;
  if ((attributes & nOs::kFsAttributeReparsePoint) != 0 && tCalls::isLink(text)) {
    // A link is removed as the link, never walked; if it is gone by then, nothing is left.
    kind = kTreeEntryLink;
    if (dryRun) {
      if (!walk.topRemovable(text)) return 0;
    } else {
      u32 error = tCalls::removeLink(text);
      if (isGone(error)) return 0;
      if (error != nOs::kFsErrorNone) {
        walk.fail(nullptr, 0, kStatusFileOperationFailed, fsCalls().walkTakeOsError());
        return 0;
      }
    }
  } else if ((attributes & nOs::kFsAttributeDirectory) == 0) {
    kind = kTreeEntryFile;
    if ((attributes & nOs::kFsAttributeReadOnly) != 0) {
      walk.fail(nullptr, 0, kStatusFileOperationFailed, 0);
      return 0;
    }
    if (dryRun) {
      if (!walk.topRemovable(text)) return 0;
    } else {
      u32 error = tCalls::deleteFile(text);
      if (isGone(error)) return 0;
      if (error != nOs::kFsErrorNone) {
        walk.fail(nullptr, 0, kStatusFileOperationFailed, fsCalls().walkTakeOsError());
        return 0;
      }
    }
  } else {
    if (tCalls::isRoot(text) || !nFs::hasListableStart(text, top->size())) {
      setStatusError(status, kStatusInvalidPath);
      return 0;
    }
    // A top that is sure to stay is refused before anything below it goes.
    if (!walk.topRemovable(text)) return 0;
    tWalkDir* opened = nullptr;
    u32 error = tCalls::openTop(text, &opened);
    if (error != nOs::kFsErrorNone) {
      u32 code = fsCalls().walkTakeOsError();
      if (isGone(error)) return 0;
      if (error != nOs::kFsErrorAccessDenied) {
        walk.fail(nullptr, 0, nFs::readFailureStatus(error), code);
        return 0;
      }
      // Not to be read, but maybe empty: then it goes as an empty directory (rm -rf takes it
      // so); otherwise the refused open is the failure to report. The dry run cannot look
      // inside, and answers for the empty directory.
      if (!dryRun) {
        u32 removed = tCalls::removeDirectory(text);
        fsCalls().walkTakeOsError();
        if (isGone(removed)) return 0;
        if (removed != nOs::kFsErrorNone) {
          walk.fail(nullptr, 0, nFs::readFailureStatus(error), code);
          return 0;
        }
      }
    } else {
      walk.empty(opened);
      fsCalls().walkClose(opened);
      if (status < 0) return dryRun ? walk.count() : 0;
      if (!dryRun) {
        error = tCalls::removeDirectory(text);
        if (isGone(error)) return 0;  // removed by someone else meanwhile
        if (error != nOs::kFsErrorNone) {
          walk.fail(nullptr, 0, kStatusFileOperationFailed, fsCalls().walkTakeOsError());
          return 0;
        }
      }
    }
  }
  walk.passed(nullptr, 0, kind);
  return dryRun ? walk.count() : 1;
}

}  // namespace

u32 removeDirectoryTree(const tString& path, tStatus& status) {
  return removeTree(path, false, nullptr, status);
}

u32 removeDirectoryTree(const tWString& path, tStatus& status) {
  return removeTree(path, false, nullptr, status);
}

u32 removeDirectoryTreeReported(const tString& path, bool dryRun, const tTreeReport& report,
                                tStatus& status) {
  return removeTree(path, dryRun, &report, status);
}

u32 removeDirectoryTreeReported(const tWString& path, bool dryRun, const tTreeReport& report,
                                tStatus& status) {
  return removeTree(path, dryRun, &report, status);
}

}  // namespace nZORAK100
