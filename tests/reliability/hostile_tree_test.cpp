// Tree removal against trees that try to lead it astray: a subdirectory swapped for a link to
// an outside directory while the removal runs (with a naive remover as the control that must
// lose), paths longer than the OS's path limit, names with spaces, wildcard characters and
// bytes that are no text, read-only entries, and links to the tree's own ancestors. Nothing
// outside the tree may ever go, and the removal never loops.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <zoraku/filesystem.h>
#include <zoraku/status.h>

#include "filesystem/fs_test_support.h"
#include "os/fs.h"
#include "os/seam.h"
#include "support/scratch_dir.h"
#include "support/status.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace nZORAK100;

namespace {

tString text(const std::string& s) { return tString(s.data(), s.size()); }

// Fails the walk once it has opened or read far more than any tree here holds, so that a
// removal that loops ends in a failed test instead of a hung one.
class tLoopGuard {
 public:
  explicit tLoopGuard(unsigned limit) : guard_(nOs::fsCalls()) {
    real() = guard_.original();
    budget() = limit;
    nOs::fsCalls().walkOpen = [](nOs::tWalkDir* parent, const nOs::tWalkEntry& entry,
                                 nOs::tWalkDir** dir) -> u32 {
      if (budget() == 0) return nOs::kFsErrorAccessDenied;
      --budget();
      return real().walkOpen(parent, entry, dir);
    };
    nOs::fsCalls().walkRead = [](nOs::tWalkDir* dir, nOs::tWalkEntry& entry) -> u32 {
      if (budget() == 0) return nOs::kFsErrorAccessDenied;
      --budget();
      return real().walkRead(dir, entry);
    };
  }
  bool exhausted() const { return budget() == 0; }

 private:
  static nOs::tFsCalls& real() {
    static nOs::tFsCalls calls;
    return calls;
  }
  static unsigned& budget() {
    static unsigned left;
    return left;
  }
  nOs::tOsOverride<nOs::tFsCalls> guard_;
};

class HostileTree : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& l : links_) ztest::removeLinkForTests(l);
  }
  // A link to a directory; under Wine made by the host. False where none can be made.
  bool link(const std::string& target, const std::string& name) {
    if (!ztest::makeDirectoryLink(target, scratch / name)) return false;
    links_.push_back(scratch / name);
    return true;
  }
  // Removes the tree, checking the outcome every case shares.
  u32 removeTree(const std::string& relative, tStatus& status) {
    tLoopGuard guard(100000);
    u32 removed = removeDirectoryTree(text(scratch / relative), status);
    EXPECT_FALSE(guard.exhausted()) << "the walk did not come to an end";
    return removed;
  }

  ztest::tScratchDir scratch;
  std::vector<std::string> links_;
};

// ---- Names ---------------------------------------------------------------------------------

TEST_F(HostileTree, NamesWithSpacesWildcardsAndOddBytesAllGoAndNothingBeside) {
  std::vector<std::string> names = {"a b", " lead", "x.y.z",      "no dot",    "#hash",
                                    "%20", "-dash", "[brackets]", "semi;colon"};
#if defined(_WIN32)
  names.push_back("caf\xE9");  // in the ANSI code page
#else
  // UTF-8, bytes that are no UTF-8, and characters Windows refuses in names.
  for (const char* n : {"caf\xC3\xA9", "\xE5\x90\x8D\xE5\x89\x8D", "\xFF\xFE", "trail ", "*", "?",
                        "a*b", "back\\slash", "\\", "new\nline", "tab\t"})
    names.push_back(n);
#endif
  scratch.makeDir("tree");
  for (const std::string& n : names) {
    scratch.makeDir("tree/" + n);
    scratch.makeFile("tree/" + n + "/" + n);
    scratch.makeFile("tree/" + n + "-file");
  }
  // Siblings whose names begin like the tree's, and one like a wildcard over it.
  for (const char* s : {"tree x", "tree.bak", "treehouse"}) scratch.makeFile(s);
  tStatus status = 0;
  EXPECT_EQ(1u, removeTree("tree", status));
  EXPECT_STATUS(0, status);
  EXPECT_FALSE(scratch.exists("tree"));
  for (const char* s : {"tree x", "tree.bak", "treehouse"}) EXPECT_TRUE(scratch.exists(s)) << s;
}

TEST_F(HostileTree, ATopNamedWithSpacesAndBackslashesIsRemovedUnderItsOwnText) {
  scratch.makeDir("top dir");
  scratch.makeDir("top dir/in side");
  scratch.makeFile("top dir/in side/f");
  scratch.makeFile("top dir.keep");
  tStatus status = 0;
#if defined(_WIN32)
  std::string path = scratch.path() + "\\top dir";
#else
  std::string path = scratch.path() + "/top dir";
#endif
  tLoopGuard guard(1000);
  EXPECT_EQ(1u, removeDirectoryTree(text(path), status));
  EXPECT_STATUS(0, status);
  EXPECT_FALSE(scratch.exists("top dir"));
  EXPECT_TRUE(scratch.exists("top dir.keep"));
}

// ---- Long paths ------------------------------------------------------------------------------

#if !defined(_WIN32)
// Deeper than PATH_MAX from the top: reachable only relative to the directories on the way.
TEST_F(HostileTree, ATreeDeeperThanThePathLimitIsRemoved) {
  const std::string component(200, 'd');
  const int depth = PATH_MAX / 200 + 4;
  scratch.makeDir("tree");
  int fd = open((scratch / "tree").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < depth; ++i) {
    ASSERT_EQ(0, mkdirat(fd, component.c_str(), 0700));
    int file = openat(fd, "file", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    close(file);
    int next = openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(next, 0);
    close(fd);
    fd = next;
  }
  close(fd);
  scratch.makeFile("beside");
  tStatus status = 0;
  u32 removed = removeTree("tree", status);
  EXPECT_TRUE(scratch.exists("beside"));
  EXPECT_EQ(1u, removed);
  EXPECT_STATUS(0, status);
  EXPECT_FALSE(scratch.exists("tree"));
}
#else
// Close to MAX_PATH: the longest paths the narrow calls take.
TEST_F(HostileTree, PathsCloseToTheLimitAreRemoved) {
  std::string relative = "tree";
  scratch.makeDir(relative);
  while (scratch.path().size() + relative.size() + 40 < MAX_PATH) {
    relative += "/" + std::string(30, 'd');
    scratch.makeDir(relative);
    scratch.makeFile(relative + "/f");
  }
  scratch.makeFile("beside");
  tStatus status = 0;
  EXPECT_EQ(1u, removeTree("tree", status));
  EXPECT_STATUS(0, status);
  EXPECT_FALSE(scratch.exists("tree"));
  EXPECT_TRUE(scratch.exists("beside"));
}
#endif

// ---- Read-only entries -----------------------------------------------------------------------

TEST_F(HostileTree, ReadOnlyEntriesStopTheRemovalAndNeverLeadOutside) {
  scratch.makeDir("outside");
  scratch.makeFile("outside/keep");
  scratch.makeDir("tree");
  scratch.makeDir("tree/ro");
  scratch.makeFile("tree/ro/locked");
  scratch.makeFile("tree/plain");
#if defined(_WIN32)
  ASSERT_TRUE(SetFileAttributesA((scratch / "tree/ro/locked").c_str(), FILE_ATTRIBUTE_READONLY));
#else
  // A file with no write bit is refused as Windows refuses a read-only one, by root as well.
  ASSERT_EQ(0, chmod((scratch / "tree/ro/locked").c_str(), 0444));
#endif
  tStatus status = 0;
  u32 removed = removeTree("tree", status);
  EXPECT_TRUE(scratch.exists("outside/keep"));
  EXPECT_EQ(0u, removed);
  EXPECT_STATUS(kStatusFileOperationFailed, status);
  EXPECT_TRUE(scratch.exists("tree/ro/locked"));
}

// ---- Links to the tree's own ancestors -------------------------------------------------------

TEST_F(HostileTree, LinksToAncestorsAreRemovedAsLinksAndNeverWalked) {
  scratch.makeDir("tree");
  scratch.makeDir("tree/a");
  scratch.makeDir("tree/a/b");
  scratch.makeFile("tree/a/b/f");
  scratch.makeFile("sibling");
  scratch.makeDir("empty outside");  // a link's removal must not take an empty target with it
  struct tLink {
    std::string target, name;
  };
  const tLink kLinks[] = {
      {scratch.path(), "tree/a/b/to scratch"},  // the tree's parent
      {scratch / "tree", "tree/a/to top"},      // the top itself
      {scratch / "tree/a", "tree/a/b/to a"},    // a directory on the way down
      {scratch / "empty outside", "tree/to empty"},
  };
  for (const tLink& l : kLinks) {
    if (!link(l.target, l.name)) GTEST_SKIP() << "no directory links here";
  }
#if !defined(_WIN32)
  ASSERT_EQ(0, symlink("..", (scratch / "tree/a/dotdot").c_str()));
  ASSERT_EQ(0, symlink("self", (scratch / "tree/self").c_str()));  // a link to itself
  ASSERT_EQ(0, symlink(".", (scratch / "tree/a/b/dot").c_str()));
#endif
  tStatus status = 0;
  u32 removed = removeTree("tree", status);
  EXPECT_TRUE(scratch.exists("sibling"));
  EXPECT_TRUE(scratch.exists("empty outside"));
  if (ztest::runningUnderWine()) {
    // No handle under Wine shows a host link itself, so the walk refuses it and stops.
    EXPECT_EQ(0u, removed);
    EXPECT_STATUS(kStatusFileOperationFailed, status);
    EXPECT_TRUE(scratch.exists("tree"));
  } else {
    EXPECT_EQ(1u, removed);
    EXPECT_STATUS(0, status);
    EXPECT_FALSE(scratch.exists("tree"));
    links_.clear();  // they went with the tree
  }
}

TEST_F(HostileTree, ATopThatIsALinkToAnAncestorGoesAloneAsTheLink) {
  scratch.makeDir("real");
  scratch.makeFile("real/keep");
  if (!link(scratch.path(), "real/up")) GTEST_SKIP() << "no directory links here";
  tStatus status = 0;
  u32 removed = removeTree("real/up", status);
  EXPECT_TRUE(scratch.exists("real/keep"));
  if (ztest::runningUnderWine()) {
    EXPECT_EQ(0u, removed);
    EXPECT_STATUS(kStatusFileOperationFailed, status);
    EXPECT_TRUE(scratch.exists("real/up"));
  } else {
    EXPECT_EQ(1u, removed);
    EXPECT_STATUS(0, status);
    EXPECT_FALSE(scratch.exists("real/up"));
    links_.clear();
  }
}

// ---- The link-swap race -----------------------------------------------------------------------

#if !defined(_WIN32)
// A remover that checks an entry and then opens it by path: between the two, a swapped-in
// link sends it into another directory. The control of the race below.
void removeNaively(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    unlink(path.c_str());
    return;
  }
  if (DIR* dir = opendir(path.c_str())) {
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) removeNaively(path + "/" + name);
  }
  rmdir(path.c_str());
}

// tree/sub, a directory of victims' namesakes, trades places with park/sub, a link to the
// outside directory that holds the victims, as often as the swapper can while a removal runs.
class tSwapRace {
 public:
  static const int kFiles = 32;

  // chain: levels of subdirectories below tree/sub/deeper, so that the walk closes tree/sub
  // on the way down and re-opens it on the way back while the swaps run.
  explicit tSwapRace(const ztest::tScratchDir& scratch, int chain = 0)
      : scratch_(scratch), chain_(chain) {
    scratch_.makeDir("outside");
    for (int i = 0; i < kFiles; ++i) scratch_.makeFile("outside/" + name(i), "victim");
    swapper_ = std::thread([this] { swap(); });
  }
  ~tSwapRace() {
    stop_ = true;
    swapper_.join();
  }

  void build() const {
    ztest::removeTreeForTests(scratch_ / "tree");
    ztest::removeTreeForTests(scratch_ / "park");
    scratch_.makeDir("park");
    ASSERT_EQ(0, symlink((scratch_ / "outside").c_str(), (scratch_ / "park/sub").c_str()));
    scratch_.makeDir("tree");
    for (const char* d : {"tree/sub", "tree/sub/deeper"}) {
      scratch_.makeDir(d);
      for (int i = 0; i < kFiles; ++i) {
        int fd = open((scratch_ / (d + ("/" + name(i)))).c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
      }
    }
    std::string level = "tree/sub/deeper";
    for (int i = 0; i < chain_; ++i) {
      level += "/c";
      scratch_.makeDir(level);
      scratch_.makeFile(level + "/" + name(i % kFiles));
    }
  }
  // Swaps run only between arm and disarm; disarm returns once no swap is under way.
  void arm() {
    std::lock_guard<std::mutex> hold(swapping_);
    armed_ = true;
    wake_.notify_one();
  }
  void disarm() {
    armed_ = false;
    std::lock_guard<std::mutex> wait(swapping_);
  }
  unsigned long long swaps() const { return swaps_; }
  int victimsLeft() const {
    int left = 0;
    for (int i = 0; i < kFiles; ++i) left += scratch_.exists("outside/" + name(i)) ? 1 : 0;
    return left;
  }

 private:
  static std::string name(int i) { return "f" + std::to_string(i); }
  void swap() {
    const std::string a = scratch_ / "tree/sub", b = scratch_ / "park/sub";
    while (!stop_) {
      std::unique_lock<std::mutex> hold(swapping_);
      if (!armed_) {
        wake_.wait_for(hold, std::chrono::milliseconds(20));  // the period only bounds stop's wait
        continue;
      }
      if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) {
        ++swaps_;
      } else if (errno == EINVAL) {
        // No atomic exchange on this file system: three renames do the same, less tightly.
        const std::string hold = scratch_ / "park/hold";
        if (rename(a.c_str(), hold.c_str()) == 0) {
          rename(b.c_str(), a.c_str());
          rename(hold.c_str(), b.c_str());
          ++swaps_;
        }
      }
    }
  }

  const ztest::tScratchDir& scratch_;
  const int chain_;
  std::atomic<bool> stop_{false}, armed_{false};
  std::atomic<unsigned long long> swaps_{0};
  std::mutex swapping_;
  std::condition_variable wake_;
  std::thread swapper_;
};

// Runs removals under the race until budget swaps have been made or a victim is lost;
// answers the swaps made (the time taken goes to the log only).
template <class Remove>
unsigned long long race(tSwapRace& swaps, unsigned long long budget, Remove remove, bool* lost,
                        int* rounds) {
  auto started = std::chrono::steady_clock::now();
  *lost = false;
  *rounds = 0;
  const unsigned long long first = swaps.swaps();
  while (swaps.swaps() - first < budget && *rounds < 200000) {
    swaps.build();
    if (::testing::Test::HasFatalFailure()) break;
    swaps.arm();
    remove();
    swaps.disarm();
    ++*rounds;
    if (swaps.victimsLeft() != tSwapRace::kFiles) {
      *lost = true;
      break;
    }
    if (*rounds == 1000 && swaps.swaps() == first) break;  // no swap works here: the test fails
  }
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  unsigned long long made = swaps.swaps() - first;
  printf("[ race     ] %llu swaps, %d removals, %.2f s, %s\n", made, *rounds, seconds,
         *lost ? "an outside file was lost" : "nothing outside lost");
  return made;
}

const unsigned long long kSwapBudget = 100000;

void raceTheRemoval(const ztest::tScratchDir& scratch, int chain, unsigned long long budget) {
  tSwapRace swaps(scratch, chain);
  bool lost = false;
  int rounds = 0;
  int failures = 0;
  unsigned long long made = race(
      swaps, budget,
      [&] {
        tStatus status = 0;
        u32 removed = removeDirectoryTree(text(scratch / "tree"), status);
        // A swap seen by the walk may stop it (the link where a directory was listed is removed
        // as the link, and the directory it then finds has moved): a failure, never a loss.
        if (removed == 1) {
          EXPECT_STATUS(0, status);
        } else {
          ++failures;
          EXPECT_TRUE(status == kStatusFileOperationFailed || status == kStatusNotFound)
              << ztest::statusText(status);
        }
      },
      &lost, &rounds);
  EXPECT_FALSE(lost) << "the removal deleted a file outside the tree";
  EXPECT_GE(made, budget);
  printf("[ race     ] %d of %d removals stopped by a swap\n", failures, rounds);
}

TEST_F(HostileTree, SwappingASubdirectoryForALinkNeverReachesOutside) {
  raceTheRemoval(scratch, 0, kSwapBudget);
}

// Deeper than the walk keeps directories open: tree/sub is closed on the way down and
// re-opened from its child on the way back, with the swaps running all the while.
TEST_F(HostileTree, SwappingAClosedAncestorForALinkNeverReachesOutside) {
  raceTheRemoval(scratch, 40, kSwapBudget / 2);
}

// The control: the same race must defeat a check-then-open remover within the same budget,
// or the harness is not racing at all.
TEST_F(HostileTree, TheRaceDefeatsANaiveRemover) {
  tSwapRace swaps(scratch);
  bool lost = false;
  int rounds = 0;
  race(
      swaps, kSwapBudget, [&] { removeNaively(scratch / "tree"); }, &lost, &rounds);
  EXPECT_TRUE(lost) << "the harness never redirected a naive remover";
}
#endif

}  // namespace
