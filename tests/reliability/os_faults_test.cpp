// OS fault injection by countdown: every entry of the file-system and registry seams is
// wrapped, and the N-th call of a run answers a chosen error instead of doing its work, for
// N = 1, 2, ... until a run makes fewer than N calls. Each run is held to what the interface
// promises whatever failed where: the documented statuses and nothing else, the caller's list
// and string intact, nothing outside the tree removed, the walk stopped at the first reported
// failure, every key closed, and no block or (on POSIX) descriptor left behind.
//
// The targeted cases of each failure (which status a given step stores) live with their
// subsystems' suites; docs/reliability.md lists which test drives which path.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zoraku/environment.h>
#include <zoraku/filesystem.h>
#include <zoraku/status.h>

#include "filesystem/fs_test_support.h"
#include "os/fs.h"
#include "os/registry.h"
#include "os/seam.h"
#include "reliability/constant_registry.h"
#include "support/alloc_fail.h"
#include "support/env.h"
#include "support/scratch_dir.h"
#include "support/status.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

using namespace nZORAK100;

namespace {

std::string narrow(const tString& s) { return std::string(s.c_str(), s.size()); }

tWString wideOf(const std::string& ascii) {
  tWString w;
  for (char c : ascii) w.push_back(static_cast<tWChar>(static_cast<unsigned char>(c)));
  return w;
}

// Open descriptors (POSIX) or handles (Windows) of the process; -1 where it cannot be told.
int openDescriptors() {
#if defined(_WIN32)
  // Wine answers 0, which no real process has: not told there.
  DWORD handles = 0;
  return GetProcessHandleCount(GetCurrentProcess(), &handles) && handles != 0
             ? static_cast<int>(handles)
             : -1;
#else
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
#endif
}

// ---- The countdown ------------------------------------------------------------------------

struct tCountdown {
  unsigned failAt = 0;   // the call number that fails; 0: none
  u32 error = 0;         // what it answers
  unsigned calls = 0;    // calls of the run so far
  std::string failed;    // the entry that failed
  // Calls that change the file system after the failure.
  unsigned changesAfter = 0;

  void reset(unsigned n, u32 e) { *this = tCountdown(); failAt = n; error = e; }
  bool fired() const { return !failed.empty(); }
  // Whether this call is the one to fail.
  bool next(const char* entry) {
    if (++calls != failAt) return false;
    failed = entry;
    return true;
  }
  void change() {
    if (fired()) ++changesAfter;
  }
};
tCountdown gCountdown;

// ---- File-system seam ---------------------------------------------------------------------

nOs::tFsCalls gFs;

u32 findFirstA(const char* text, nOs::tFindRecordA& r) {
  return gCountdown.next("findFirstA") ? gCountdown.error : gFs.findFirstA(text, r);
}
u32 findNextA(nOs::tFindRecordA& r) {
  return gCountdown.next("findNextA") ? gCountdown.error : gFs.findNextA(r);
}
u32 findFirstW(const tWChar* text, nOs::tFindRecordW& r) {
  return gCountdown.next("findFirstW") ? gCountdown.error : gFs.findFirstW(text, r);
}
u32 findNextW(nOs::tFindRecordW& r) {
  return gCountdown.next("findNextW") ? gCountdown.error : gFs.findNextW(r);
}
// An attribute query has one way to fail: no attributes.
u32 getAttributesA(const char* path) {
  return gCountdown.next("getAttributesA") ? nOs::kFsNoAttributes : gFs.getAttributesA(path);
}
u32 getAttributesW(const tWChar* path) {
  return gCountdown.next("getAttributesW") ? nOs::kFsNoAttributes : gFs.getAttributesW(path);
}
u32 queryAttributes(const char* path, u32& attributes) {
  if (!gCountdown.next("queryAttributes")) return gFs.queryAttributes(path, attributes);
  attributes = nOs::kFsNoAttributes;
  return gCountdown.error;
}
u32 checkRemovable(const char* path) {
  return gCountdown.next("checkRemovable") ? gCountdown.error : gFs.checkRemovable(path);
}
u32 createDirectoryCall(const char* path) {
  if (gCountdown.next("createDirectory")) return gCountdown.error;
  gCountdown.change();
  return gFs.createDirectory(path);
}
u32 removeDirectoryCall(const char* path) {
  if (gCountdown.next("removeDirectory")) return gCountdown.error;
  gCountdown.change();
  return gFs.removeDirectory(path);
}
u32 deleteFileCall(const char* path) {
  if (gCountdown.next("deleteFile")) return gCountdown.error;
  gCountdown.change();
  return gFs.deleteFile(path);
}
u32 removeLinkCall(const char* path) {
  if (gCountdown.next("removeLink")) return gCountdown.error;
  gCountdown.change();
  return gFs.removeLink(path);
}
u32 walkOpenTop(const char* path, nOs::tWalkDir** dir) {
  return gCountdown.next("walkOpenTop") ? gCountdown.error : gFs.walkOpenTop(path, dir);
}
u32 walkOpen(nOs::tWalkDir* parent, const nOs::tWalkEntry& entry, nOs::tWalkDir** dir) {
  return gCountdown.next("walkOpen") ? gCountdown.error : gFs.walkOpen(parent, entry, dir);
}
u32 walkRead(nOs::tWalkDir* dir, nOs::tWalkEntry& entry) {
  return gCountdown.next("walkRead") ? gCountdown.error : gFs.walkRead(dir, entry);
}
u32 walkRemove(nOs::tWalkDir* parent, const nOs::tWalkEntry& entry) {
  if (gCountdown.next("walkRemove")) return gCountdown.error;
  gCountdown.change();
  return gFs.walkRemove(parent, entry);
}
u32 walkRemoveDirectory(nOs::tWalkDir* parent, nOs::tWalkDir* dir, const nOs::tWalkEntry& entry) {
  if (gCountdown.next("walkRemoveDirectory")) {
    gFs.walkClose(dir);  // the call closes dir whether or not the removal succeeds
    return gCountdown.error;
  }
  gCountdown.change();
  return gFs.walkRemoveDirectory(parent, dir, entry);
}

class tFsFaults {
 public:
  tFsFaults() : guard_(nOs::fsCalls()) {
    gFs = guard_.original();
    nOs::tFsCalls& c = nOs::fsCalls();
    c.findFirstA = findFirstA;
    c.findNextA = findNextA;
    c.findFirstW = findFirstW;
    c.findNextW = findNextW;
    c.getAttributesA = getAttributesA;
    c.getAttributesW = getAttributesW;
    c.queryAttributes = queryAttributes;
    c.checkRemovable = checkRemovable;
    c.createDirectory = createDirectoryCall;
    c.removeDirectory = removeDirectoryCall;
    c.deleteFile = deleteFileCall;
    c.removeLink = removeLinkCall;
    c.walkOpenTop = walkOpenTop;
    c.walkOpen = walkOpen;
    c.walkRead = walkRead;
    c.walkRemove = walkRemove;
    c.walkRemoveDirectory = walkRemoveDirectory;
  }
  ~tFsFaults() { gCountdown.reset(0, 0); }

 private:
  nOs::tOsOverride<nOs::tFsCalls> guard_;
};

// The errors each sweep answers with: refused access, no memory, an entry that is gone, a
// general failure, a link where a directory was listed, and no directory at all.
const u32 kFsErrors[] = {nOs::kFsErrorAccessDenied,     nOs::kFsErrorNotEnoughMemory,
                         nOs::kFsErrorFileNotFound,     nOs::kFsErrorGeneral,
                         nOs::kFsErrorStoppedOnLink,    nOs::kFsErrorNotADirectory,
                         nOs::kFsErrorTooManyOpenFiles};

// The status of a directory that cannot be searched, opened or read, in the listing and the
// tree walk alike.
// No descriptor left is no missing entry.
tStatus readStatus(u32 error) {
  if (error == nOs::kFsErrorNotEnoughMemory) return kStatusOutOfMemory;
  if (error == nOs::kFsErrorTooManyOpenFiles) return kStatusFileOperationFailed;
  return kStatusNotFound;
}

bool isReportedError(u32 error) {
  return error == nOs::kFsErrorAccessDenied || error == nOs::kFsErrorNotEnoughMemory ||
         error == nOs::kFsErrorGeneral || error == nOs::kFsErrorTooManyOpenFiles;
}

// Runs one case for N = 1, 2, ... with each error; run(n, error) answers after checking.
// Stops an error's sweep at the first run in which nothing failed.
void sweepCalls(const std::string& what, const std::function<void()>& run) {
  for (u32 error : kFsErrors) {
    unsigned n = 1;
    for (; n < 10000; ++n) {
      SCOPED_TRACE(what + ": call " + std::to_string(n) + " answers " + std::to_string(error));
      bool failedBefore = ::testing::Test::HasFailure();
      size_t live = ztest::liveBlocks();
      int descriptors = openDescriptors();
      gCountdown.reset(n, error);
      run();
      bool fired = gCountdown.fired();
      gCountdown.reset(0, 0);
      EXPECT_EQ(live, ztest::liveBlocks()) << "blocks leaked";
      EXPECT_EQ(descriptors, openDescriptors()) << "descriptors or handles leaked";
      if (!failedBefore && ::testing::Test::HasFailure()) return;
      if (!fired) break;
    }
    EXPECT_GT(n, 1u) << what << " made no seam call";
    ::testing::Test::RecordProperty(what + " runs", static_cast<int>(n));
  }
}

// ---- Listing ------------------------------------------------------------------------------

class OsFaultSweep : public ::testing::Test {
 protected:
  ztest::tScratchDir scratch;
};

TEST_F(OsFaultSweep, ListingReportsNotFoundAndKeepsWhatItAppended) {
  for (int i = 0; i < 6; ++i) scratch.makeFile("file" + std::to_string(i) + ".txt");
  scratch.makeDir("sub.txt");
  tString directory(scratch.path().c_str());
  tString pattern("*.txt");
  // The clean listing, in the order the OS gives it.
  std::vector<std::string> clean;
  {
    tVector<tString> names;
    tStatus status = 0;
    getFilenamesInDirectory(directory, pattern, names, status, 1);
    ASSERT_STATUS(0, status);
    for (const tString& n : names) clean.push_back(narrow(n));
    ASSERT_EQ(7u, clean.size());
  }
  tFsFaults faults;
  sweepCalls("getFilenamesInDirectory", [&] {
    tVector<tString> names;
    ASSERT_TRUE(names.push_back(tString("kept")));
    tStatus status = 0;
    ztest::setLastError(5);
    getFilenamesInDirectory(directory, pattern, names, status, 1);
    ASSERT_GE(names.size(), 1u);
    EXPECT_EQ("kept", narrow(names[0]));
    std::vector<std::string> got;
    for (size_t i = 1; i < names.size(); ++i) got.push_back(narrow(names[i]));
    EXPECT_EQ(0u, ztest::lastError()) << "the last error is cleared by every call that searched";
    if (!gCountdown.fired()) {
      EXPECT_STATUS(0, status);
      EXPECT_EQ(clean, got);
    } else if (gCountdown.failed == "findFirstA") {
      // Nothing matches: no change; no memory: out of memory (as in the tree walk); any other
      // reason: not found. Nothing appended either way.
      EXPECT_STATUS(gCountdown.error == nOs::kFsErrorFileNotFound ? 0 : readStatus(gCountdown.error),
                    status);
      EXPECT_TRUE(got.empty());
    } else {
      // The walk broke off: what came before stays, in the OS's order.
      ASSERT_EQ("findNextA", gCountdown.failed);
      EXPECT_STATUS(readStatus(gCountdown.error), status);
      ASSERT_EQ(gCountdown.calls - 1, got.size());
      EXPECT_TRUE(std::equal(got.begin(), got.end(), clean.begin()));
    }
  });
}

TEST_F(OsFaultSweep, WideListingReportsNotFoundAndKeepsWhatItAppended) {
  for (int i = 0; i < 4; ++i) scratch.makeFile("w" + std::to_string(i));
  tWString directory = wideOf(scratch.path());
  tWString pattern = wideOf("w*");
  tFsFaults faults;
  sweepCalls("getFilenamesInDirectory (wide)", [&] {
    tVector<tWString> names;
    tStatus status = 3;  // a warning stays unless an error replaces it
    getFilenamesInDirectory(directory, pattern, names, status, 0);
    if (!gCountdown.fired()) {
      EXPECT_STATUS(3, status);
      EXPECT_EQ(4u, names.size());
    } else if (gCountdown.failed == "findFirstW") {
      EXPECT_STATUS(gCountdown.error == nOs::kFsErrorFileNotFound ? 3 : readStatus(gCountdown.error),
                    status);
      EXPECT_EQ(0u, names.size());
    } else {
      ASSERT_EQ("findNextW", gCountdown.failed);
      EXPECT_STATUS(readStatus(gCountdown.error), status);
      EXPECT_EQ(gCountdown.calls - 1, names.size());
    }
  });
}

// ---- Path queries and single changes -----------------------------------------------------

TEST_F(OsFaultSweep, PathQueriesAndSingleChanges) {
  scratch.makeFile("file");
  scratch.makeDir("dir");
  tString file((scratch / "file").c_str());
  tString dir((scratch / "dir").c_str());
  tString fresh((scratch / "fresh").c_str());
  tFsFaults faults;

  sweepCalls("pathExists / isDirectory", [&] {
    tStatus status = 0;
    u32 exists = pathExists(dir);
    u32 directory = isDirectory(dir, status);
    u32 wideExists = pathExists(wideOf(scratch / "dir"));
    if (gCountdown.fired()) {
      // The one failed query answers no entry; the others are unchanged.
      EXPECT_EQ(2u, exists + directory + wideExists);
      EXPECT_STATUS(directory == 0 ? kStatusNotFound : 0, status);
    } else {
      EXPECT_EQ(3u, exists + directory + wideExists);
      EXPECT_STATUS(0, status);
    }
  });

  sweepCalls("createDirectory", [&] {
    tStatus status = 0;
    u32 made = createDirectory(fresh, status);
    bool there = scratch.exists("fresh");
    if (!gCountdown.fired()) {
      EXPECT_EQ(1u, made);
      EXPECT_STATUS(0, status);
    } else if (gCountdown.failed == "createDirectory") {
      // "Already exists" over a name that is no directory: the check finds no entry.
      EXPECT_EQ(0u, made);
      EXPECT_FALSE(there);
      EXPECT_STATUS(gCountdown.error == nOs::kFsErrorAlreadyExists ? kStatusNotFound
                                                                   : kStatusFileOperationFailed,
                    status);
    }
    if (there) ztest::removeTreeForTests(scratch / "fresh");
  });

  sweepCalls("createDirectory of an existing directory", [&] {
    tStatus status = 0;
    u32 made = createDirectory(dir, status);
    EXPECT_EQ(0u, made);
    // The creation refused for another reason, or the check after "already exists" found no
    // entry: an error. Otherwise the existing directory is no error.
    if (gCountdown.fired()) {
      EXPECT_STATUS(gCountdown.failed == "createDirectory" ? kStatusFileOperationFailed
                                                           : kStatusNotFound,
                    status);
    } else {
      EXPECT_STATUS(0, status);
    }
    EXPECT_TRUE(scratch.exists("dir"));
  });

  sweepCalls("removeFileOrDirectory", [&] {
    if (!scratch.exists("file")) scratch.makeFile("file");
    if (!scratch.exists("dir")) scratch.makeDir("dir");
    tStatus status = 0;
    u32 removedFile = removeFileOrDirectory(file, status);
    u32 removedDir = removeFileOrDirectory(dir, status);
    EXPECT_EQ(removedFile == 0, scratch.exists("file"));
    EXPECT_EQ(removedDir == 0, scratch.exists("dir"));
    if (!gCountdown.fired()) {
      EXPECT_EQ(2u, removedFile + removedDir);
      EXPECT_STATUS(0, status);
    } else if (status == 0) {
      // The query of one path found no entry, or its removal found it gone: nothing to
      // remove there, no error.
      const std::string& f = gCountdown.failed;
      EXPECT_TRUE(f == "queryAttributes" || f == "deleteFile" || f == "removeDirectory") << f;
      EXPECT_EQ(nOs::kFsErrorFileNotFound, gCountdown.error);
      EXPECT_EQ(1u, removedFile + removedDir);
    } else if (gCountdown.failed == "queryAttributes") {
      // The system could not look: the status of an entry that cannot be read.
      EXPECT_STATUS(readStatus(gCountdown.error), status);
    } else {
      EXPECT_TRUE(status == kStatusNotFound || status == kStatusFileOperationFailed)
          << ztest::statusText(status);
    }
  });
}

// ---- Tree removal ------------------------------------------------------------------------

class tTree {
 public:
  explicit tTree(const ztest::tScratchDir& scratch) : scratch_(scratch) {
    scratch_.makeDir("outside");
    scratch_.makeFile("outside/keep");
  }
  void build() const {
    if (scratch_.exists("tree")) ztest::removeTreeForTests(scratch_ / "tree");
    scratch_.makeDir("tree");
    for (const char* d : {"a", "a/b", "c"}) scratch_.makeDir(std::string("tree/") + d);
    for (const char* f : {"f1", "a/f2", "a/b/f3", "c/f4", "c/f5"})
      scratch_.makeFile(std::string("tree/") + f);
#if !defined(_WIN32)
    // A link inside the tree to a directory outside it.
    ASSERT_EQ(0, symlink((scratch_ / "outside").c_str(), (scratch_ / "tree/a/out").c_str()));
#endif
  }
  bool outsideIntact() const { return scratch_.exists("outside/keep"); }

 private:
  const ztest::tScratchDir& scratch_;
};

TEST_F(OsFaultSweep, TreeRemovalStopsAtTheFirstReportedFailure) {
  tTree tree(scratch);
  tString path((scratch / "tree").c_str());
  tFsFaults faults;
  sweepCalls("removeDirectoryTree", [&] {
    tree.build();
    tStatus status = 0;
    u32 removed = removeDirectoryTree(path, status);
    EXPECT_TRUE(tree.outsideIntact()) << "an entry outside the tree was removed";
    EXPECT_TRUE(status == 0 || status == kStatusNotFound || status == kStatusFileOperationFailed ||
                status == kStatusOutOfMemory)
        << ztest::statusText(status);
    if (removed == 1) {
      EXPECT_STATUS(0, status);
      EXPECT_FALSE(scratch.exists("tree"));
    } else if (status == 0) {
      // Only a top that is not there ends without removal and without error: its query
      // found no entry, or it was gone when opened or when removed at the end.
      const std::string& f = gCountdown.failed;
      EXPECT_TRUE(f == "queryAttributes" || f == "walkOpenTop" || f == "removeDirectory") << f;
      EXPECT_EQ(nOs::kFsErrorFileNotFound, gCountdown.error);
      EXPECT_TRUE(scratch.exists("tree"));
    } else {
      EXPECT_TRUE(scratch.exists("tree"));
    }
    if (!gCountdown.fired()) {
      EXPECT_EQ(1u, removed);
    }
    if (gCountdown.fired() && isReportedError(gCountdown.error)) {
      // A refusal is reported, and nothing is removed after it; a directory that could not
      // be opened for want of access is only tried once more, as an empty directory.
      EXPECT_LT(status, 0);
      const std::string& f = gCountdown.failed;
      const bool retried = gCountdown.error == nOs::kFsErrorAccessDenied &&
                           (f == "walkOpenTop" || f == "walkOpen");
      EXPECT_EQ(retried ? 1u : 0u, gCountdown.changesAfter) << "the walk went on after " << f;
      if (f == "walkOpenTop" || f == "walkOpen" || f == "walkRead" || f == "queryAttributes") {
        EXPECT_STATUS(readStatus(gCountdown.error), status);
      } else {
        EXPECT_STATUS(kStatusFileOperationFailed, status);
      }
    }
  });
}

#if !defined(_WIN32)
TEST_F(OsFaultSweep, TreeRemovalOfALinkRemovesOnlyTheLink) {
  tTree tree(scratch);
  tString path((scratch / "link").c_str());
  tFsFaults faults;
  sweepCalls("removeDirectoryTree of a link", [&] {
    if (!scratch.exists("link")) {
      ASSERT_EQ(0, symlink((scratch / "outside").c_str(), (scratch / "link").c_str()));
    }
    tStatus status = 0;
    u32 removed = removeDirectoryTree(path, status);
    EXPECT_TRUE(tree.outsideIntact());
    EXPECT_EQ(removed == 0, scratch.exists("link"));
    if (removed == 0 && gCountdown.failed == "removeLink") {
      EXPECT_STATUS(gCountdown.error == nOs::kFsErrorFileNotFound ? 0 : kStatusFileOperationFailed,
                    status);
    }
  });
}
#endif

// ---- Registry reads ----------------------------------------------------------------------

nOs::tRegistryCalls gRegistry;
int gOpenKeys = 0;

i32 openKeyA(nOs::tRegistryRoot root, const char* path, u32 options, u32 access,
             nOs::tRegistryKey* key) {
  if (gCountdown.next("openKeyA")) return static_cast<i32>(gCountdown.error);
  i32 result = gRegistry.openKeyA(root, path, options, access, key);
  if (result == nOs::kRegistrySuccess) ++gOpenKeys;
  return result;
}
i32 openKeyW(nOs::tRegistryRoot root, const tWChar* path, u32 options, u32 access,
             nOs::tRegistryKey* key) {
  if (gCountdown.next("openKeyW")) return static_cast<i32>(gCountdown.error);
  i32 result = gRegistry.openKeyW(root, path, options, access, key);
  if (result == nOs::kRegistrySuccess) ++gOpenKeys;
  return result;
}
i32 queryValueA(nOs::tRegistryKey key, const char* name, u32* type, uint8_t* data, u32* size) {
  if (gCountdown.next("queryValueA")) return static_cast<i32>(gCountdown.error);
  return gRegistry.queryValueA(key, name, type, data, size);
}
i32 queryValueW(nOs::tRegistryKey key, const tWChar* name, u32* type, uint8_t* data, u32* size) {
  if (gCountdown.next("queryValueW")) return static_cast<i32>(gCountdown.error);
  return gRegistry.queryValueW(key, name, type, data, size);
}
i32 closeKey(nOs::tRegistryKey key) {
  --gOpenKeys;
  return gRegistry.closeKey(key);
}

const char* const kDirectory = ztest::kConstantDirectory;
const size_t kDirectoryBytes = sizeof ztest::kConstantDirectory;
const u32 kTimeout = ztest::kConstantTimeout;

class tRegistryFaults {
 public:
  tRegistryFaults() : guard_(nOs::registryCalls()) {
#if defined(_WIN32)
    // The registry code under test is portable; below it, the constant registry keeps the
    // Wine prefix untouched.
    gRegistry = ztest::constantRegistryCalls();
#else
    std::string value;
    for (const char* p = kDirectory; *p != '\0'; ++p) {
      if (*p == '\\') value += '\\';
      value += *p;
    }
    char timeout[16];
    snprintf(timeout, sizeof timeout, "%08x", static_cast<unsigned>(kTimeout));
    std::string text = "Windows Registry Editor Version 5.00\n\n";
    for (const char* view : {"", "WOW6432Node\\"}) {
      text += std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\") + view + "Corvane\\Common\\Installer]\n";
      text += "\"ORVDIR\"=\"" + value + "\"\n\"ORVSHAREDDIR\"=\"" + value + "\"\n";
      text += std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\") + view + "Corvane\\Quellix\\CurrentVersion]\n";
      text += "\"Path\"=\"" + value + "\"\n\"NetworkConfigTimeout\"=dword:" + timeout + "\n";
    }
    scratch_.makeFile("registry.reg", text);
    file_ = scratch_ / "registry.reg";
    ztest::setEnvironment("ZORAKU_REGISTRY", file_.c_str());
    gRegistry = guard_.original();
#endif
    nOs::tRegistryCalls& c = nOs::registryCalls();
    c.openKeyA = openKeyA;
    c.openKeyW = openKeyW;
    c.queryValueA = queryValueA;
    c.queryValueW = queryValueW;
    c.closeKey = closeKey;
    gOpenKeys = 0;
  }
  ~tRegistryFaults() {
#if !defined(_WIN32)
    ztest::setEnvironment("ZORAKU_REGISTRY", nullptr);
#endif
  }

 private:
  nOs::tOsOverride<nOs::tRegistryCalls> guard_;
  ztest::tScratchDir scratch_;
  std::string file_;
};

// Refused access, no such key or value, a value that grew between the size query and the
// read, and no memory in the registry itself.
const u32 kRegistryErrors[] = {nOs::kRegistryAccessDenied, nOs::kRegistryFileNotFound,
                               nOs::kRegistryMoreData, nOs::kRegistryOutOfMemory};

void sweepRegistry(const std::string& what, const std::function<void()>& run) {
  for (u32 error : kRegistryErrors) {
    unsigned n = 1;
    for (; n < 100; ++n) {
      SCOPED_TRACE(what + ": call " + std::to_string(n) + " answers " + std::to_string(error));
      bool failedBefore = ::testing::Test::HasFailure();
      size_t live = ztest::liveBlocks();
      gCountdown.reset(n, error);
      run();
      bool fired = gCountdown.fired();
      gCountdown.reset(0, 0);
      EXPECT_EQ(0, gOpenKeys) << "a key was left open";
      gOpenKeys = 0;
      EXPECT_EQ(live, ztest::liveBlocks()) << "blocks leaked";
      if (!failedBefore && ::testing::Test::HasFailure()) return;
      if (!fired) break;
    }
    EXPECT_GT(n, 1u);
  }
}

TEST(OsFaultSweepRegistry, StringFormsReportNotFoundAndKeepTheString) {
  tRegistryFaults faults;
  typedef void (*tNarrow)(tString&, tStatus&);
  typedef void (*tWide)(tWString&, tStatus&);
  for (tNarrow form : {static_cast<tNarrow>(getOrvDirectoryName),
                       static_cast<tNarrow>(getOrvSharedDirectoryName),
                       static_cast<tNarrow>(getQuellixDirectoryName)}) {
    sweepRegistry("narrow string form", [&] {
      tString directory("kept:");
      tStatus status = 9;
      form(directory, status);
      if (gCountdown.fired()) {
        EXPECT_STATUS(kStatusNotFound, status);
        EXPECT_EQ("kept:", narrow(directory));
      } else {
        EXPECT_STATUS(9, status);
        EXPECT_EQ(std::string("kept:") + kDirectory, narrow(directory));
      }
    });
  }
  for (tWide form : {static_cast<tWide>(getOrvDirectoryName),
                     static_cast<tWide>(getOrvShared32DirectoryName),
                     static_cast<tWide>(getQuellix32DirectoryName)}) {
    sweepRegistry("wide string form", [&] {
      tWString directory = wideOf("kept:");
      tStatus status = 0;
      form(directory, status);
      EXPECT_STATUS(gCountdown.fired() ? kStatusNotFound : 0, status);
      EXPECT_TRUE(directory == wideOf(gCountdown.fired() ? std::string("kept:")
                                                         : std::string("kept:") + kDirectory));
    });
  }
}

TEST(OsFaultSweepRegistry, BufferFormsAndTheTimeout) {
  tRegistryFaults faults;
  sweepRegistry("copyQuellixDirName", [&] {
    char buffer[96];
    memset(buffer, '#', sizeof buffer);
    u32 count = copyQuellixDirName(sizeof buffer, buffer, 0);
    if (!gCountdown.fired()) {
      EXPECT_EQ(kDirectoryBytes, count);
      EXPECT_STREQ(kDirectory, buffer);
    } else if (gCountdown.failed == "openKeyA") {
      EXPECT_EQ(0u, count);
      EXPECT_EQ('#', buffer[0]);
    }
    // A failed query leaves its count as it stands: not checked.
  });
  sweepRegistry("getNetworkConfigTimeoutMilliseconds", [&] {
    u32 timeout = getNetworkConfigTimeoutMilliseconds(1500);
    EXPECT_EQ(gCountdown.fired() ? 1500u : kTimeout, timeout);
  });
}

}  // namespace
