// Paths around and far beyond the Windows limit of 260 characters, for every path function and
// the listing: absolute, relative to the current directory, and with '.' and '..' in them.
// The fixtures are made and checked through the OS directly (on Windows in the \\?\ form).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zoraku/filesystem.h>

#include "fs_test_support.h"
#include "support/scratch_dir.h"
#include "support/status.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace nZORAK100;
using ztest::text;
using ztest::wide;

namespace {

// ---- The OS directly, for any length ----------------------------------------------------

#if defined(_WIN32)
std::wstring osPath(const std::string& path) {
  std::wstring out = L"\\\\?\\";
  for (char c : path) out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
  return out;
}
bool osMakeDir(const std::string& path) {
  return CreateDirectoryW(osPath(path).c_str(), nullptr) != 0;
}
bool osMakeFile(const std::string& path) {
  // CREATE_NEW refuses an existing file, so true means that this call made it. The "wx" mode in
  // the POSIX version does the same.
  HANDLE h = CreateFileW(osPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}
// 0 missing, 1 file, 2 directory
int osKind(const std::string& path) {
  DWORD a = GetFileAttributesW(osPath(path).c_str());
  // A directory link carries the directory attribute too and so counts as 2 here, while the POSIX
  // version answers 1 for a link.
  return a == INVALID_FILE_ATTRIBUTES ? 0 : (a & FILE_ATTRIBUTE_DIRECTORY) ? 2 : 1;
}
void osRemoveTree(const std::string& path) {
  int kind = osKind(path);
  if (kind == 2) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((osPath(path) + L"\\*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
      // The contents go first, because RemoveDirectoryW refuses a directory that still holds
      // something. Names are narrowed unit by unit, which suits the ASCII names these tests
      // create.
      do {
        std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
          osRemoveTree(path + "/" + std::string(name.begin(), name.end()));
      } while (FindNextFileW(h, &data));
      // The search handle is closed before the directory is removed; while it is open it would
      // hold the directory.
      FindClose(h);
    }
    RemoveDirectoryW(osPath(path).c_str());
  } else if (kind == 1) {
    DeleteFileW(osPath(path).c_str());
  }
}
// Runs body with dir as the current directory and then goes back. A failed assertion in body
// returns from body alone, so the old directory is still restored. dir itself has to stay below
// the length limit; the long part belongs in the relative text.
template <class F>
void inDirectory(const std::string& dir, F body) {
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
  body();
  SetCurrentDirectoryW(saved);
}
#else
bool osMakeDir(const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }
bool osMakeFile(const std::string& path) {
  FILE* f = fopen(path.c_str(), "wx");
  if (f == nullptr) return false;
  fclose(f);
  return true;
}
// lstat does not follow links, so a link to a directory answers 1 and a dangling link still counts
// as present.
int osKind(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return 0;
  return S_ISDIR(st.st_mode) ? 2 : 1;
}
void osRemoveTree(const std::string& path) { ztest::removeTreeForTests(path); }
template <class F>
void inDirectory(const std::string& dir, F body) {
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  body();
  ASSERT_EQ(chdir(saved), 0);
}
#endif

// A chain of directories ("0ddd.../1ddd.../") and the length of a name that together are rest
// characters long.
size_t chainFor(size_t rest, std::string& chain) {
  chain.clear();
  // Each level takes 100 characters, a name of 99 and its slash, which stays within the usual
  // limit of 255 for one name. For rest = 250 two levels are made and 50 is returned. Stopping at
  // 108 leaves at least 9 characters for the last name whenever a level was made: 209 goes to 109
  // and then to 9.
  for (int level = 0; rest > 100 + 8; ++level) {
    std::string number = std::to_string(level);
    chain += number + std::string(99 - number.size(), 'd') + "/";
    rest -= 100;
  }
  return rest;
}

// Makes the directories of chain below base on the OS.
void makeChain(const std::string& base, const std::string& chain) {
  std::string made = base;
  // A directory is made for each slash found, parents first, so chain must end in a slash as
  // chainFor leaves it. An empty chain makes nothing.
  for (size_t from = 0, to; (to = chain.find('/', from)) != std::string::npos; from = to + 1) {
    made += "/" + chain.substr(from, to - from);
    ASSERT_TRUE(osMakeDir(made)) << made.size();
  }
}

// The same for a chain below base that leaves a name so that base + "/" + chain + name is
// exactly length characters long.
size_t makeChain(const std::string& base, size_t length, std::string& chain) {
  // The 1 stands for the slash after base, and length must be larger than both together. With a
  // base of 40 characters and length 260, 219 remain: two levels of 100 and a name of 19, and 40 +
  // 1 + 200 + 19 = 260.
  size_t nameLength = chainFor(length - base.size() - 1, chain);
  makeChain(base, chain);
  return nameLength;
}

// Empties the scratch directory through osRemoveTree, which works at any length, so a test that
// stops halfway leaves no long paths behind. TearDown runs while scratch still exists, since
// members are destroyed after it.
class LongPathTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& name : ztest::entriesOf(scratch.path())) osRemoveTree(scratch / name);
  }
  ztest::tScratchDir scratch;
};

// 259 characters and the closing null just fill a Windows buffer of 260; 260 and 261 are the first
// lengths past it, and 1000 lies far beyond. For making directories 259 is already too long,
// because the plain call keeps room for a short file name.
const size_t kLengths[] = {259, 260, 261, 1000};

TEST_F(LongPathTest, EveryPathFunctionTakesTheFullLength) {
  for (size_t length : kLengths) {
    SCOPED_TRACE("length " + std::to_string(length));
    std::string chain;
    size_t nameLength = makeChain(scratch.path(), length, chain);
    // The chain's closing slash is cut off, since more text is joined on below. An empty chain has
    // nothing to cut.
    const std::string parent = scratch / chain.substr(0, chain.size() - (chain.empty() ? 0 : 1));
    const std::string dir = scratch / chain + std::string(nameLength, 'x');
    const std::string file = scratch / chain + std::string(nameLength, 'y');
    ASSERT_EQ(dir.size(), length);
    ASSERT_EQ(file.size(), length);

    tStatus status = 0;
    EXPECT_EQ(pathExists(text(dir)), 0u);
    EXPECT_EQ(pathExists(wide(dir)), 0u);
    EXPECT_EQ(isDirectory(text(dir), status), 0u);
    EXPECT_STATUS(kStatusNotFound, status);
    status = 0;
    // Removing what is not there answers 0 and is no error, unlike isDirectory above, which
    // reports not found.
    EXPECT_EQ(removeFileOrDirectory(text(dir), status), 0u);
    EXPECT_EQ(removeDirectoryTree(text(dir), status), 0u);
    EXPECT_STATUS(0, status);

    EXPECT_EQ(createDirectory(text(dir), status), 1u);
    EXPECT_STATUS(0, status);
    EXPECT_EQ(osKind(dir), 2);
    EXPECT_EQ(createDirectory(text(dir), status), 0u);  // there already: no error
    EXPECT_STATUS(0, status);
    EXPECT_EQ(pathExists(text(dir)), 1u);
    EXPECT_EQ(pathExists(wide(dir)), 1u);
    EXPECT_EQ(isDirectory(text(dir), status), 1u);
    EXPECT_EQ(isSymlink(text(dir)), 0u);
    EXPECT_STATUS(0, status);

    // The listing of the long directory, in both forms and both reports.
    ASSERT_TRUE(osMakeFile(dir + "/f"));
    // The entry f lies two characters beyond dir, so in the round for 259 the path of the entry is
    // over the limit although the directory's path is not.
    tVector<tString> names;
    getFilenamesInDirectory(text(dir), text("*"), names, status, 1);
    EXPECT_EQ(ztest::sorted(ztest::strings(names)), (std::vector<std::string>{".", "..", "f"}));
    // The listing appends to what the list holds, so the names of the first report have to go
    // before the second is compared.
    names.clear();
    getFilenamesInDirectory(text(dir), text("f"), names, status, 0);
    EXPECT_EQ(ztest::strings(names), std::vector<std::string>{dir + "/f"});
    tVector<tWString> wideNames;
    getFilenamesInDirectory(wide(dir), wide("*"), wideNames, status, 1);
    EXPECT_EQ(wideNames.size(), 3u);
    EXPECT_STATUS(0, status);
    getFilenamesInDirectory(text(dir), text("nothing*"), names, status, 0);
    EXPECT_STATUS(0, status);  // nothing matches: no error
    getFilenamesInDirectory(text(dir + "/missing"), text("*"), names, status, 0);
    EXPECT_STATUS(kStatusNotFound, status);
    status = 0;

    // Not empty: refused; the tree removal takes it.
    EXPECT_EQ(removeFileOrDirectory(text(dir), status), 0u);
    EXPECT_STATUS(kStatusFileOperationFailed, status);
    EXPECT_EQ(osKind(dir + "/f"), 1);
    status = 0;
    EXPECT_EQ(removeDirectoryTree(text(dir), status), 1u);
    EXPECT_STATUS(0, status);
    EXPECT_EQ(osKind(dir), 0);
    // Made again so that the plain removal is also seen to work on a directory of this length once
    // it is empty.
    EXPECT_EQ(createDirectory(text(dir), status), 1u);
    EXPECT_EQ(removeFileOrDirectory(text(dir), status), 1u);
    EXPECT_EQ(osKind(dir), 0);

    // A file of the full length.
    for (int tree = 0; tree < 2; ++tree) {
      // The file is made twice because each round removes it: round 0 with removeFileOrDirectory,
      // round 1 with removeDirectoryTree, which must accept a plain file as well.
      ASSERT_TRUE(osMakeFile(file));
      EXPECT_EQ(pathExists(text(file)), 1u);
      EXPECT_EQ(pathExists(wide(file)), 1u);
      EXPECT_EQ(isDirectory(text(file), status), 0u);
      // A file in the way is an error, whereas a directory already there gave 0 with the status
      // untouched.
      EXPECT_EQ(createDirectory(text(file), status), 0u);
      EXPECT_STATUS(kStatusFileOperationFailed, status);
      status = 0;
      EXPECT_EQ(tree ? removeDirectoryTree(text(file), status)
                     : removeFileOrDirectory(text(file), status),
                1u);
      EXPECT_STATUS(0, status);
      EXPECT_EQ(osKind(file), 0);
    }

    // A missing parent.
    std::string orphan =
        parent + "/missing/" + std::string(nameLength > 8 ? nameLength - 8 : 1, 'z');
    // Where the chain is not empty, orphan has the tested length too: "/missing/" adds 8
    // characters beyond the slash it replaces, and the name is 8 shorter. The call must fail and
    // must not create the missing parent on the way, which the next check confirms.
    EXPECT_EQ(createDirectory(text(orphan), status), 0u);
    EXPECT_STATUS(kStatusFileOperationFailed, status);
    EXPECT_EQ(osKind(parent + "/missing"), 0);
    osRemoveTree(scratch / chain.substr(0, chain.find('/')));
  }
}

TEST_F(LongPathTest, ALinkAtTheFullLengthIsSeenAndRemovedAsTheLink) {
  scratch.makeDir("target");
  // This file tells whether a removal went through the link: it must still be there after the link
  // is gone.
  scratch.makeFile("target/kept");
  for (size_t length : kLengths) {
    SCOPED_TRACE("length " + std::to_string(length));
    std::string chain;
    size_t nameLength = makeChain(scratch.path(), length, chain);
    const std::string link = scratch / chain + std::string(nameLength, 'l');
    if (!ztest::makeDirectoryLink(scratch / "target", link))
      GTEST_SKIP() << "no directory links here";
    tStatus status = 0;
    EXPECT_EQ(isSymlink(text(link)), 1u);
    EXPECT_EQ(pathExists(text(link)), 1u);
    EXPECT_EQ(isDirectory(text(link), status), 1u);
    // The tree removal is the call most likely to walk into the target, so it is the one tried on
    // the link.
    u32 result = removeDirectoryTree(text(link), status);
    EXPECT_TRUE(scratch.exists("target/kept"));
    if (ztest::runningUnderWine()) {
      // As at any length: no Windows call under Wine removes a host link itself.
      EXPECT_EQ(result, 0u);
      EXPECT_STATUS(kStatusFileOperationFailed, status);
      ztest::removeLinkForTests(link);
    } else {
      EXPECT_EQ(result, 1u);
      EXPECT_STATUS(0, status);
    }
    // Holds on both branches: either the library removed the link, or removeLinkForTests did so
    // through the host and waited for it to vanish.
    EXPECT_EQ(osKind(link), 0);
    osRemoveTree(scratch / chain.substr(0, chain.find('/')));
  }
}

// '.' and '..' are resolved the way the system resolves them, and on Windows either separator
// works, beyond the limit as below it.
TEST_F(LongPathTest, DotComponentsAndSeparatorsAsTheSystemReadsThem) {
  std::string chain;
  size_t nameLength = makeChain(scratch.path(), 1000, chain);
  const std::string dir = scratch / chain + std::string(nameLength, 'x');
  ASSERT_TRUE(osMakeDir(dir));
  ASSERT_TRUE(osMakeFile(dir + "/f"));
  const std::string name(nameLength, 'x');
  // Read from the left, this stays in the chain, enters name, goes back up, passes a "." and a
  // doubled slash, and enters name again, which is dir. The name really exists, so systems that
  // look up each component and systems that work on the text agree.
  std::string dotted = scratch / chain + "./" + name + "/.././/" + name;
  tStatus status = 0;
  EXPECT_EQ(pathExists(text(dotted)), 1u);
  EXPECT_EQ(isDirectory(text(dotted), status), 1u);
  tVector<tString> names;
  getFilenamesInDirectory(text(dotted), text("f"), names, status, 1);
  EXPECT_EQ(ztest::strings(names), std::vector<std::string>{"f"});
  EXPECT_STATUS(0, status);
#if defined(_WIN32)
  // Windows resolves '..' by the text: the component before it need not exist.
  EXPECT_EQ(pathExists(text(scratch / chain + "gone/../" + name)), 1u);
  std::string backslashed = dir;
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  // Off Windows a backslash is an ordinary character in a name, which is why this part is for
  // Windows alone.
  EXPECT_EQ(pathExists(text(backslashed)), 1u);
  EXPECT_EQ(pathExists(wide(backslashed + "\\f")), 1u);
  // f has to go first: the plain removal of dotted in the next line needs an empty directory.
  EXPECT_EQ(removeFileOrDirectory(text(backslashed + "\\f"), status), 1u);
  EXPECT_EQ(removeFileOrDirectory(text(dotted), status), 1u);
  EXPECT_STATUS(0, status);
  EXPECT_EQ(osKind(dir), 0);
#endif
}

// A relative text of each length, taken from the current directory.
TEST_F(LongPathTest, RelativeLongPathsStartAtTheCurrentDirectory) {
  for (size_t length : kLengths) {
    SCOPED_TRACE("length " + std::to_string(length));
    std::string chain;
    // "./" takes two of the characters. The limit is thus tested on the text as given, while the
    // full path behind it is longer by the scratch directory.
    size_t nameLength = chainFor(length - 2, chain);
    makeChain(scratch.path(), chain);
    const std::string relative = "./" + chain + std::string(nameLength, 'x');
    ASSERT_EQ(relative.size(), length);
    inDirectory(scratch.path(), [&] {
      tStatus status = 0;
      EXPECT_EQ(pathExists(text(relative)), 0u);
      EXPECT_EQ(createDirectory(text(relative), status), 1u);
      EXPECT_EQ(pathExists(text(relative)), 1u);
      EXPECT_EQ(pathExists(wide(relative)), 1u);
      EXPECT_EQ(isDirectory(text(relative), status), 1u);
      EXPECT_STATUS(0, status);
      // Checked through the absolute path, to show that the relative text led below the scratch
      // directory and not somewhere else.
      EXPECT_EQ(osKind(scratch / chain + std::string(nameLength, 'x')), 2);
      // The listing's first-character rule holds at every length: '.' is no letter.
      tVector<tString> names;
      getFilenamesInDirectory(text(relative), text("*"), names, status, 1);
      EXPECT_STATUS(kStatusInvalidPath, status);
      EXPECT_TRUE(names.empty());
      // The refused listing left an error in status, which has to be cleared before the removal is
      // judged.
      status = 0;
      EXPECT_EQ(removeFileOrDirectory(text(relative), status), 1u);
      EXPECT_STATUS(0, status);
      EXPECT_EQ(pathExists(text(relative)), 0u);
    });
    osRemoveTree(scratch / chain.substr(0, chain.find('/')));
  }
}

TEST_F(LongPathTest, TheListingStillRefusesTextsThatBeginWithNoLetter) {
  std::string tail(300, 'a');
  for (const std::string& start : {std::string("\\\\?\\C:\\"), std::string("//server/share/"),
                                   std::string("1"), std::string("\\")}) {
    tVector<tString> names;
    tStatus status = 0;
    getFilenamesInDirectory(text(start + tail), text("*"), names, status, 0);
    EXPECT_STATUS(kStatusInvalidPath, status) << start;
    // The wide form must refuse the same texts, and gets a fresh status so that the error from the
    // narrow call cannot stand in for its own.
    tVector<tWString> wideNames;
    status = 0;
    getFilenamesInDirectory(wide(start + tail), wide("*"), wideNames, status, 0);
    EXPECT_STATUS(kStatusInvalidPath, status) << start;
  }
}

}  // namespace
