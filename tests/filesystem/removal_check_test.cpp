// Removals the file system refuses although the call that asked for them reported success:
// under Wine a delete happens when the last handle closes, and a refusal there is dropped.
// The refusal made here is the host's immutable flag, which stops even root.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zoraku/filesystem.h>

#include "fs_test_support.h"
#include "os/fs.h"
#include "os/seam.h"
#include "support/scratch_dir.h"
#include "support/status.h"

using namespace nZORAK100;
using ztest::text;

namespace {

class RemovalCheckTest : public ::testing::Test {
 protected:
  // Flags path immutable, or skips the test when this machine cannot.
  void lock(const std::string& relative) {
    if (!ztest::setImmutable(scratch / relative, true))
      GTEST_SKIP() << "cannot set the immutable flag here (needs root with CAP_LINUX_IMMUTABLE "
                      "and a file system that keeps the flag)";
    locked.push_back(relative);
  }
  void TearDown() override {
    for (auto it = locked.rbegin(); it != locked.rend(); ++it)
      EXPECT_TRUE(ztest::setImmutable(scratch / *it, false)) << *it;
  }

  ztest::tScratchDir scratch;
  std::vector<std::string> locked;
};

TEST_F(RemovalCheckTest, ASingleRemovalTheSystemRefusesFails) {
  struct {
    const char* lock;    // the entry flagged immutable
    const char* remove;  // the path removed
  } cases[] = {
      {"file", "file"},
      {"empty", "empty"},
      {"held", "held/inner"},  // a directory whose content cannot change
  };
  scratch.makeFile("file");
  scratch.makeDir("empty");
  scratch.makeDir("held");
  scratch.makeFile("held/inner");
  for (const auto& c : cases) {
    lock(c.lock);
    if (IsSkipped()) return;
  }
  for (const auto& c : cases) {
    for (int tree = 0; tree < 2; ++tree) {
      tStatus status = 0;
      std::string path = scratch / c.remove;
      u32 result = tree ? removeDirectoryTree(text(path), status)
                        : removeFileOrDirectory(text(path), status);
      EXPECT_EQ(result, 0u) << c.remove << (tree ? " (tree)" : "");
      EXPECT_STATUS(kStatusFileOperationFailed, status) << c.remove;
      EXPECT_TRUE(scratch.exists(c.remove)) << c.remove;
    }
  }
}

// ---- The walk stops at the refused entry -------------------------------------------------

struct tRemoval {
  std::string name;
  u32 result;
};
nOs::tFsCalls gOriginal;
std::vector<tRemoval> gRemovals;

std::string entryName(const nOs::tWalkEntry& entry) {
  return std::string(entry.name, entry.name + entry.length);  // ASCII names only here
}
u32 recordRemove(nOs::tWalkDir* parent, const nOs::tWalkEntry& entry) {
  u32 result = gOriginal.walkRemove(parent, entry);
  gRemovals.push_back({entryName(entry), result});
  return result;
}
u32 recordRemoveDirectory(nOs::tWalkDir* parent, nOs::tWalkDir* dir, const nOs::tWalkEntry& entry) {
  std::string name = entryName(entry);
  u32 result = gOriginal.walkRemoveDirectory(parent, dir, entry);
  gRemovals.push_back({name, result});
  return result;
}

TEST_F(RemovalCheckTest, TheTreeWalkStopsAtTheFirstRefusedRemoval) {
  struct {
    const char* lock;
    const char* failed;  // the entry of tree/a/b whose removal fails
  } cases[] = {
      {"tree/a/b/locked", "locked"},  // a file
      {"tree/a/b/c", "c"},            // an empty directory
      {"tree/a/b", ""},               // a directory whose entries cannot go: the first of them
  };
  for (const auto& c : cases) {
    scratch.makeDir("tree");
    for (const char* d : {"a", "a/b", "a/b/c", "a/e", "d"})
      scratch.makeDir(std::string("tree/") + d);
    for (const char* f : {"f1", "f2", "a/f3", "a/b/f4", "a/b/locked", "d/f5"})
      scratch.makeFile(std::string("tree/") + f);
    lock(c.lock);
    if (IsSkipped()) return;
    nOs::tOsOverride<nOs::tFsCalls> guard(nOs::fsCalls());
    gOriginal = guard.original();
    gRemovals.clear();
    nOs::fsCalls().walkRemove = recordRemove;
    nOs::fsCalls().walkRemoveDirectory = recordRemoveDirectory;

    tStatus status = 0;
    EXPECT_EQ(removeDirectoryTree(text(scratch / "tree"), status), 0u) << c.lock;
    EXPECT_STATUS(kStatusFileOperationFailed, status) << c.lock;
    ASSERT_FALSE(gRemovals.empty()) << c.lock;
    const std::string failed = *c.failed != '\0' ? c.failed : gRemovals.back().name;
    EXPECT_EQ(gRemovals.back().name, failed) << c.lock << ": nothing is tried after it";
    EXPECT_NE(gRemovals.back().result, 0u) << c.lock;
    for (size_t i = 0; i + 1 < gRemovals.size(); ++i)
      EXPECT_EQ(gRemovals[i].result, 0u) << c.lock << ": " << gRemovals[i].name;
    for (const char* kept : {"tree", "tree/a", "tree/a/b"})
      EXPECT_TRUE(scratch.exists(kept)) << kept;
    EXPECT_TRUE(scratch.exists(c.lock));
    EXPECT_TRUE(scratch.exists("tree/a/b/" + failed)) << "the refused entry stays";

    EXPECT_TRUE(ztest::setImmutable(scratch / c.lock, false));
    locked.clear();
    ztest::removeTreeForTests(scratch / "tree");
  }
}

}  // namespace
