// pathExists, isDirectory, isSymlink, createDirectory and removeFileOrDirectory.
#include <gtest/gtest.h>

#include <string>

#include <zoraku/filesystem.h>

#include "fs_test_support.h"
#include "os/fs.h"
#include "os/seam.h"
#include "support/scratch_dir.h"
#include "support/status.h"

#if !defined(_WIN32)
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace nZORAK100;
using ztest::text;
using ztest::wide;

namespace {

// gtest builds a new fixture object for each test, so SetUp lays out the entries again and a test
// may delete or add some without upsetting the next one.
class PathQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.makeFile("file");
    scratch.makeDir("dir");
    scratch.makeFile("dir/inner");
    scratch.makeDir("empty");
    scratch.makeDir("target");
    // The target exists before the link is made, so the link does not dangle. Not every machine
    // can make one, so the outcome is kept and tests that need the link consult it.
    hasLinks = ztest::makeDirectoryLink(scratch / "target", scratch / "link");
  }
  void TearDown() override {
    // TearDown runs before the members are destroyed, so the link is gone by the time scratch is.
    // A test that removes the link itself must clear hasLinks.
    if (hasLinks) ztest::removeLinkForTests(scratch / "link");
  }

  ztest::tScratchDir scratch;
  bool hasLinks = false;
};

TEST_F(PathQueriesTest, QueriesTable) {
  struct {
    const char* name;
    u32 exists, directory, link;
    tStatus status;  // what isDirectory leaves in a status of 0
  } cases[] = {
      {"file", 1, 0, 0, 0},
      {"dir", 1, 1, 0, 0},
      {"dir/inner", 1, 0, 0, 0},
      {"missing", 0, 0, 0, kStatusNotFound},
      {"missing/deeper", 0, 0, 0, kStatusNotFound},
      {"link", 1, 1, 1, 0},
  };
  for (const auto& c : cases) {
    if (std::string(c.name) == "link" && !hasLinks) continue;
    std::string path = scratch / c.name;
    EXPECT_EQ(pathExists(text(path)), c.exists) << path;
    EXPECT_EQ(pathExists(wide(path)), c.exists) << path;
    tStatus status = 0;
    EXPECT_EQ(isDirectory(text(path), status), c.directory) << path;
    EXPECT_STATUS(c.status, status) << path;
    EXPECT_EQ(isSymlink(text(path)), c.link) << path;
  }
  // The other separator reaches the same entries on Windows.
#if defined(_WIN32)
  std::string backslashed = scratch.path() + "\\dir";
  EXPECT_EQ(pathExists(text(backslashed)), 1u);
  tStatus status = 0;
  EXPECT_EQ(isDirectory(text(backslashed), status), 1u);
#endif
}

#if !defined(_WIN32)
TEST_F(PathQueriesTest, LinksToFilesAndDanglingLinksAreSeenThemselves) {
  ASSERT_TRUE(ztest::makeFileLink(scratch / "file", scratch / "file-link"));
  ASSERT_TRUE(ztest::makeFileLink(scratch / "nowhere", scratch / "dangling"));
  for (const char* name : {"file-link", "dangling"}) {
    std::string path = scratch / name;
    EXPECT_EQ(pathExists(text(path)), 1u) << name;
    EXPECT_EQ(isSymlink(text(path)), 1u) << name;
    tStatus status = 0;
    EXPECT_EQ(isDirectory(text(path), status), 0u) << name;
    EXPECT_STATUS(0, status);
  }
}

// A dangling link holds the name: the creation fails, and the errno the caller reads is the
// creation's own, not that of the look at where the link leads.
TEST_F(PathQueriesTest, CreatingOverADanglingLinkLeavesTheCreationsErrno) {
  ASSERT_TRUE(ztest::makeFileLink(scratch / "nowhere", scratch / "dangling"));
  tStatus status = 0;
  errno = 0;
  EXPECT_EQ(createDirectory(text(scratch / "dangling"), status), 0u);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_STATUS(kStatusFileOperationFailed, status);
  EXPECT_FALSE(scratch.exists("nowhere"));
}
#endif

TEST_F(PathQueriesTest, ANegativeStatusAnswersZeroWithoutAsking) {
  // One negative status goes through three calls that would succeed with a status of 0: "dir" is a
  // directory, "new" is free and "file" can be deleted. The zeros can therefore come only from the
  // status passed in.
  tStatus status = kStatusNotFound;
  EXPECT_EQ(isDirectory(text(scratch / "dir"), status), 0u);
  EXPECT_EQ(createDirectory(text(scratch / "new"), status), 0u);
  EXPECT_FALSE(scratch.exists("new"));
  EXPECT_EQ(removeFileOrDirectory(text(scratch / "file"), status), 0u);
  EXPECT_TRUE(scratch.exists("file"));
  EXPECT_STATUS(kStatusNotFound, status);
}

TEST_F(PathQueriesTest, AWarningStaysUnlessAnErrorReplacesIt) {
  // The positive value has to survive answers of both kinds: the second createDirectory returns 0
  // because "new" is there already, yet 3 remains. The query for "missing" comes last because it
  // overwrites the 3 with kStatusNotFound.
  tStatus status = 3;
  EXPECT_EQ(isDirectory(text(scratch / "dir"), status), 1u);
  EXPECT_EQ(createDirectory(text(scratch / "new"), status), 1u);
  EXPECT_EQ(createDirectory(text(scratch / "new"), status), 0u);
  EXPECT_EQ(removeFileOrDirectory(text(scratch / "new"), status), 1u);
  EXPECT_STATUS(3, status);
  EXPECT_EQ(isDirectory(text(scratch / "missing"), status), 0u);
  EXPECT_STATUS(kStatusNotFound, status);
}

// The rows share one scratch directory and run in order. The second "new" row depends on the first
// having made the directory.
TEST_F(PathQueriesTest, CreateDirectoryTable) {
  struct {
    const char* name;
    u32 result;
    tStatus status;
    bool existsAfter;
  } cases[] = {
      {"new", 1, 0, true},
      {"new", 0, 0, true},  // the second call: there already, no error
      {"dir", 0, 0, true},
      {"no-parent/child", 0, kStatusFileOperationFailed, false},
      {"file", 0, kStatusFileOperationFailed, true},  // a file holds the name
  };
  for (const auto& c : cases) {
    tStatus status = 0;
    EXPECT_EQ(createDirectory(text(scratch / c.name), status), c.result) << c.name;
    EXPECT_STATUS(c.status, status) << c.name;
    EXPECT_EQ(scratch.exists(c.name), c.existsAfter) << c.name;
  }
  // The failed call for "no-parent/child" must not leave the parent behind: createDirectory makes
  // the last component and no missing ones above it.
  EXPECT_FALSE(scratch.exists("no-parent"));
  tStatus status = 0;
  EXPECT_EQ(isDirectory(text(scratch / "new"), status), 1u);
}

TEST_F(PathQueriesTest, RemoveFileOrDirectoryTable) {
  struct {
    const char* name;
    u32 result;
    tStatus status;
    bool existsAfter;
  } cases[] = {
      {"missing", 0, 0, false},   {"file", 1, 0, false},
      {"empty", 1, 0, false},     {"dir", 0, kStatusFileOperationFailed, true},  // not empty
      {"dir/inner", 1, 0, false}, {"dir", 1, 0, false},
  };
  for (const auto& c : cases) {
    tStatus status = 0;
    EXPECT_EQ(removeFileOrDirectory(text(scratch / c.name), status), c.result) << c.name;
    EXPECT_STATUS(c.status, status) << c.name;
    EXPECT_EQ(scratch.exists(c.name), c.existsAfter) << c.name;
  }
}

// Emulates a file the OS refuses to delete, where the test cannot make one for real.
u32 refusingDeleteFile(const char*) { return nOs::kFsErrorAccessDenied; }

#if !defined(_WIN32)
// Any write bit lets the file go; none at all keeps it, for every user, root included.
TEST_F(PathQueriesTest, AFileWithNoWriteBitStays) {
  const struct {
    mode_t mode;
    bool stays;
  } cases[] = {{0444, true},  {0000, true},  {0555, true},
               {0200, false}, {0644, false}, {0004 | 0020, false}};
  for (const auto& c : cases) {
    scratch.makeFile("f");
    ASSERT_EQ(0, chmod((scratch / "f").c_str(), c.mode));
    tStatus status = 0;
    EXPECT_EQ(removeFileOrDirectory(text(scratch / "f"), status), c.stays ? 0u : 1u) << c.mode;
    EXPECT_STATUS(c.stays ? kStatusFileOperationFailed : 0, status) << c.mode;
    EXPECT_EQ(scratch.exists("f"), c.stays) << c.mode;
    if (c.stays) unlink((scratch / "f").c_str());
  }
}
#endif

TEST_F(PathQueriesTest, AFileTheSystemWillNotDeleteStays) {
  scratch.makeFile("read-only");
  nOs::tOsOverride<nOs::tFsCalls> guard(nOs::fsCalls());
  if (!ztest::makeUndeletable(scratch / "read-only"))
    nOs::fsCalls().deleteFile = refusingDeleteFile;
  tStatus status = 0;
  EXPECT_EQ(removeFileOrDirectory(text(scratch / "read-only"), status), 0u);
  EXPECT_STATUS(kStatusFileOperationFailed, status);
  EXPECT_TRUE(scratch.exists("read-only"));
}

#if !defined(_WIN32)
// As the system answers it (the seam's answers one by one are in tree_report_test.cpp): a
// name too long and a trailing '/' after an entry that is no directory ("file/", a dangling link, a
// link to a file) are errors, the entry stays; a missing entry, also behind a component that is no
// directory, is nothing to remove.
TEST_F(PathQueriesTest, RemovingAPathThatDoesNotResolveRemovesNothing) {
  ASSERT_TRUE(ztest::makeFileLink(scratch / "nowhere", scratch / "dangling"));
  ASSERT_TRUE(ztest::makeFileLink(scratch / "file", scratch / "file-link"));
  const std::string tooLong(300, 'n');
  const struct {
    std::string path;
    tStatus status;
    int error;  // errno after a failed call: the system's reason
  } cases[] = {
      {"missing", 0, 0},
      {"missing/", 0, 0},
      {"file/x", 0, 0},
      {"file/x/", 0, 0},
      {tooLong, kStatusNotFound, ENAMETOOLONG},
      {"file/", kStatusNotFound, ENOTDIR},
      {"file//", kStatusNotFound, ENOTDIR},
      {"dangling/", kStatusNotFound, ENOTDIR},
      {"file-link/", kStatusNotFound, ENOTDIR},
  };
  for (const auto& c : cases) {
    tStatus status = 0;
    errno = 0;
    EXPECT_EQ(removeFileOrDirectory(text(scratch / c.path), status), 0u) << c.path;
    if (c.error != 0) {
      EXPECT_EQ(errno, c.error) << c.path;
    }
    EXPECT_STATUS(c.status, status) << c.path;
  }
  for (const char* kept : {"file", "dangling", "file-link"}) {
    struct stat st;
    EXPECT_EQ(0, lstat((scratch / kept).c_str(), &st)) << kept << " stays";
  }
}
#endif

// An entry that another program removed between the query and the removal: nothing is left
// to remove, and that is no failure.
u32 goneOnRemoval(const char*) { return nOs::kFsErrorFileNotFound; }

TEST_F(PathQueriesTest, AnEntryRemovedByAnotherProgramMeanwhileIsNoFailure) {
  nOs::tOsOverride<nOs::tFsCalls> guard(nOs::fsCalls());
  nOs::fsCalls().deleteFile = goneOnRemoval;
  nOs::fsCalls().removeDirectory = goneOnRemoval;
  for (const char* name : {"file", "empty"}) {
    tStatus status = 0;
    EXPECT_EQ(removeFileOrDirectory(text(scratch / name), status), 0u) << name;
    EXPECT_STATUS(0, status) << name;
  }
}

TEST_F(PathQueriesTest, RemovingADirectoryLinkRemovesTheLinkOnly) {
  if (!hasLinks) GTEST_SKIP() << "no directory links here";
  // Outside Wine the first pass removes the link and returns, so the second pass runs only under
  // Wine. There the link survives the first pass, and deleting "target/kept" at the end of it
  // leaves the target empty for the second.
  for (const char* target : {"target/kept", ""}) {  // a target with files, then an empty one
    if (*target != '\0') scratch.makeFile(target);
    tStatus status = 0;
    u32 result = removeFileOrDirectory(text(scratch / "link"), status);
    EXPECT_TRUE(scratch.exists("target")) << "the target stays";
    if (*target != '\0') {
      EXPECT_TRUE(scratch.exists(target));
    }
    if (ztest::runningUnderWine()) {
      // Wine's removals act on a link's target, and no handle shows the link itself: refused.
      EXPECT_EQ(result, 0u);
      EXPECT_STATUS(kStatusFileOperationFailed, status);
      EXPECT_TRUE(scratch.exists("link"));
    } else {
      EXPECT_EQ(result, 1u);
      EXPECT_STATUS(0, status);
      EXPECT_FALSE(scratch.exists("link"));
      // The link is gone, so TearDown must not try to remove it again.
      hasLinks = false;
      return;
    }
    ztest::removeTreeForTests(scratch / "target/kept");
  }
}

}  // namespace
