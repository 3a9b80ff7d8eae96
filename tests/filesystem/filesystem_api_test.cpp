// The file-system interface through the shared library, as callers link it.
#include <gtest/gtest.h>

#include <zoraku/filesystem.h>

#include "fs_test_support.h"
#include "support/scratch_dir.h"
#include "support/status.h"

using namespace nZORAK100;
using ztest::text;

TEST(FilesystemApiTest, CreatesListsAndRemovesATree) {
  ztest::tScratchDir scratch;
  tStatus status = 0;
  EXPECT_EQ(createDirectory(text(scratch / "top"), status), 1u);
  EXPECT_EQ(createDirectory(text(scratch / "top/sub"), status), 1u);
  scratch.makeFile("top/sub/file.txt");
  EXPECT_EQ(pathExists(text(scratch / "top/sub/file.txt")), 1u);
  EXPECT_EQ(isDirectory(text(scratch / "top/sub"), status), 1u);
  EXPECT_EQ(isSymlink(text(scratch / "top/sub")), 0u);

  tVector<tString> names;
  getFilenamesInDirectory(text(scratch / "top/sub"), text("*.txt"), names, status, 0);
  // Fatal, because the next line reads the first element.
  ASSERT_EQ(names.size(), 1u);
  // Names come back with the directory in front, not as bare file names.
  EXPECT_EQ(ztest::str(names[0]), scratch / "top/sub/file.txt");
  tVector<tWString> wideNames;
  tWString wideDirectory;
  // Widens byte by byte, which is right only for an ASCII scratch path.
  for (char c : scratch / "top/sub") wideDirectory.push_back(static_cast<tWChar>(c));
  tWString star;
  star.push_back(tWChar('*'));
  // The last argument of 1 adds '.' and '..', which the call with 0 left out.
  getFilenamesInDirectory(wideDirectory, star, wideNames, status, 1);
  EXPECT_EQ(wideNames.size(), 3u);  // '.', '..' and the file
  EXPECT_EQ(pathExists(wideDirectory), 1u);

  // A directory that still has an entry is refused, so the file survives for the tree removal
  // below.
  EXPECT_EQ(removeFileOrDirectory(text(scratch / "top/sub"), status), 0u);
  EXPECT_STATUS(kStatusFileOperationFailed, status);
  // Cleared so that the next status check reflects the tree removal alone.
  status = 0;
  EXPECT_EQ(removeDirectoryTree(text(scratch / "top"), status), 1u);
  EXPECT_STATUS(0, status);
  EXPECT_EQ(pathExists(text(scratch / "top")), 0u);
}
