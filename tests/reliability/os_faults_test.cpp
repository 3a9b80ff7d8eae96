// OS fault injection by countdown: every entry of the file-system, registry, system and entry
// seams is wrapped, and the N-th call of a run answers a chosen error instead of doing its work,
// for N = 1, 2, ... until a run makes fewer than N calls. The wrappers are generated from each
// seam's list (os/seam.h), each entry failing with every error of its row below; the program
// ends with the list of every entry and error it swept. Each run is held to what the interface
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
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>
#include <taviru/log.h>
#include <zoraku/environment.h>
#include <zoraku/filesystem.h>
#include <zoraku/status.h>

#include "filesystem/fs_test_support.h"
#include "frame/package.h"
#include "os/entry.h"
#include "os/fs.h"
#include "os/registry.h"
#include "os/seam.h"
#include "os/system.h"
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
  unsigned failAt = 0;  // the call number that fails; 0: none
  u32 error = 0;        // what it answers
  unsigned calls = 0;   // calls of the run so far (of `only`, when it names an entry)
  std::string only;     // the one entry that counts and fails; empty: every entry
  std::string failed;   // the entry that failed
  // Calls that change the file system after the failure.
  unsigned changesAfter = 0;
  // Every entry that was made to fail since the last clearFired, by its own name (a wide
  // entry with its W), where failed names a wide entry as its narrow twin.
  std::set<std::string> firedEntries;

  void reset(unsigned n, u32 e) {
    std::set<std::string> fired;
    fired.swap(firedEntries);
    *this = tCountdown();
    failAt = n;
    error = e;
    fired.swap(firedEntries);
  }
  bool fired() const { return !failed.empty(); }
  // Whether this call is the one to fail. A wide entry is the narrow one in the other width:
  // the checks of a sweep hold for both. With only set, no other entry counts.
  bool next(const char* entry, const char* twin = nullptr) {
    if (!only.empty() && only != entry) return false;
    if (++calls != failAt) return false;
    failed = twin != nullptr ? twin : entry;
    firedEntries.insert(entry);
    return true;
  }
  void change() {
    if (fired()) ++changesAfter;
  }
};
tCountdown gCountdown;

// ---- Wrappers generated from the seam lists ----------------------------------------------

// What each entry answers when it fails: its documented errors. A row with doesItsWork set
// is a call that releases what it was given and then reports failure (a close), so the
// wrapper calls through before it answers. A row with no errors is a call with no result,
// which cannot fail: the wrapper only counts it. changes marks a call that alters the file
// system (tCountdown::change).
struct tEntryErrors {
  std::vector<u32> errors;
  bool doesItsWork;
  bool changes = false;
};
typedef std::map<std::string, tEntryErrors> tSeamRows;

// Every failure the sweep made, by seam entry and error.
std::map<std::string, std::map<u32, unsigned>> gSwept;

template <class Table>
struct tSeamRun {
  static Table real;        // what the wrappers call through to
  static const char* seam;  // the name the report gives the seam
  static const tSeamRows* rows;
};
template <class Table>
Table tSeamRun<Table>::real;
template <class Table>
const char* tSeamRun<Table>::seam;
template <class Table>
const tSeamRows* tSeamRun<Table>::rows;

template <class R>
R failure(u32 error) {
  if constexpr (std::is_void<R>::value) {
    return;
  } else if constexpr (std::is_pointer<R>::value) {
    return reinterpret_cast<R>(static_cast<uintptr_t>(error));
  } else {
    return static_cast<R>(error);
  }
}

// What a failed call leaves in its out-parameters, where the real call would set them; by
// default nothing.
template <class Table, class Member, Member Table::*M>
struct tOnFailure {
  template <class... A>
  static void apply(A&...) {}
};

// The answer of a failed entry: the sweep's error where the entry can give it, else the one
// failure the entry has (no attributes, no).
inline u32 answerOf(const tEntryErrors& row, u32 error) {
  if (row.errors.empty()) return 0;
  return std::find(row.errors.begin(), row.errors.end(), error) != row.errors.end()
             ? error
             : row.errors.front();
}

template <class Table, class Member, Member Table::*M>
struct tFaulty;
template <class Table, class R, class... A, R (*Table::*M)(A...)>
struct tFaulty<Table, R (*)(A...), M> {
  static const char* name;
  static const char* twin;  // a wide entry's narrow namesake in the seam, else null
  static R call(A... args) {
    const tEntryErrors& row = tSeamRun<Table>::rows->at(name);
    const std::string swept = std::string(tSeamRun<Table>::seam) + "." + name;
    if (row.errors.empty()) {
      ++gSwept[swept][0];
      return (tSeamRun<Table>::real.*M)(args...);
    }
    if (!gCountdown.next(name, twin)) {
      if (row.changes) gCountdown.change();
      return (tSeamRun<Table>::real.*M)(args...);
    }
    const u32 answer = answerOf(row, gCountdown.error);
    ++gSwept[swept][answer];
    if (row.doesItsWork) (tSeamRun<Table>::real.*M)(args...);
    tOnFailure<Table, R (*)(A...), M>::apply(args...);
    return failure<R>(answer);
  }
};
template <class Table, class R, class... A, R (*Table::*M)(A...)>
const char* tFaulty<Table, R (*)(A...), M>::name;
template <class Table, class R, class... A, R (*Table::*M)(A...)>
const char* tFaulty<Table, R (*)(A...), M>::twin;

// The narrow entry a wide one (name ending in W) stands beside, if the seam has one: the
// checks of a sweep hold for both widths, so a failed wide entry is reported by that name.
template <class Table>
const char* narrowTwin(const char* name) {
  const size_t length = strlen(name);
  if (length < 2 || name[length - 1] != 'W') return nullptr;
  for (const char* other : nOs::tSeam<Table>::kNames) {
    if (strlen(other) == length - 1 && strncmp(other, name, length - 1) == 0) return other;
  }
  return nullptr;
}

template <class Table>
struct tInstall {
  Table& table;
  template <class Member, Member Table::*M>
  void entry(const char* name) {
    tFaulty<Table, Member, M>::name = name;
    tFaulty<Table, Member, M>::twin = narrowTwin<Table>(name);
    table.*M = &tFaulty<Table, Member, M>::call;
  }
};

// Puts the generated wrapper of every entry of the live table in place, over what the table
// holds now, and the table back as it was at the end.
template <class Table>
class tSeamFaults {
 public:
  tSeamFaults(Table& live, const char* seam, const tSeamRows& rows) : guard_(live) {
    tSeamRun<Table>::real = live;
    tSeamRun<Table>::seam = seam;
    tSeamRun<Table>::rows = &rows;
    tInstall<Table> install = {live};
    nOs::tSeam<Table>::visit(install);
  }
  ~tSeamFaults() { gCountdown.reset(0, 0); }

 private:
  nOs::tOsOverride<Table> guard_;
};

// Runs run() for every entry of the seam and every error of its row, failing the N-th call
// of that entry for N = 1, 2, ... until a run makes fewer than N calls of it. check() answers
// after each run; a sweep in which nothing failed at all fails.
template <class Table>
void sweepSeam(
    const std::string& what, const tSeamRows& rows, const std::function<void()>& run,
    const std::function<void()>& check = [] {}) {
  unsigned fired = 0;
  for (const char* entry : nOs::tSeam<Table>::kNames) {
    for (u32 error : rows.at(entry).errors) {
      for (unsigned n = 1; n < 100; ++n) {
        SCOPED_TRACE(what + ": call " + std::to_string(n) + " of " + entry + " answers " +
                     std::to_string(error));
        bool failedBefore = ::testing::Test::HasFailure();
        size_t live = ztest::liveBlocks();
        gCountdown.reset(n, error);
        gCountdown.only = entry;
        run();
        bool firedNow = gCountdown.fired();
        check();
        gCountdown.reset(0, 0);
        EXPECT_EQ(live, ztest::liveBlocks()) << "blocks leaked";
        if (!failedBefore && ::testing::Test::HasFailure()) return;
        if (!firedNow) break;
        ++fired;
      }
    }
  }
  EXPECT_GT(fired, 0u) << what << " made no seam call";
}

// ---- File-system seam ---------------------------------------------------------------------

// The errors each sweep answers with: refused access, no memory, an entry that is gone, a
// general failure, a link where a directory was listed, and no directory at all.
const u32 kFsErrors[] = {nOs::kFsErrorAccessDenied,    nOs::kFsErrorNotEnoughMemory,
                         nOs::kFsErrorFileNotFound,    nOs::kFsErrorGeneral,
                         nOs::kFsErrorStoppedOnLink,   nOs::kFsErrorNotADirectory,
                         nOs::kFsErrorTooManyOpenFiles};
const std::vector<u32> kFsCodes(std::begin(kFsErrors), std::end(kFsErrors));

// An entry that answers a code fails with each of kFsErrors (any OS error can come back); an
// attribute query with no attributes; a yes-or-no question with no; walkTakeOsError, which
// drains the thread's code first, with 0 (the code unknown); walkCheckRemovable and
// walkCheckWritable with the refusal they document. A call with no result (a close, clearing
// the last error) cannot fail: its empty row has the wrapper only count it. Rows marked
// "changes" alter the file system; the sweeps count what they do after the failure.
const bool kChanges = true;
const tSeamRows kFsRows = {
    {"findFirstA", {kFsCodes, false}},
    {"findNextA", {kFsCodes, false}},
    {"findCloseA", {{}, true}},
    {"findFirstW", {kFsCodes, false}},
    {"findNextW", {kFsCodes, false}},
    {"findCloseW", {{}, true}},
    {"clearLastError", {{}, true}},
    {"getAttributesA", {{nOs::kFsNoAttributes}, false}},
    {"getAttributesW", {{nOs::kFsNoAttributes}, false}},
    {"queryAttributes", {kFsCodes, false}},
    {"isLink", {{0}, false}},
    {"createDirectory", {kFsCodes, false, kChanges}},
    {"removeDirectory", {kFsCodes, false, kChanges}},
    {"deleteFile", {kFsCodes, false, kChanges}},
    {"removeLink", {kFsCodes, false, kChanges}},
    {"walkOpenTop", {kFsCodes, false}},
    {"walkOpen", {kFsCodes, false}},
    {"walkRead", {kFsCodes, false}},
    {"walkRemove", {kFsCodes, false, kChanges}},
    {"walkRemoveDirectory", {kFsCodes, false, kChanges}},
    {"walkClose", {{}, true}},
    {"walkIdentity", {kFsCodes, false}},
    {"walkOpenParent", {kFsCodes, false}},
    {"walkTakeOsError", {{0}, true}},
    {"isRootDirectory", {{0}, false}},
    {"walkCheckRemovable", {{nOs::kFsErrorAccessDenied}, false}},
    {"walkCheckWritable", {{nOs::kFsErrorAccessDenied}, false}},
    {"checkRemovable", {kFsCodes, false}},
    {"queryAttributesW", {kFsCodes, false}},
    {"isLinkW", {{0}, false}},
    {"createDirectoryW", {kFsCodes, false, kChanges}},
    {"removeDirectoryW", {kFsCodes, false, kChanges}},
    {"deleteFileW", {kFsCodes, false, kChanges}},
    {"removeLinkW", {kFsCodes, false, kChanges}},
    {"walkOpenTopW", {kFsCodes, false}},
    {"isRootDirectoryW", {{0}, false}},
    {"checkRemovableW", {kFsCodes, false}},
};

// What a failed call leaves behind as the real one would: no attributes, and the directory
// that walkRemoveDirectory closes whether or not the removal succeeds.
template <>
struct tOnFailure<nOs::tFsCalls, decltype(nOs::tFsCalls::queryAttributes),
                  &nOs::tFsCalls::queryAttributes> {
  static void apply(const char*, u32& attributes) { attributes = nOs::kFsNoAttributes; }
};
template <>
struct tOnFailure<nOs::tFsCalls, decltype(nOs::tFsCalls::queryAttributesW),
                  &nOs::tFsCalls::queryAttributesW> {
  static void apply(const tWChar*, u32& attributes) { attributes = nOs::kFsNoAttributes; }
};
template <>
struct tOnFailure<nOs::tFsCalls, decltype(nOs::tFsCalls::walkRemoveDirectory),
                  &nOs::tFsCalls::walkRemoveDirectory> {
  static void apply(nOs::tWalkDir*, nOs::tWalkDir* dir, const nOs::tWalkEntry&) {
    tSeamRun<nOs::tFsCalls>::real.walkClose(dir);
  }
};

// Whether the entry that failed is a question whose failure is an answer (no; no code known),
// not an error to report.
bool isQuestion(const std::string& entry) {
  return entry == "isLink" || entry == "isRootDirectory" || entry == "walkTakeOsError";
}

// Every entry of the file-system seam wrapped, for sweeps that fail the N-th call of any entry.
class tFsFaults {
 public:
  tFsFaults() : faults_(nOs::fsCalls(), "fs", kFsRows) { gCountdown.firedEntries.clear(); }

 private:
  tSeamFaults<nOs::tFsCalls> faults_;
};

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
      EXPECT_STATUS(
          gCountdown.error == nOs::kFsErrorFileNotFound ? 0 : readStatus(gCountdown.error), status);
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
      EXPECT_STATUS(
          gCountdown.error == nOs::kFsErrorFileNotFound ? 3 : readStatus(gCountdown.error), status);
      EXPECT_EQ(0u, names.size());
    } else {
      ASSERT_EQ("findNextW", gCountdown.failed);
      EXPECT_STATUS(readStatus(gCountdown.error), status);
      EXPECT_EQ(gCountdown.calls - 1, names.size());
    }
  });
}

// ---- Path queries and single changes -----------------------------------------------------

// A path of the scratch directory in either width.
tString pathText(const tString*, const std::string& path) { return tString(path.c_str()); }
tWString pathText(const tWString*, const std::string& path) { return wideOf(path); }
template <class tText>
tText pathAs(const std::string& path) {
  return pathText(static_cast<const tText*>(nullptr), path);
}

// The wide entries that a sweep of the wide forms made fail, each at least once.
void expectWideEntriesSwept(std::initializer_list<const char*> entries) {
  for (const char* entry : entries)
    EXPECT_EQ(1u, gCountdown.firedEntries.count(entry)) << entry << " never failed";
}

// The queries and single changes in the width of tText: the same checks for both.
template <class tText>
void sweepPathQueriesAndSingleChanges(const ztest::tScratchDir& scratch, const char* width) {
  scratch.makeFile("file");
  scratch.makeDir("dir");
  tText file = pathAs<tText>(scratch / "file");
  tText dir = pathAs<tText>(scratch / "dir");
  tText fresh = pathAs<tText>(scratch / "fresh");
  const std::string named = std::string(" (") + width + ")";

  sweepCalls("pathExists / isDirectory" + named, [&] {
    tStatus status = 0;
    u32 exists = pathExists(dir);
    u32 directory = isDirectory(dir, status);
    u32 wideExists = pathExists(wideOf(scratch / "dir"));
    u32 link = isSymlink(dir);
    EXPECT_EQ(0u, link);
    if (gCountdown.fired() && !isQuestion(gCountdown.failed)) {
      // The one failed query answers no entry; the others are unchanged.
      EXPECT_EQ(2u, exists + directory + wideExists);
      EXPECT_STATUS(directory == 0 ? kStatusNotFound : 0, status);
    } else {
      EXPECT_EQ(3u, exists + directory + wideExists);
      EXPECT_STATUS(0, status);
    }
  });

  sweepCalls("createDirectory" + named, [&] {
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

  sweepCalls("createDirectory of an existing directory" + named, [&] {
    tStatus status = 0;
    u32 made = createDirectory(dir, status);
    EXPECT_EQ(0u, made);
    // The creation refused for another reason, or the check after "already exists" found no
    // entry: an error. Otherwise the existing directory is no error.
    if (gCountdown.fired()) {
      EXPECT_STATUS(
          gCountdown.failed == "createDirectory" ? kStatusFileOperationFailed : kStatusNotFound,
          status);
    } else {
      EXPECT_STATUS(0, status);
    }
    EXPECT_TRUE(scratch.exists("dir"));
  });

  sweepCalls("removeFileOrDirectory" + named, [&] {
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

TEST_F(OsFaultSweep, PathQueriesAndSingleChanges) {
  tFsFaults faults;
  sweepPathQueriesAndSingleChanges<tString>(scratch, "narrow");
}

TEST_F(OsFaultSweep, WidePathQueriesAndSingleChanges) {
  tFsFaults faults;
  sweepPathQueriesAndSingleChanges<tWString>(scratch, "wide");
  expectWideEntriesSwept(
      {"queryAttributesW", "isLinkW", "createDirectoryW", "removeDirectoryW", "deleteFileW"});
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

template <class tText>
void sweepTreeRemoval(const ztest::tScratchDir& scratch, const char* width) {
  tTree tree(scratch);
  tText path = pathAs<tText>(scratch / "tree");
  sweepCalls(std::string("removeDirectoryTree (") + width + ")", [&] {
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
    if (gCountdown.fired() && isReportedError(gCountdown.error) && !isQuestion(gCountdown.failed)) {
      // A refusal is reported, and nothing is removed after it; a directory that could not
      // be opened for want of access is only tried once more, as an empty directory.
      EXPECT_LT(status, 0);
      const std::string& f = gCountdown.failed;
      const bool retried =
          gCountdown.error == nOs::kFsErrorAccessDenied && (f == "walkOpenTop" || f == "walkOpen");
      EXPECT_EQ(retried ? 1u : 0u, gCountdown.changesAfter) << "the walk went on after " << f;
      if (f == "walkOpenTop" || f == "walkOpen" || f == "walkRead" || f == "walkIdentity" ||
          f == "walkOpenParent" || f == "queryAttributes") {
        EXPECT_STATUS(readStatus(gCountdown.error), status);
      } else {
        EXPECT_STATUS(kStatusFileOperationFailed, status);
      }
    }
  });
}

TEST_F(OsFaultSweep, TreeRemovalStopsAtTheFirstReportedFailure) {
  tFsFaults faults;
  sweepTreeRemoval<tString>(scratch, "narrow");
}

TEST_F(OsFaultSweep, WideTreeRemovalStopsAtTheFirstReportedFailure) {
  tFsFaults faults;
  sweepTreeRemoval<tWString>(scratch, "wide");
  expectWideEntriesSwept({"queryAttributesW", "isRootDirectoryW", "checkRemovableW", "walkOpenTopW",
                          "removeDirectoryW"});
}

// A link to a directory outside: on Windows made as the suites make links (under Wine by the
// host), so that removeLink and removeLinkW are swept there too.
template <class tText>
void sweepLinkRemoval(const ztest::tScratchDir& scratch, const char* width) {
  tTree tree(scratch);
  tText path = pathAs<tText>(scratch / "link");
  sweepCalls(std::string("removeDirectoryTree of a link (") + width + ")", [&] {
    if (!scratch.exists("link")) {
      ASSERT_TRUE(ztest::makeDirectoryLink(scratch / "outside", scratch / "link"));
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

TEST_F(OsFaultSweep, TreeRemovalOfALinkRemovesOnlyTheLink) {
  tFsFaults faults;
  sweepLinkRemoval<tString>(scratch, "narrow");
}

TEST_F(OsFaultSweep, WideTreeRemovalOfALinkRemovesOnlyTheLink) {
  tFsFaults faults;
  sweepLinkRemoval<tWString>(scratch, "wide");
  expectWideEntriesSwept({"isLinkW", "removeLinkW"});
}

// ---- The dry run, the deep walk and the OS code of a failure -----------------------------

// What the failure callback of a report saw.
struct tFailures {
  unsigned count = 0;
  tStatus status = 0;
  u32 osError = 0;
  static void entry(void*, const char*, size_t, tTreeEntryKind) {}
  static void failure(void* context, const char*, size_t, tStatus status, u32 osError) {
    tFailures* self = static_cast<tFailures*>(context);
    ++self->count;
    self->status = status;
    self->osError = osError;
  }
  tTreeReport report() { return tTreeReport{this, entry, failure}; }
};

TEST_F(OsFaultSweep, DryRunRemovesNothingAndStopsAtTheFirstReportedFailure) {
  tTree tree(scratch);
  tree.build();
  const std::string kEntries[] = {"tree/f1", "tree/a/f2", "tree/a/b/f3", "tree/c/f4", "tree/c/f5"};
  tString path((scratch / "tree").c_str());
  tFsFaults faults;
  sweepCalls("removeDirectoryTreeReported (dry run)", [&] {
    tFailures failures;
    tStatus status = 0;
    u32 count = removeDirectoryTreeReported(path, true, failures.report(), status);
    for (const std::string& entry : kEntries) EXPECT_TRUE(scratch.exists(entry)) << entry;
    EXPECT_TRUE(tree.outsideIntact());
    EXPECT_EQ(status < 0 ? 1u : 0u, failures.count);
    if (!gCountdown.fired()) {
      EXPECT_STATUS(0, status);
      EXPECT_LT(5u, count);
    }
    // A directory that cannot be opened for want of access is counted as the empty
    // directory the removal would take; any other reported error stops the dry run.
    const std::string& f = gCountdown.failed;
    const bool unread =
        gCountdown.error == nOs::kFsErrorAccessDenied && (f == "walkOpenTop" || f == "walkOpen");
    if (gCountdown.fired() && isReportedError(gCountdown.error) && !isQuestion(f) && !unread) {
      EXPECT_LT(status, 0) << f;
      EXPECT_EQ(failures.status, status);
    }
  });
}

// Fails only the N-th call of one entry with each error of its row, for N = 1, 2, ...
void sweepEntry(const std::string& what, const char* entry, const std::function<void()>& run) {
  for (u32 error : kFsRows.at(entry).errors) {
    for (unsigned n = 1; n < 100; ++n) {
      SCOPED_TRACE(what + ": call " + std::to_string(n) + " of " + entry + " answers " +
                   std::to_string(error));
      bool failedBefore = ::testing::Test::HasFailure();
      size_t live = ztest::liveBlocks();
      int descriptors = openDescriptors();
      gCountdown.reset(n, error);
      gCountdown.only = entry;
      run();
      bool fired = gCountdown.fired();
      gCountdown.reset(0, 0);
      EXPECT_EQ(live, ztest::liveBlocks()) << "blocks leaked";
      EXPECT_EQ(descriptors, openDescriptors()) << "descriptors or handles leaked";
      if (!failedBefore && ::testing::Test::HasFailure()) return;
      if (!fired) {
        EXPECT_GT(n, 1u) << what << " never called " << entry;
        break;
      }
    }
  }
}

// Deeper than the walk holds directories open, so that it re-opens parents on the way up.
TEST_F(OsFaultSweep, DeepTreeRemovalStopsWhereAParentCannotBeReopened) {
  tTree tree(scratch);
  std::string deep = "deep";
  tString path((scratch / "deep").c_str());
  tFsFaults faults;
  for (const char* entry : {"walkOpenParent", "walkIdentity"}) {
    sweepEntry("removeDirectoryTree (deep)", entry, [&] {
      if (!scratch.exists("deep")) {
        std::string level = "deep";
        for (int i = 0; i < 24; ++i) {
          scratch.makeDir(level);
          level += "/d";
        }
        scratch.makeFile(level);
      }
      tStatus status = 0;
      u32 removed = removeDirectoryTree(path, status);
      EXPECT_TRUE(tree.outsideIntact());
      EXPECT_EQ(removed == 0, scratch.exists("deep"));
      if (gCountdown.fired()) {
        EXPECT_EQ(0u, removed);
        EXPECT_STATUS(readStatus(gCountdown.error), status);
        EXPECT_EQ(0u, gCountdown.changesAfter) << "the walk went on after " << entry;
      } else {
        EXPECT_EQ(1u, removed);
        EXPECT_STATUS(0, status);
      }
    });
  }
}

// A directory taken for a file: the system refuses to delete it, with its own code.
nOs::tFsCalls gBelow;
u32 queryAsFile(const char* path, u32& attributes) {
  u32 error = gBelow.queryAttributes(path, attributes);
  attributes &= ~nOs::kFsAttributeDirectory;
  return error;
}

TEST_F(OsFaultSweep, AnUnknownOsCodeChangesNothingButTheReportedCode) {
  scratch.makeDir("dir");
  tString path((scratch / "dir").c_str());
  nOs::tOsOverride<nOs::tFsCalls> guard(nOs::fsCalls());
  gBelow = guard.original();
  nOs::fsCalls().queryAttributes = queryAsFile;
  // The code of the refusal, unwrapped: the errno of unlink on POSIX; on Windows the seam may
  // refuse a directory itself, with no code.
  tFailures clean;
  {
    tStatus status = 0;
    EXPECT_EQ(0u, removeDirectoryTreeReported(path, false, clean.report(), status));
    ASSERT_EQ(1u, clean.count);
#if !defined(_WIN32)
    EXPECT_NE(0u, clean.osError) << "the system's code is reported";
#endif
  }
  tFsFaults faults;
  sweepEntry("removeDirectoryTreeReported of a refused delete", "walkTakeOsError", [&] {
    tFailures failures;
    tStatus status = 0;
    EXPECT_EQ(0u, removeDirectoryTreeReported(path, false, failures.report(), status));
    EXPECT_TRUE(scratch.exists("dir"));
    EXPECT_STATUS(kStatusFileOperationFailed, status);
    EXPECT_EQ(1u, failures.count);
    EXPECT_EQ(gCountdown.fired() ? 0u : clean.osError, failures.osError);
  });
}

// ---- Registry reads ----------------------------------------------------------------------

// Refused access, no such key or value, no memory; for an open also a store file that is too
// large or malformed; for a query a value that grew between the size query and the read and a
// handle that is not open; for a close a handle that is not open.
const tSeamRows kRegistryRows = {
    {"openKeyA",
     {{nOs::kRegistryAccessDenied, nOs::kRegistryFileNotFound, nOs::kRegistryOutOfMemory,
       nOs::kRegistryFileTooLarge, nOs::kRegistryBadDatabase},
      false}},
    {"openKeyW",
     {{nOs::kRegistryAccessDenied, nOs::kRegistryFileNotFound, nOs::kRegistryOutOfMemory,
       nOs::kRegistryFileTooLarge, nOs::kRegistryBadDatabase},
      false}},
    {"queryValueA",
     {{nOs::kRegistryAccessDenied, nOs::kRegistryFileNotFound, nOs::kRegistryMoreData,
       nOs::kRegistryOutOfMemory, nOs::kRegistryInvalidHandle},
      false}},
    {"queryValueW",
     {{nOs::kRegistryAccessDenied, nOs::kRegistryFileNotFound, nOs::kRegistryMoreData,
       nOs::kRegistryOutOfMemory, nOs::kRegistryInvalidHandle},
      false}},
    {"closeKey", {{nOs::kRegistryInvalidHandle}, true}},
};

// The failure a caller sees: a failed close changes nothing of the answer.
bool readFailed() { return gCountdown.fired() && gCountdown.failed != "closeKey"; }

// Counts the keys open below the wrappers.
nOs::tRegistryCalls gRegistry;
int gOpenKeys = 0;

i32 openKeyA(nOs::tRegistryRoot root, const char* path, u32 options, u32 access,
             nOs::tRegistryKey* key) {
  i32 result = gRegistry.openKeyA(root, path, options, access, key);
  if (result == nOs::kRegistrySuccess) ++gOpenKeys;
  return result;
}
i32 openKeyW(nOs::tRegistryRoot root, const tWChar* path, u32 options, u32 access,
             nOs::tRegistryKey* key) {
  i32 result = gRegistry.openKeyW(root, path, options, access, key);
  if (result == nOs::kRegistrySuccess) ++gOpenKeys;
  return result;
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
      text +=
          std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\") + view + "Corvane\\Common\\Installer]\n";
      text += "\"ORVDIR\"=\"" + value + "\"\n\"ORVSHAREDDIR\"=\"" + value + "\"\n";
      text += std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\") + view +
              "Corvane\\Quellix\\CurrentVersion]\n";
      text += "\"Path\"=\"" + value + "\"\n\"NetworkConfigTimeout\"=dword:" + timeout + "\n";
    }
    scratch_.makeFile("registry.reg", text);
    file_ = scratch_ / "registry.reg";
    ztest::setEnvironment("ZORAKU_REGISTRY", file_.c_str());
    gRegistry = guard_.original();
#endif
    nOs::tRegistryCalls& c = nOs::registryCalls();
    c = gRegistry;
    c.openKeyA = openKeyA;
    c.openKeyW = openKeyW;
    c.closeKey = closeKey;
    gOpenKeys = 0;
    faults_.reset(
        new tSeamFaults<nOs::tRegistryCalls>(nOs::registryCalls(), "registry", kRegistryRows));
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
  // Over the counting table, so a key a wrapper refuses to open is never counted.
  std::unique_ptr<tSeamFaults<nOs::tRegistryCalls>> faults_;
};

void sweepRegistry(const std::string& what, const std::function<void()>& run) {
  sweepSeam<nOs::tRegistryCalls>(what, kRegistryRows, run, [] {
    EXPECT_EQ(0, gOpenKeys) << "a key was left open";
    gOpenKeys = 0;
  });
}

TEST(OsFaultSweepRegistry, StringFormsReportNotFoundAndKeepTheString) {
  tRegistryFaults faults;
  typedef void (*tNarrow)(tString&, tStatus&);
  typedef void (*tWide)(tWString&, tStatus&);
  for (tNarrow form :
       {static_cast<tNarrow>(getOrvDirectoryName), static_cast<tNarrow>(getOrvSharedDirectoryName),
        static_cast<tNarrow>(getQuellixDirectoryName)}) {
    sweepRegistry("narrow string form", [&] {
      tString directory("kept:");
      tStatus status = 9;
      form(directory, status);
      if (readFailed()) {
        EXPECT_STATUS(kStatusNotFound, status);
        EXPECT_EQ("kept:", narrow(directory));
      } else {
        EXPECT_STATUS(9, status);
        EXPECT_EQ(std::string("kept:") + kDirectory, narrow(directory));
      }
    });
  }
  for (tWide form :
       {static_cast<tWide>(getOrvDirectoryName), static_cast<tWide>(getOrvShared32DirectoryName),
        static_cast<tWide>(getQuellix32DirectoryName)}) {
    sweepRegistry("wide string form", [&] {
      tWString directory = wideOf("kept:");
      tStatus status = 0;
      form(directory, status);
      EXPECT_STATUS(readFailed() ? kStatusNotFound : 0, status);
      EXPECT_TRUE(directory ==
                  wideOf(readFailed() ? std::string("kept:") : std::string("kept:") + kDirectory));
    });
  }
}

TEST(OsFaultSweepRegistry, BufferFormsAndTheTimeout) {
  tRegistryFaults faults;
  sweepRegistry("copyQuellixDirName", [&] {
    char buffer[96];
    memset(buffer, '#', sizeof buffer);
    u32 count = copyQuellixDirName(sizeof buffer, buffer, 0);
    if (!readFailed()) {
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
    EXPECT_EQ(readFailed() ? 1500u : kTimeout, timeout);
  });
}

// ---- System facts ------------------------------------------------------------------------

// Each query has one way to fail: no answer (0, or no query at all).
const tSeamRows kSystemRows = {
    {"getVersion", {{0}, false}},
    {"findWow64Query", {{0}, false}},
    {"callWow64Query", {{0}, false}},
};

tPlatform platformOfVersion(u32 major, u32 minor) {
  if (major >= 6) return kPlatformWindowsVistaOrLater;
  if (major == 5 && minor >= 1) return kPlatformWindowsXP;
  return kPlatformOlderWindows;
}

TEST(OsFaultSweepSystem, AFailedQueryFallsBackToWhatTheOthersTell) {
  // What the system tells when nothing fails.
  nOs::tVersionRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  ASSERT_NE(0, nOs::systemCalls().getVersion(&record));
  const tPlatform version = platformOfVersion(record.majorVersion, record.minorVersion);
  const tPlatform clean = tPlatformInfo::getPlatform();
  ASSERT_TRUE(clean == version || clean == kPlatformWow64);

  tSeamFaults<nOs::tSystemCalls> faults(nOs::systemCalls(), "system", kSystemRows);
  sweepSeam<nOs::tSystemCalls>("getPlatform", kSystemRows, [&] {
    tPlatform platform = tPlatformInfo::getPlatform();
    if (!gCountdown.fired()) {
      EXPECT_EQ(clean, platform);
    } else if (gCountdown.failed == "getVersion") {
      // No version: 0.0, unless the 64-bit answer overrides it.
      EXPECT_EQ(clean == kPlatformWow64 ? kPlatformWow64 : kPlatformOlderWindows, platform);
    } else {
      // No 64-bit answer: the version alone.
      EXPECT_EQ(version, platform);
    }
  });
}

// ---- Module entry ------------------------------------------------------------------------

const tSeamRows kEntryRows = {
    {"getModuleFileName", {{0}, false}},
};

i32 refusingMain(u32) { return -1; }
void discardLog(const nTAVIRU100::tLogRecord&, void*) {}

TEST(OsFaultSweepEntry, AnUnknownModuleNameIsLoggedAsUnknown) {
#if defined(_WIN32)
  void* module = GetModuleHandleA(nullptr);
#else
  void* module = reinterpret_cast<void*>(&refusingMain);
#endif
  const nFrame::tModuleDescriptor descriptor = {"zoraku.dll", "identity", "kwMain", refusingMain};
  nTAVIRU100::tavLogSetCapture(discardLog, nullptr);
  tSeamFaults<nOs::tEntryCalls> faults(nOs::entryCalls(), "entry", kEntryRows);
  sweepSeam<nOs::tEntryCalls>("runModuleEntry", kEntryRows, [&] {
    // A refused attach names the module in its failure message.
    nFrame::tModuleEntryState state;
    memset(&state, 0, sizeof state);
    EXPECT_EQ(0u, nFrame::runModuleEntry(state, descriptor, module, nFrame::kReasonProcessAttach));
    if (gCountdown.fired()) {
      EXPECT_STREQ("Unknown", state.moduleName);
    } else {
      EXPECT_NE(0u, strlen(state.moduleName));
      EXPECT_STRNE("Unknown", state.moduleName);
    }
  });
  nTAVIRU100::tavLogSetCapture(nullptr, nullptr);
}

// ---- Every entry of every listed seam is swept ---------------------------------------------

template <class F>
struct tResultOf;
template <class R, class... A>
struct tResultOf<R (*)(A...)> {
  typedef R type;
};

// The entries of a seam that give no result (void), which alone may have no errors.
template <class Table>
struct tNoResult {
  std::set<std::string> names;
  template <class Member, Member Table::*M>
  void entry(const char* name) {
    if (std::is_void<typename tResultOf<Member>::type>::value) names.insert(name);
  }
};

template <class Table>
void expectRowPerEntry(const char* seam, const tSeamRows& rows) {
  std::set<std::string> names(nOs::tSeam<Table>::kNames,
                              nOs::tSeam<Table>::kNames + nOs::tSeam<Table>::kCount);
  EXPECT_EQ(nOs::tSeam<Table>::kCount, names.size()) << seam << ": an entry named twice";
  tNoResult<Table> noResult;
  nOs::tSeam<Table>::visit(noResult);
  for (const std::string& name : names) {
    auto row = rows.find(name);
    ASSERT_TRUE(row != rows.end()) << seam << "." << name << " has no row";
    EXPECT_EQ(noResult.names.count(name) == 1, row->second.errors.empty())
        << seam << "." << name
        << (row->second.errors.empty() ? " has no errors to fail with" : " cannot fail");
  }
  for (const auto& row : rows) EXPECT_EQ(1u, names.count(row.first)) << "no entry " << row.first;
}

TEST(OsFaultSweepSeams, EveryEntryHasItsErrors) {
  expectRowPerEntry<nOs::tFsCalls>("fs", kFsRows);
  expectRowPerEntry<nOs::tRegistryCalls>("registry", kRegistryRows);
  expectRowPerEntry<nOs::tSystemCalls>("system", kSystemRows);
  expectRowPerEntry<nOs::tEntryCalls>("entry", kEntryRows);
}

u32 noName(void*, char*, u32) { return 0; }
i32 noVersion(nOs::tVersionRecord*) { return 0; }

TEST(OsFaultSweepSeams, EntriesAreSetAndRestoredByName) {
  nOs::tOsOverride<nOs::tEntryCalls> entryGuard(nOs::entryCalls());
  nOs::tOsOverride<nOs::tSystemCalls> systemGuard(nOs::systemCalls());
  EXPECT_TRUE(nOs::setEntry(nOs::entryCalls(), "getModuleFileName", noName));
  EXPECT_EQ(&noName, nOs::entryCalls().getModuleFileName);
  // Another entry's type, or no such entry: nothing changes.
  EXPECT_FALSE(nOs::setEntry(nOs::systemCalls(), "callWow64Query", noVersion));
  EXPECT_FALSE(nOs::setEntry(nOs::systemCalls(), "getversion", noVersion));
  EXPECT_EQ(systemGuard.original().callWow64Query, nOs::systemCalls().callWow64Query);
  EXPECT_EQ(systemGuard.original().getVersion, nOs::systemCalls().getVersion);
  EXPECT_TRUE(nOs::setEntry(nOs::systemCalls(), "getVersion", noVersion));
  EXPECT_EQ(&noVersion, nOs::systemCalls().getVersion);
  EXPECT_TRUE(nOs::restoreEntry(nOs::entryCalls(), entryGuard.original(), "getModuleFileName"));
  EXPECT_EQ(entryGuard.original().getModuleFileName, nOs::entryCalls().getModuleFileName);
  EXPECT_FALSE(nOs::restoreEntry(nOs::systemCalls(), systemGuard.original(), "nothing"));
  EXPECT_EQ(&noVersion, nOs::systemCalls().getVersion);
  EXPECT_EQ(5u, nOs::tSeam<nOs::tRegistryCalls>::kCount);
  EXPECT_STREQ("closeKey", nOs::tSeam<nOs::tRegistryCalls>::kNames[4]);
}

// After a full run, prints every entry and error the generated wrappers failed, and fails for
// any that never failed: an entry no test reaches is not swept.
class tSweepReport : public ::testing::Environment {
 public:
  void TearDown() override {
    const bool all = ::testing::GTEST_FLAG(filter) == "*";
    report<nOs::tFsCalls>("fs", kFsRows, all);
    report<nOs::tRegistryCalls>("registry", kRegistryRows, all);
    report<nOs::tSystemCalls>("system", kSystemRows, all);
    report<nOs::tEntryCalls>("entry", kEntryRows, all);
  }

 private:
  template <class Table>
  static void report(const char* seam, const tSeamRows& rows, bool all) {
    for (const char* name : nOs::tSeam<Table>::kNames) {
      const std::string entry = std::string(seam) + "." + name;
      std::string line = "swept " + entry + ":";
      if (rows.at(name).errors.empty()) {
        // No result to fail: the report says how often the wrapper saw it.
        unsigned calls = gSwept[entry][0];
        line += " no result (" + std::to_string(calls) + " calls)";
        if (all) {
          EXPECT_NE(0u, calls) << entry << " was never reached";
        }
      }
      for (u32 error : rows.at(name).errors) {
        unsigned failures = gSwept[entry][error];
        line += " " + std::to_string(error) + " (" + std::to_string(failures) + "x)";
        if (all) {
          EXPECT_NE(0u, failures) << entry << " never failed with " << error;
        }
      }
      printf("%s\n", line.c_str());
    }
  }
};
::testing::Environment* const gSweepReport = ::testing::AddGlobalTestEnvironment(new tSweepReport);

}  // namespace
