// removeDirectoryTree: complete removal in depth-first order, partial failure, links, and
// entries that change while the walk runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <zoraku/filesystem.h>

#include "fs_test_support.h"
#include "os/fs.h"
#include "os/seam.h"
#include "support/alloc_fail.h"
#include "support/scratch_dir.h"
#include "support/status.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace nZORAK100;
using ztest::text;

namespace {

// ---- A spy on the walk: what was opened and removed, by path -----------------------------

struct tEvent {
  char what;  // 'o' opened, 'r' file or link removed, 'd' directory removed, 'D' top removed
  std::string path;
  u32 result;
};

// The call table holds plain function pointers, which cannot carry state, so the spies share these
// globals. tWalkSpy resets them, and the tests read gEvents once the walk is over.
nOs::tFsCalls gReal;
std::vector<tEvent> gEvents;
// A walk entry carries a bare name, so the path of each open directory is kept under its handle.
// The open spies add to the map; the close and remove-directory spies take out.
std::map<nOs::tWalkDir*, std::string> gPaths;
// Entries whose removal or opening is refused, emulating what the OS may refuse.
std::string gRefuseRemove, gRefuseOpen;
// Called with each entry's path right after the walk read it.
void (*gAfterRead)(const std::string& path) = nullptr;

std::string nameOf(const nOs::tWalkEntry& entry) {
  return std::string(entry.name, entry.name + entry.length);  // the tests' names are ASCII
}
std::string pathOf(nOs::tWalkDir* parent, const nOs::tWalkEntry& entry) {
  // The parent must have been opened through a spy and not yet closed, or the lookup yields an
  // empty prefix. With the parent known as ".../tree/a", the entry "f3" becomes ".../tree/a/f3".
  return gPaths[parent] + "/" + nameOf(entry);
}

u32 spyOpenTop(const char* path, nOs::tWalkDir** dir) {
  u32 result = gReal.walkOpenTop(path, dir);
  if (result == 0) gPaths[*dir] = path;
  gEvents.push_back({'o', path, result});
  return result;
}
u32 spyOpen(nOs::tWalkDir* parent, const nOs::tWalkEntry& entry, nOs::tWalkDir** dir) {
  std::string path = pathOf(parent, entry);
  u32 result =
      nameOf(entry) == gRefuseOpen ? nOs::kFsErrorAccessDenied : gReal.walkOpen(parent, entry, dir);
  if (result == 0) gPaths[*dir] = path;
  gEvents.push_back({'o', path, result});
  return result;
}
u32 spyRead(nOs::tWalkDir* dir, nOs::tWalkEntry& entry) {
  u32 result = gReal.walkRead(dir, entry);
  if (result == 0 && gAfterRead != nullptr) gAfterRead(pathOf(dir, entry));
  return result;
}
u32 spyRemove(nOs::tWalkDir* parent, const nOs::tWalkEntry& entry) {
  u32 result =
      nameOf(entry) == gRefuseRemove ? nOs::kFsErrorAccessDenied : gReal.walkRemove(parent, entry);
  gEvents.push_back({'r', pathOf(parent, entry), result});
  return result;
}
u32 spyRemoveDirectory(nOs::tWalkDir* parent, nOs::tWalkDir* dir, const nOs::tWalkEntry& entry) {
  gPaths.erase(dir);
  u32 result = gReal.walkRemoveDirectory(parent, dir, entry);
  gEvents.push_back({'d', pathOf(parent, entry), result});
  return result;
}
void spyClose(nOs::tWalkDir* dir) {
  gPaths.erase(dir);
  gReal.walkClose(dir);
}
u32 spyRemoveTop(const char* path) {
  u32 result = gReal.removeDirectory(path);
  gEvents.push_back({'D', path, result});
  return result;
}

// Declare the spy first and set gRefuseRemove, gRefuseOpen or gAfterRead afterwards, because the
// constructor clears them. The spies stay in the call table for the object's lifetime.
class tWalkSpy {
 public:
  tWalkSpy() : guard_(nOs::fsCalls()) {
    // The real table has to be copied before the entries are replaced; a spy that found itself in
    // gReal would call itself without end.
    gReal = guard_.original();
    gEvents.clear();
    gPaths.clear();
    gRefuseRemove.clear();
    gRefuseOpen.clear();
    gAfterRead = nullptr;
    nOs::tFsCalls& calls = nOs::fsCalls();
    calls.walkOpenTop = spyOpenTop;
    calls.walkOpen = spyOpen;
    calls.walkRead = spyRead;
    calls.walkRemove = spyRemove;
    calls.walkRemoveDirectory = spyRemoveDirectory;
    calls.walkClose = spyClose;
    calls.removeDirectory = spyRemoveTop;
  }
  ~tWalkSpy() { gAfterRead = nullptr; }

 private:
  nOs::tOsOverride<nOs::tFsCalls> guard_;
};

// Strictly below: a directory is not below itself. With "tree/a" (6 characters) a path needs at
// least 8, and index 6 must be a slash, so "tree/a/x" passes while "tree/abc" does not.
bool isBelow(const std::string& path, const std::string& directory) {
  return path.size() > directory.size() + 1 && path.compare(0, directory.size(), directory) == 0 &&
         path[directory.size()] == '/';
}

// Every removal of something below a directory comes in one run right before the directory's
// own removal: depth first, children before their parent.
void expectDepthFirst(const std::vector<tEvent>& events) {
  std::vector<tEvent> removals;
  for (const tEvent& e : events) {
    // Openings fall between the removals and would break up the runs, so they are left out.
    if (e.what != 'o') removals.push_back(e);
  }
  for (size_t i = 0; i < removals.size(); ++i) {
    if (removals[i].what != 'd') continue;
    // The run is found by stepping back from the directory's own removal. If the order is c, f4,
    // b, then for b at index 2 the start moves back to 0, and both children lie inside the run.
    size_t first = i;
    while (first > 0 && isBelow(removals[first - 1].path, removals[i].path)) --first;
    // Later removals are checked as well as earlier ones, so a child removed after its parent is
    // also caught. The directory itself needs no exception, since isBelow is strict.
    for (size_t k = 0; k < removals.size(); ++k) {
      if (k >= first && k < i) continue;
      EXPECT_FALSE(isBelow(removals[k].path, removals[i].path))
          << removals[k].path << " is removed outside the run of " << removals[i].path;
    }
  }
}

// Openings are checked along with removals: following ".." would lead the walk out of the tree.
void expectNoDotEntries(const std::vector<tEvent>& events) {
  for (const tEvent& e : events) {
    std::string last = e.path.substr(e.path.find_last_of('/') + 1);
    EXPECT_TRUE(last != "." && last != "..") << e.path;
  }
}

// ---- Fixture ---------------------------------------------------------------------------

class TreeRemovalTest : public ::testing::Test {
 protected:
  // tree/{f1, f2, a/{f3, b/{f4, c/}, e/}, d/{f5}}
  void makeTree(const std::string& root = "tree") {
    scratch.makeDir(root);
    // Parents are listed before their children, so each directory is made inside one that already
    // exists.
    for (const char* d : {"a", "a/b", "a/b/c", "a/e", "d"}) scratch.makeDir(root + "/" + d);
    for (const char* f : {"f1", "f2", "a/f3", "a/b/f4", "d/f5"}) scratch.makeFile(root + "/" + f);
  }
  // The file names repeat names used inside the trees. A walk that listed a real directory and
  // then worked through a link put in its place would find matching names here and delete them,
  // and expectOutsideIntact would show it.
  void makeOutside() {
    scratch.makeDir("outside");
    scratch.makeDir("outside/deep");
    for (const char* f : {"outside/f1", "outside/f3", "outside/deep/f4"}) scratch.makeFile(f);
  }
  void expectOutsideIntact() {
    for (const char* f : {"outside/f1", "outside/f3", "outside/deep/f4"})
      EXPECT_TRUE(scratch.exists(f)) << f;
  }

  ztest::tScratchDir scratch;
  std::vector<std::string> links;  // removed by the host under Wine at the end

  // False means that this machine cannot make directory links, and callers skip on it. A link made
  // here is noted for TearDown, so a test whose walk removed the link clears the list.
  bool link(const std::string& target, const std::string& name) {
    if (!ztest::makeDirectoryLink(scratch / target, scratch / name)) return false;
    links.push_back(scratch / name);
    return true;
  }
  void TearDown() override {
    for (const std::string& l : links) ztest::removeLinkForTests(l);
  }
};

TEST_F(TreeRemovalTest, RemovesANestedTreeDepthFirst) {
  makeTree();
  tWalkSpy spy;
  tStatus status = 0;
  EXPECT_EQ(removeDirectoryTree(text(scratch / "tree"), status), 1u);
  EXPECT_STATUS(0, status);
  EXPECT_FALSE(scratch.exists("tree"));
  EXPECT_EQ(ztest::entriesOf(scratch.path()), std::vector<std::string>{});

  expectDepthFirst(gEvents);
  expectNoDotEntries(gEvents);
  std::vector<std::string> removed;
  for (const tEvent& e : gEvents) {
    if (e.what != 'o') removed.push_back(e.path.substr(scratch.path().size() + 1));
    EXPECT_EQ(e.result, 0u) << e.path;
  }
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{"tree", "tree/a", "tree/a/b", "tree/a/b/c",
                                               "tree/a/b/f4", "tree/a/e", "tree/a/f3", "tree/d",
                                               "tree/d/f5", "tree/f1", "tree/f2"}));
  // The top goes last, under the caller's own text.
  ASSERT_FALSE(gEvents.empty());
  EXPECT_EQ(gEvents.back().what, 'D');
  EXPECT_EQ(gEvents.back().path, scratch / "tree");
}

#if defined(_WIN32)
TEST_F(TreeRemovalTest, VisitsChildrenWithForwardSlashesAndRemovesTheTopUnderTheCallersText) {
  makeTree();
  std::string backslashed = scratch.path() + "\\tree";
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  tWalkSpy spy;
  tStatus status = 0;
  EXPECT_EQ(removeDirectoryTree(text(backslashed), status), 1u);
  EXPECT_STATUS(0, status);
  EXPECT_FALSE(scratch.exists("tree"));
  EXPECT_EQ(gEvents.back().path, backslashed);
}
#endif

TEST_F(TreeRemovalTest, SimpleCases) {
  scratch.makeFile("file");
  scratch.makeDir("empty");
  makeTree();
  // The rows share one tree. Those with a negative status come before the rows that delete the
  // same entries, because they must find them still there. A missing path returns 0 but is no
  // error, so 0 and 5 both stay as they were.
  struct {
    const char* name;
    tStatus before;
    u32 result;
    tStatus after;
    bool existsAfter;
  } cases[] = {
      {"missing", 0, 0, 0, false},
      {"missing", 5, 0, 5, false},
      {"file", kStatusNotFound, 0, kStatusNotFound, true},  // a negative status: nothing
      {"tree", kStatusOutOfMemory, 0, kStatusOutOfMemory, true},
      {"file", 0, 1, 0, false},
      {"empty", 4, 1, 4, false},  // a warning stays
      {"tree", 9, 1, 9, false},
  };
  for (const auto& c : cases) {
    tStatus status = c.before;
    EXPECT_EQ(removeDirectoryTree(text(scratch / c.name), status), c.result) << c.name;
    EXPECT_STATUS(c.after, status) << c.name;
    EXPECT_EQ(scratch.exists(c.name), c.existsAfter) << c.name;
  }
}

// Runs a body with the current directory set to dir.
template <class F>
void inDirectory(const std::string& dir, F body) {
#if defined(_WIN32)
  char saved[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
  body();
  SetCurrentDirectoryA(saved);
#else
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // The current directory belongs to the whole process, so it is put back afterwards. A fatal
  // assertion inside body returns from body alone, and the restoring call still runs.
  body();
  ASSERT_EQ(chdir(saved), 0);
#endif
}

TEST_F(TreeRemovalTest, ADirectoryThatCannotBeListedByItsTextStays) {
  makeTree();
  scratch.makeFile("plain");
  inDirectory(scratch.path(), [&] {
    tStatus status = 0;
    // The refusal comes before anything is removed: even the deep file f4 is still there, and the
    // status is kStatusInvalidPath rather than a failed file operation.
    EXPECT_EQ(removeDirectoryTree(text("./tree"), status), 0u);
    EXPECT_STATUS(kStatusInvalidPath, status);
    EXPECT_TRUE(scratch.exists("tree/a/b/f4"));
    // Files are not listed: the same kind of text deletes one.
    status = 0;
    EXPECT_EQ(removeDirectoryTree(text("./plain"), status), 1u);
    EXPECT_STATUS(0, status);
    EXPECT_FALSE(scratch.exists("plain"));
  });
}

// What must hold after the walk stopped at its first failure, from the spy's record.
void expectStoppedAt(const ztest::tScratchDir& scratch, const std::string& failed) {
  ASSERT_FALSE(gEvents.empty());
  const tEvent& last = gEvents.back();
  EXPECT_EQ(last.path, scratch / failed) << "nothing is tried after the failure";
  EXPECT_NE(last.result, 0u);
  for (const tEvent& e : gEvents) {
    // What was removed before the failure stays removed; the walk does not restore it.
    if (e.what != 'o' && e.result == 0) {
      std::string relative = e.path.substr(scratch.path().size() + 1);
      EXPECT_FALSE(scratch.exists(relative)) << relative << " was removed before the failure";
    }
  }
  // The failed entry and every directory above it stay.
  for (std::string p = failed;;) {
    EXPECT_TRUE(scratch.exists(p)) << p;
    size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) break;
    p = p.substr(0, slash);
  }
}

TEST_F(TreeRemovalTest, AnUndeletableFileStopsTheWalkAndKeepsItsDirectories) {
  makeTree();
  scratch.makeFile("tree/a/b/locked");
  tWalkSpy spy;
  // The injected refusal is the fallback for machines where the file cannot be made undeletable.
  // It has to follow the spy's construction, which clears the name.
  if (!ztest::makeUndeletable(scratch / "tree/a/b/locked")) gRefuseRemove = "locked";
  tStatus status = 0;
  EXPECT_EQ(removeDirectoryTree(text(scratch / "tree"), status), 0u);
  EXPECT_STATUS(kStatusFileOperationFailed, status);
  expectStoppedAt(scratch, "tree/a/b/locked");
  EXPECT_FALSE(gEvents.back().what == 'D') << "the top is not even tried";
}

#if !defined(_WIN32)
TEST_F(TreeRemovalTest, ADirectoryWithoutWritePermissionStopsTheWalk) {
  if (geteuid() == 0) GTEST_SKIP() << "root may remove anything; the seam variant covers this";
  makeTree();
  // Deleting an entry needs write permission on the directory that holds it, so with 0555 on "b"
  // neither f4 nor c can go, although their own modes are ordinary.
  ASSERT_EQ(chmod((scratch / "tree/a/b").c_str(), 0555), 0);
  tWalkSpy spy;
  tStatus status = 0;
  EXPECT_EQ(removeDirectoryTree(text(scratch / "tree"), status), 0u);
  EXPECT_STATUS(kStatusFileOperationFailed, status);
  EXPECT_TRUE(scratch.exists("tree/a/b/f4"));
  EXPECT_TRUE(scratch.exists("tree/a"));
  // Write permission is given back so that the scratch directory can be cleared afterwards.
  chmod((scratch / "tree/a/b").c_str(), 0755);
}
#endif

TEST_F(TreeRemovalTest, ASubdirectoryThatCannotBeListedIsNotFound) {
  makeTree();
  tWalkSpy spy;
  // "b" occurs once in the tree, as "tree/a/b". A directory that cannot be opened gives
  // kStatusNotFound, whereas a refused removal gives kStatusFileOperationFailed.
  gRefuseOpen = "b";
  tStatus status = 0;
  EXPECT_EQ(removeDirectoryTree(text(scratch / "tree"), status), 0u);
  EXPECT_STATUS(kStatusNotFound, status);
  expectStoppedAt(scratch, "tree/a/b");
  EXPECT_TRUE(scratch.exists("tree/a/b/f4"));
}

TEST_F(TreeRemovalTest, NoMemoryStopsTheWalkWithOutOfMemory) {
  const tString tree = text(scratch / "tree");
  const size_t before = ztest::liveBlocks();
  for (unsigned n = 1;; ++n) {
    makeTree();
    tStatus status = 0;
    u32 result;
    unsigned injected;
    {
      ztest::tFailAllocation fail(n);
      result = removeDirectoryTree(tree, status);
      injected = fail.injected();
    }
    if (injected == 0) {
      EXPECT_EQ(result, 1u);
      EXPECT_STATUS(0, status);
      break;
    }
    EXPECT_EQ(result, 0u) << "n = " << n;
    EXPECT_STATUS(kStatusOutOfMemory, status) << "n = " << n;
    EXPECT_TRUE(scratch.exists("tree")) << "n = " << n;
    ztest::removeTreeForTests(scratch / "tree");
    ASSERT_LT(n, 1000u);
  }
  EXPECT_EQ(ztest::liveBlocks(), before);
}

#if !defined(_WIN32)
// What one reported walk passed and where it stopped.
struct tWalkRecord {
  std::vector<std::pair<std::string, tTreeEntryKind>> entries;
  std::vector<std::string> failures;
  u32 osError = 0;
};
tTreeReport reportTo(tWalkRecord& record) {
  return tTreeReport{&record,
                     [](void* context, const char* path, size_t length, tTreeEntryKind kind) {
                       static_cast<tWalkRecord*>(context)->entries.emplace_back(
                           std::string(path, length), kind);
                     },
                     [](void* context, const char* path, size_t length, tStatus, u32 osError) {
                       static_cast<tWalkRecord*>(context)->failures.emplace_back(path, length);
                       static_cast<tWalkRecord*>(context)->osError = osError;
                     }};
}

// Directories the caller may not read (modes 0, 0100 and 0311, as another user than root
// meets them): an empty one goes as an empty directory, as the top or inside a tree, as rm -rf
// takes it, and the dry run lists it as the removal then removes it. One that holds entries
// stays, and the refused open is the failure. The cases run as another user (root reads all).
TEST_F(TreeRemovalTest, AnEmptyDirectoryTheCallerMayNotReadIsRemoved) {
  if (geteuid() == 0) {
    ASSERT_TRUE(ztest::giveToOtherUser(scratch.path()));
  }
  ASSERT_EQ(0, chmod(scratch.path().c_str(), 0755));
  const std::string home = scratch.path();
  auto body = [home]() -> int {
    const mode_t modes[] = {0, 0100, 0311};
    auto make = [](const std::string& path, mode_t mode) {
      return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), mode) == 0;
    };
    std::vector<std::string> tops;
    for (mode_t mode : modes) {
      std::string top = home + "/e" + std::to_string(mode);
      if (!make(top, mode)) return 20;
      tops.push_back(top);
    }
    const std::string tree = home + "/tree";
    if (mkdir(tree.c_str(), 0755) != 0 || mkdir((tree + "/a").c_str(), 0755) != 0) return 20;
    for (mode_t mode : modes) {
      if (!make(tree + "/a/e" + std::to_string(mode), mode)) return 20;
    }
    tops.push_back(tree);
    for (const std::string& top : tops) {
      tWalkRecord dry, real;
      tStatus dryStatus = 0, status = 0;
      u32 count = removeDirectoryTreeReported(text(top), true, reportTo(dry), dryStatus);
      if (dryStatus != 0 || count != dry.entries.size() || count == 0) return 21;
      if (removeDirectoryTreeReported(text(top), false, reportTo(real), status) != 1) return 22;
      if (status != 0 || !real.failures.empty()) return 23;
      if (dry.entries != real.entries) return 24;
      if (access(top.c_str(), F_OK) == 0) return 25;
    }
    // Not empty: it stays, with the refused open (EACCES) as the reason.
    const std::string full = home + "/full";
    if (mkdir(full.c_str(), 0700) != 0 || mkdir((full + "/x").c_str(), 0700) != 0 ||
        chmod(full.c_str(), 0100) != 0)
      return 20;
    tWalkRecord seen;
    tStatus status = 0;
    u32 removed = removeDirectoryTreeReported(text(full), false, reportTo(seen), status);
    chmod(full.c_str(), 0700);
    if (removed != 0 || status != kStatusNotFound) return 26;
    if (seen.failures != std::vector<std::string>{full} || seen.osError != EACCES) return 27;
    if (access((full + "/x").c_str(), F_OK) != 0) return 28;
    return 0;
  };
  int code = ztest::asOtherUser(body);
  if (code == ztest::kCannotSwitchUser) GTEST_SKIP() << "cannot become another user";
  EXPECT_EQ(0, code) << "20 fixture; 21 the dry run, 22/23 the removal, 24 the dry run's list, "
                        "25 left; a full one: 26 status, 27 failure, 28 removed";
}

// Two removals of one tree at once: each entry goes once and the other walk finds it gone, so
// neither fails, and exactly one of them removes the top.
TEST_F(TreeRemovalTest, TwoRemovalsOfOneTreeAtOnceBothSucceed) {
  const tString tree = text(scratch / "tree");
  for (int round = 0; round < 20; ++round) {
    scratch.makeDir("tree");
    for (int d = 0; d < 4; ++d) {
      std::string dir = "tree/d" + std::to_string(d);
      scratch.makeDir(dir);
      for (int f = 0; f < 50; ++f) scratch.makeFile(dir + "/f" + std::to_string(f));
    }
    std::atomic<bool> go{false};
    tStatus otherStatus = 0;
    u32 otherResult = 0;
    std::thread other([&] {
      while (!go.load()) std::this_thread::yield();
      otherResult = removeDirectoryTree(tree, otherStatus);
    });
    go = true;
    tStatus status = 0;
    u32 result = removeDirectoryTree(tree, status);
    other.join();
    EXPECT_STATUS(0, status) << "round " << round;
    EXPECT_STATUS(0, otherStatus) << "round " << round;
    EXPECT_EQ(1u, result + otherResult) << "round " << round;
    EXPECT_FALSE(scratch.exists("tree"));
    if (HasFailure()) break;
  }
}
#endif

// ---- Links -------------------------------------------------------------------------

TEST_F(TreeRemovalTest, ALinkInsideTheTreeGoesAndItsTargetStays) {
  makeTree();
  makeOutside();
  if (!link("outside", "tree/a/link")) GTEST_SKIP() << "no directory links here";
  tWalkSpy spy;
  tStatus status = 0;
  u32 result = removeDirectoryTree(text(scratch / "tree"), status);
  expectOutsideIntact();
  // An event for the link itself is allowed, since it has to be removed; an event below it would
  // mean that the walk went through to the target.
  for (const tEvent& e : gEvents) {
    EXPECT_FALSE(isBelow(e.path, scratch / "tree/a/link")) << "entered the link: " << e.path;
  }
  if (ztest::runningUnderWine()) {
    // Wine follows a link whenever it opens one, so no handle shows the link itself, and its
    // removals would act on the target: the walk refuses the link instead.
    EXPECT_EQ(result, 0u);
    EXPECT_STATUS(kStatusFileOperationFailed, status);
    EXPECT_TRUE(scratch.exists("tree/a/link"));
    expectStoppedAt(scratch, "tree/a/link");
  } else {
    EXPECT_EQ(result, 1u);
    EXPECT_STATUS(0, status);
    EXPECT_FALSE(scratch.exists("tree"));
    links.clear();
  }
}

TEST_F(TreeRemovalTest, APathThatIsALinkIsRemovedAsTheLink) {
  makeOutside();
  if (!link("outside", "top-link")) GTEST_SKIP() << "no directory links here";
  tStatus status = 0;
  u32 result = removeDirectoryTree(text(scratch / "top-link"), status);
  expectOutsideIntact();
  if (ztest::runningUnderWine()) {
    EXPECT_EQ(result, 0u);
    EXPECT_STATUS(kStatusFileOperationFailed, status);
  } else {
    EXPECT_EQ(result, 1u);
    EXPECT_STATUS(0, status);
    EXPECT_FALSE(scratch.exists("top-link"));
    links.clear();
  }
}

#if !defined(_WIN32)
// The dangling link shows that removal does not need the target to exist, and the link to
// "outside/f1" shows that an existing target is left alone.
TEST_F(TreeRemovalTest, LinksToFilesAndDanglingLinksGoAsLinks) {
  makeTree();
  makeOutside();
  ASSERT_TRUE(ztest::makeFileLink(scratch / "outside/f1", scratch / "tree/f1-link"));
  ASSERT_TRUE(ztest::makeFileLink(scratch / "nowhere", scratch / "tree/a/dangling"));
  tStatus status = 0;
  EXPECT_EQ(removeDirectoryTree(text(scratch / "tree"), status), 1u);
  EXPECT_STATUS(0, status);
  EXPECT_FALSE(scratch.exists("tree"));
  expectOutsideIntact();
}
#endif

// ---- Entries that change while the walk runs ------------------------------------------

const ztest::tScratchDir* gScratch = nullptr;

// Two kinds of entry vanish: f3 is a file the walk is about to delete, and b is a directory with
// content that it is about to open.
void removeRightAfterRead(const std::string& path) {
  if (path == *gScratch / "tree/a/f3") ztest::removeTreeForTests(path);
  if (path == *gScratch / "tree/a/b") ztest::removeTreeForTests(path);
}

TEST_F(TreeRemovalTest, AnEntryThatVanishesAfterTheListingIsPassedOver) {
  makeTree();
  gScratch = &scratch;
  tWalkSpy spy;
  gAfterRead = removeRightAfterRead;
  tStatus status = 0;
  EXPECT_EQ(removeDirectoryTree(text(scratch / "tree"), status), 1u);
  EXPECT_STATUS(0, status);
  EXPECT_FALSE(scratch.exists("tree"));
}

void swapForLinkRightAfterRead(const std::string& path) {
  if (path != *gScratch / "tree/a/b") return;
  // The real directory moves to "away" and a link takes over its name, so the entry the walk has
  // just read describes a directory that is no longer at that path.
  ASSERT_TRUE(ztest::renameEntry(path, *gScratch / "away"));
  ASSERT_TRUE(ztest::makeDirectoryLink(*gScratch / "outside", path));
}

TEST_F(TreeRemovalTest, ADirectorySwappedForALinkAfterTheListingIsNotEntered) {
  makeTree();
  makeOutside();
  // The probe finds out beforehand whether links can be made. Inside the hook a failure to make
  // one would fail the test instead of skipping it.
  if (!link("outside", "probe")) GTEST_SKIP() << "no directory links here";
  gScratch = &scratch;
  // The hook makes this link without going through link(), so it is noted for TearDown in advance.
  links.push_back(scratch / "tree/a/b");
  tWalkSpy spy;
  gAfterRead = swapForLinkRightAfterRead;
  tStatus status = 0;
  u32 result = removeDirectoryTree(text(scratch / "tree"), status);
  expectOutsideIntact();
  EXPECT_TRUE(scratch.exists("away/f4")) << "the real directory was moved out, untouched";
  for (const tEvent& e : gEvents) {
    EXPECT_FALSE(isBelow(e.path, scratch / "tree/a/b")) << "entered the link: " << e.path;
  }
  if (ztest::runningUnderWine()) {
    EXPECT_EQ(result, 0u);
    EXPECT_STATUS(kStatusFileOperationFailed, status);
  } else {
    EXPECT_EQ(result, 1u);
    EXPECT_STATUS(0, status);
    EXPECT_FALSE(scratch.exists("tree"));
  }
}

// The file is made before the directory goes, so it can never take over the directory's file
// id (file systems reuse inode numbers, which would make the outcome depend on timing).
void swapForFileRightAfterRead(const std::string& path) {
  if (path != *gScratch / "tree/a/b") return;
  gScratch->makeFile("tree/a/b-new");
  ztest::removeTreeForTests(path);
  ASSERT_TRUE(ztest::renameEntry(*gScratch / "tree/a/b-new", path));
}

// A directory that turns into a file between the listing and its turn: off Windows the walk
// handles the entry as it finds it and deletes the file; on Windows the entry is no longer the
// object listed (another file id), so the walk refuses it and every directory above stays.
TEST_F(TreeRemovalTest, ADirectorySwappedForAFileAfterTheListing) {
  makeTree();
  gScratch = &scratch;
  tWalkSpy spy;
  gAfterRead = swapForFileRightAfterRead;
  tStatus status = 0;
#if defined(_WIN32)
  EXPECT_EQ(removeDirectoryTree(text(scratch / "tree"), status), 0u);
  EXPECT_STATUS(kStatusFileOperationFailed, status);
  EXPECT_TRUE(scratch.exists("tree/a/b"));
  EXPECT_TRUE(scratch.exists("tree/a"));
#else
  EXPECT_EQ(removeDirectoryTree(text(scratch / "tree"), status), 1u);
  EXPECT_STATUS(0, status);
  EXPECT_FALSE(scratch.exists("tree"));
#endif
}

#if !defined(_WIN32)
// Another thread keeps swapping subdirectories of the tree for links to a directory outside
// it while the tree is removed; nothing outside may ever go. (Under Wine a Windows thread
// cannot move a link, Wine moves its target, so this race runs natively.)
TEST_F(TreeRemovalTest, ConcurrentSwapsForLinksNeverReachOutside) {
  const int kSubdirectories = 4;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int iterations = 0, linkSeen = 0;
  for (; iterations < 400 && std::chrono::steady_clock::now() < deadline; ++iterations) {
    makeOutside();
    scratch.makeDir("tree");
    for (int i = 0; i < kSubdirectories; ++i) {
      std::string s = "tree/s" + std::to_string(i);
      scratch.makeDir(s);
      scratch.makeDir(s + "/deep");
      for (const char* f : {"/f1", "/f3", "/deep/f4"}) scratch.makeFile(s + f);
      ASSERT_EQ(
          symlink((scratch / "outside").c_str(), (scratch / ("L" + std::to_string(i))).c_str()), 0);
    }
    std::atomic<bool> done{false};
    std::thread swapper([&] {
      for (int round = 0; !done.load(); ++round) {
        int i = round % kSubdirectories;
        std::string s = scratch / ("tree/s" + std::to_string(i));
        std::string real = scratch / ("real" + std::to_string(i));
        std::string l = scratch / ("L" + std::to_string(i));
        if (rename(s.c_str(), real.c_str()) != 0) continue;
        if (rename(l.c_str(), s.c_str()) == 0) {
          std::this_thread::yield();
          if (rename(s.c_str(), l.c_str()) != 0) {
            // The walk removed the link itself; make it again for the next round.
            symlink((scratch / "outside").c_str(), l.c_str());
          }
        }
        rename(real.c_str(), s.c_str());
      }
    });
    tStatus status = 0;
    u32 result = removeDirectoryTree(text(scratch / "tree"), status);
    done = true;
    swapper.join();
    expectOutsideIntact();
    EXPECT_TRUE(scratch.exists("outside/deep"));
    if (result == 1) {
      EXPECT_STATUS(0, status);
    } else {
      EXPECT_TRUE(status == kStatusFileOperationFailed || status == kStatusNotFound)
          << ztest::statusText(status);
      ++linkSeen;
    }
    if (HasFailure()) break;
    for (const std::string& name : ztest::entriesOf(scratch.path()))
      ztest::removeTreeForTests(scratch / name);
  }
  std::printf("[ race    ] %d removals under concurrent swaps, %d disturbed\n", iterations,
              linkSeen);
  EXPECT_GT(iterations, 20);
}
#endif

}  // namespace
