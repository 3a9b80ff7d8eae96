// removeDirectoryTree: depth first, children before their parent, through the seam's
// directory walk. The walk works relative to the directories it holds open (descriptors on
// POSIX, held handles on Windows), never re-resolves a path from the top, and never opens a
// link as a directory: a link is removed itself.
//
// Each directory is read completely before anything in it is removed, so that removal follows
// the order in which the OS lists the entries and nothing is removed under a running
// enumeration. The names of all directories on the current path live in one stack-like
// buffer: a directory appends its entries, and gives them back when it is done.
#include <zoraku/filesystem.h>

#include <string.h>

#include "filesystem/listing.h"
#include "frame/allocation.h"
#include "os/fs.h"

namespace nZORAK100 {
namespace {

using nOs::fsCalls;
using nOs::tOsChar;
using nOs::tWalkDir;
using nOs::tWalkEntry;

bool isGone(u32 error) {
  return error == nOs::kFsErrorFileNotFound || error == nOs::kFsErrorPathNotFound;
}

// Entries kept as records: a header, then the terminated name, padded to 8 bytes.
struct tRecordHeader {
  u64 id;
  u32 kind;
  u32 length;
};

class tEntryStack {
 public:
  tEntryStack() : data_(nullptr), size_(0), capacity_(0) {}
  ~tEntryStack() { moduleRelease(data_); }
  tEntryStack(const tEntryStack&) = delete;
  tEntryStack& operator=(const tEntryStack&) = delete;

  size_t size() const { return size_; }
  void truncate(size_t size) { size_ = size; }

  // False when there is no memory for the record.
  bool push(const tWalkEntry& entry) {
    size_t bytes = recordBytes(entry.length);
    if (bytes > capacity_ - size_ && !grow(bytes)) return false;
    tRecordHeader header;
    header.id = entry.id;
    header.kind = static_cast<u32>(entry.kind);
    header.length = static_cast<u32>(entry.length);
    memcpy(data_ + size_, &header, sizeof header);
    tOsChar* name = reinterpret_cast<tOsChar*>(data_ + size_ + sizeof header);
    memcpy(name, entry.name, entry.length * sizeof(tOsChar));
    name[entry.length] = tOsChar(0);
    size_ += bytes;
    return true;
  }

  // The record at offset; its name stays valid until the next push.
  tWalkEntry at(size_t offset, size_t* next) const {
    tRecordHeader header;
    memcpy(&header, data_ + offset, sizeof header);
    tWalkEntry entry;
    entry.name = reinterpret_cast<const tOsChar*>(data_ + offset + sizeof header);
    entry.length = header.length;
    entry.kind = static_cast<nOs::tWalkKind>(header.kind);
    entry.id = header.id;
    *next = offset + recordBytes(header.length);
    return entry;
  }

 private:
  static size_t recordBytes(size_t length) {
    size_t bytes = sizeof(tRecordHeader) + (length + 1) * sizeof(tOsChar);
    return (bytes + 7) & ~size_t(7);
  }
  bool grow(size_t bytes) {
    size_t wanted = size_ + bytes;
    size_t grown = capacity_ != 0 ? capacity_ * 2 : 16384;
    if (grown < wanted) grown = wanted;
    unsigned char* block = static_cast<unsigned char*>(moduleAllocate(grown));
    if (block == nullptr) return false;
    if (size_ != 0) memcpy(block, data_, size_);
    moduleRelease(data_);
    data_ = block;
    capacity_ = grown;
    return true;
  }

  unsigned char* data_;
  size_t size_;
  size_t capacity_;
};

struct tWalk {
  tStatus& status;
  tEntryStack entries;
};

void noteRemoval(tWalk& walk, u32 error) {
  // An entry that is gone by now has nothing left to remove.
  if (error != nOs::kFsErrorNone && !isGone(error))
    setStatusError(walk.status, kStatusFileOperationFailed);
}

void noteListingFailure(tWalk& walk, u32 error) {
  setStatusError(walk.status,
                 error == nOs::kFsErrorNotEnoughMemory ? kStatusOutOfMemory : kStatusNotFound);
}

void emptyDirectory(tWalk& walk, tWalkDir* dir);

// Removes the entry of parent recorded at offset, and everything below it.
void removeEntry(tWalk& walk, tWalkDir* parent, size_t offset) {
  size_t next;
  tWalkEntry entry = walk.entries.at(offset, &next);
  if (entry.kind == nOs::kWalkDirectory) {
    tWalkDir* child = nullptr;
    u32 error = fsCalls().walkOpen(parent, entry, &child);
    if (error == nOs::kFsErrorNone) {
      emptyDirectory(walk, child);
      if (walk.status < 0) {
        fsCalls().walkClose(child);
        return;
      }
      entry = walk.entries.at(offset, &next);  // the buffer may have moved
      noteRemoval(walk, fsCalls().walkRemoveDirectory(parent, child, entry));
      return;
    }
    // The entry changed since it was listed: handle it as it is now.
    if (isGone(error)) return;
    if (error == nOs::kFsErrorStoppedOnLink) {
      entry.kind = nOs::kWalkLink;
    } else if (error == nOs::kFsErrorNotADirectory) {
      entry.kind = nOs::kWalkFile;
    } else {
      noteListingFailure(walk, error);
      return;
    }
  }
  noteRemoval(walk, fsCalls().walkRemove(parent, entry));
}

void emptyDirectory(tWalk& walk, tWalkDir* dir) {
  const size_t first = walk.entries.size();
  tWalkEntry entry;
  u32 error;
  while ((error = fsCalls().walkRead(dir, entry)) == nOs::kFsErrorNone) {
    if (!walk.entries.push(entry)) {
      setStatusError(walk.status, kStatusOutOfMemory);
      break;
    }
  }
  if (walk.status >= 0 && error != nOs::kFsErrorNoMoreFiles) noteListingFailure(walk, error);
  size_t offset = first;
  while (walk.status >= 0 && offset < walk.entries.size()) {
    size_t next;
    walk.entries.at(offset, &next);
    removeEntry(walk, dir, offset);
    offset = next;
  }
  walk.entries.truncate(first);
}

}  // namespace

u32 removeDirectoryTree(const tString& path, tStatus& status) {
  if (status < 0) return 0;
  u32 attributes = fsCalls().getAttributesA(path.c_str());
  if (attributes == nOs::kFsNoAttributes) return 0;
  // A link is removed as the link, never walked; if it is gone by then, nothing is left to do.
  if ((attributes & nOs::kFsAttributeReparsePoint) != 0 && fsCalls().isLink(path.c_str())) {
    u32 error = fsCalls().removeLink(path.c_str());
    if (error == nOs::kFsErrorNone) return 1;
    if (!isGone(error)) setStatusError(status, kStatusFileOperationFailed);
    return 0;
  }
  if (isDirectory(path, status) == 0) return removeFileOrDirectory(path, status);
  if (!nFs::hasListableStart(path.c_str(), path.size())) {
    setStatusError(status, kStatusInvalidPath);
    return 0;
  }
  tWalkDir* top = nullptr;
  u32 error = fsCalls().walkOpenTop(path.c_str(), &top);
  if (error != nOs::kFsErrorNone) {
    setStatusError(status, error == nOs::kFsErrorNotEnoughMemory ? kStatusOutOfMemory
                                                                 : kStatusNotFound);
    return 0;
  }
  {
    tWalk walk{status, {}};
    emptyDirectory(walk, top);
  }
  fsCalls().walkClose(top);
  if (status < 0) return 0;
  return removeFileOrDirectory(path, status);
}

}  // namespace nZORAK100
