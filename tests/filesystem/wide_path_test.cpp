// The wide forms of the path functions: names of any script reach the system as they are (on
// Windows through the wide calls alone, never a code page), the wide forms use the seam's wide
// entries only and the narrow forms its narrow ones, and off Windows the wide text becomes the
// UTF-8 path it stands for.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <zoraku/filesystem.h>

#include "fs_test_support.h"
#include "os/fs.h"
#include "os/seam.h"
#include "support/scratch_dir.h"
#include "support/status.h"
#include "support/utf.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <limits.h>
#include <sys/stat.h>
#endif

using namespace nZORAK100;

namespace {

tWString wideOfUtf8(const std::string& utf8) {
  std::vector<tWChar> units(utf8.size() + 1);
  const nUtf::tConverted converted =
      nUtf::utf16FromUtf8(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), units.data(),
                          units.size(), nUtf::kStopAtBroken);
  EXPECT_EQ(utf8.size(), converted.read) << "not UTF-8: " << utf8;
  return tWString(units.data(), converted.written);
}

tWString wideOfUnits(const std::u16string& units) {
  tWString out;
  for (char16_t unit : units) out.push_back(static_cast<tWChar>(unit));
  return out;
}

// Creates a file by its UTF-8 name with the system's own call (the wide one on Windows).
bool makeFileNamed(const std::string& utf8) {
#if defined(_WIN32)
  const tWString name = wideOfUtf8(utf8);
  HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(name.c_str()), GENERIC_WRITE, 0,
                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
#else
  FILE* file = std::fopen(utf8.c_str(), "wx");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
#endif
}

// The names of a directory as the system lists them, in UTF-8, "." and ".." left out.
std::vector<std::string> listedNames(const std::string& directory) {
  tVector<tWString> names;
  tStatus status = 0;
  getFilenamesInDirectory(wideOfUtf8(directory), ztest::wide("*"), names, status, 1);
  EXPECT_STATUS(0, status);
  std::vector<std::string> out;
  for (const tWString& name : names) {
    std::string utf8(name.size() * 3, '\0');
    const nUtf::tConverted converted =
        nUtf::utf8FromUtf16(name.c_str(), name.size(), reinterpret_cast<uint8_t*>(&utf8[0]),
                            utf8.size(), nUtf::kKeepSurrogates);
    utf8.resize(converted.written);
    if (utf8 != "." && utf8 != "..") out.push_back(utf8);
  }
  return ztest::sorted(out);
}

struct tReported {
  std::vector<std::string> entries;
  std::vector<std::string> failures;
};
void onEntry(void* context, const char* path, size_t length, tTreeEntryKind) {
  static_cast<tReported*>(context)->entries.push_back(std::string(path, length));
}
void onFailure(void* context, const char* path, size_t length, tStatus, u32) {
  static_cast<tReported*>(context)->failures.push_back(std::string(path, length));
}

#if defined(_WIN32)
const char kJoin = '\\';
#else
const char kJoin = '/';
#endif

// Names outside code page 1252 (none of them has a form there; the code page would turn some
// into look-alikes), each in turn a directory holding one file, then a file of its own.
TEST(WidePaths, EveryFunctionReachesNamesOfAnyScript) {
  const std::string names[] = {"\xE6\x97\xA5\xE6\x9C\xAC",  // 日本
                               "\xCE\xA9",                  // Ω
                               "\xF0\x9F\x98\x80",          // an emoji, a surrogate pair
                               "a\xCE\xA9 \xE6\x97\xA5.\xF0\x9F\x98\x80"};
  const std::string inner = "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt";  // ファイル
  ztest::tScratchDir scratch;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string top = scratch / name;
    const tWString path = wideOfUtf8(top);
    tStatus status = 0;
    EXPECT_EQ(0u, pathExists(path));
    EXPECT_EQ(1u, createDirectory(path, status));
    EXPECT_STATUS(0, status);
    // Created under exactly that name: no code page, no look-alike on the way.
    EXPECT_EQ(std::vector<std::string>{name}, listedNames(scratch.path()));
    EXPECT_EQ(0u, createDirectory(path, status));  // there already: no error
    EXPECT_STATUS(0, status);
    EXPECT_EQ(1u, pathExists(path));
    EXPECT_EQ(1u, isDirectory(path, status));
    EXPECT_EQ(0u, isSymlink(path));
    EXPECT_STATUS(0, status);

    ASSERT_TRUE(makeFileNamed(top + "/" + inner));
    const tWString file = wideOfUtf8(top + "/" + inner);
    EXPECT_EQ(0u, isDirectory(file, status));
    EXPECT_STATUS(0, status);
    EXPECT_EQ(0u, removeFileOrDirectory(path, status));  // not empty
    EXPECT_STATUS(kStatusFileOperationFailed, status);
    status = 0;

    // The report speaks UTF-8, the top included.
    tReported reported;
    EXPECT_EQ(2u, removeDirectoryTreeReported(path, true,
                                              tTreeReport{&reported, onEntry, onFailure}, status));
    EXPECT_STATUS(0, status);
    EXPECT_EQ((std::vector<std::string>{top + kJoin + inner, top}), reported.entries);
    EXPECT_TRUE(reported.failures.empty());
    EXPECT_EQ(1u, pathExists(file));  // the dry run removed nothing

    reported = tReported();
    EXPECT_EQ(1u, removeDirectoryTreeReported(path, false,
                                              tTreeReport{&reported, onEntry, onFailure}, status));
    EXPECT_STATUS(0, status);
    EXPECT_EQ((std::vector<std::string>{top + kJoin + inner, top}), reported.entries);
    EXPECT_EQ(0u, pathExists(path));
    EXPECT_EQ(0u, isDirectory(path, status));
    EXPECT_STATUS(kStatusNotFound, status);
    status = 0;

    // A file of that name, by the single removal and by the tree removal.
    ASSERT_TRUE(makeFileNamed(top));
    EXPECT_EQ(1u, removeFileOrDirectory(path, status));
    EXPECT_EQ(0u, removeFileOrDirectory(path, status));  // gone: nothing to remove
    ASSERT_TRUE(makeFileNamed(top));
    EXPECT_EQ(1u, removeDirectoryTree(path, status));
    EXPECT_STATUS(0, status);
    EXPECT_TRUE(listedNames(scratch.path()).empty());
  }
}

// ---- Which seam entries each width reaches ----------------------------------------------

std::set<std::string> gReached;
nOs::tFsCalls gReal;

u32 narrowGetAttributes(const char* p) {
  gReached.insert("narrow");
  return gReal.getAttributesA(p);
}
u32 narrowQuery(const char* p, u32& a) {
  gReached.insert("narrow");
  return gReal.queryAttributes(p, a);
}
bool narrowIsLink(const char* p) {
  gReached.insert("narrow");
  return gReal.isLink(p);
}
u32 narrowCreate(const char* p) {
  gReached.insert("narrow");
  return gReal.createDirectory(p);
}
u32 narrowRemoveDirectory(const char* p) {
  gReached.insert("narrow");
  return gReal.removeDirectory(p);
}
u32 narrowDelete(const char* p) {
  gReached.insert("narrow");
  return gReal.deleteFile(p);
}
u32 narrowRemoveLink(const char* p) {
  gReached.insert("narrow");
  return gReal.removeLink(p);
}
u32 narrowOpenTop(const char* p, nOs::tWalkDir** d) {
  gReached.insert("narrow");
  return gReal.walkOpenTop(p, d);
}
bool narrowIsRoot(const char* p) {
  gReached.insert("narrow");
  return gReal.isRootDirectory(p);
}
u32 narrowCheck(const char* p) {
  gReached.insert("narrow");
  return gReal.checkRemovable(p);
}
u32 wideGetAttributes(const tWChar* p) {
  gReached.insert("wide");
  return gReal.getAttributesW(p);
}
u32 wideQuery(const tWChar* p, u32& a) {
  gReached.insert("wide");
  return gReal.queryAttributesW(p, a);
}
bool wideIsLink(const tWChar* p) {
  gReached.insert("wide");
  return gReal.isLinkW(p);
}
u32 wideCreate(const tWChar* p) {
  gReached.insert("wide");
  return gReal.createDirectoryW(p);
}
u32 wideRemoveDirectory(const tWChar* p) {
  gReached.insert("wide");
  return gReal.removeDirectoryW(p);
}
u32 wideDelete(const tWChar* p) {
  gReached.insert("wide");
  return gReal.deleteFileW(p);
}
u32 wideRemoveLink(const tWChar* p) {
  gReached.insert("wide");
  return gReal.removeLinkW(p);
}
u32 wideOpenTop(const tWChar* p, nOs::tWalkDir** d) {
  gReached.insert("wide");
  return gReal.walkOpenTopW(p, d);
}
bool wideIsRoot(const tWChar* p) {
  gReached.insert("wide");
  return gReal.isRootDirectoryW(p);
}
u32 wideCheck(const tWChar* p) {
  gReached.insert("wide");
  return gReal.checkRemovableW(p);
}

// Runs every path function of one width on a fresh directory holding a file; answers the
// widths of the path entries reached.
template <class tText, class tMake>
std::set<std::string> widthsReached(const ztest::tScratchDir& scratch, tMake make) {
  nOs::tOsOverride<nOs::tFsCalls> guard(nOs::fsCalls());
  gReal = guard.original();
  nOs::tFsCalls& c = nOs::fsCalls();
  c.getAttributesA = narrowGetAttributes;
  c.queryAttributes = narrowQuery;
  c.isLink = narrowIsLink;
  c.createDirectory = narrowCreate;
  c.removeDirectory = narrowRemoveDirectory;
  c.deleteFile = narrowDelete;
  c.removeLink = narrowRemoveLink;
  c.walkOpenTop = narrowOpenTop;
  c.isRootDirectory = narrowIsRoot;
  c.checkRemovable = narrowCheck;
  c.getAttributesW = wideGetAttributes;
  c.queryAttributesW = wideQuery;
  c.isLinkW = wideIsLink;
  c.createDirectoryW = wideCreate;
  c.removeDirectoryW = wideRemoveDirectory;
  c.deleteFileW = wideDelete;
  c.removeLinkW = wideRemoveLink;
  c.walkOpenTopW = wideOpenTop;
  c.isRootDirectoryW = wideIsRoot;
  c.checkRemovableW = wideCheck;
  gReached.clear();
  const tText top = make(scratch / "top");
  const tText file = make(scratch / "top/file");
  tStatus status = 0;
  EXPECT_EQ(1u, createDirectory(top, status));
  scratch.makeFile("top/file");
  EXPECT_EQ(1u, pathExists(file));
  EXPECT_EQ(1u, isDirectory(top, status));
  EXPECT_EQ(0u, isSymlink(top));
  EXPECT_EQ(1u, removeFileOrDirectory(file, status));
  scratch.makeFile("top/file");
  tTreeReport report = {nullptr, nullptr, nullptr};
  EXPECT_EQ(2u, removeDirectoryTreeReported(top, true, report, status));
  EXPECT_EQ(1u, removeDirectoryTree(top, status));
  EXPECT_EQ(1u, createDirectory(top, status));
  EXPECT_EQ(1u, removeFileOrDirectory(top, status));
  EXPECT_STATUS(0, status);
  return gReached;
}

TEST(WidePaths, EachWidthReachesOnlyItsOwnEntries) {
  ztest::tScratchDir scratch;
  EXPECT_EQ(std::set<std::string>{"wide"},
            widthsReached<tWString>(scratch, [](const std::string& p) { return ztest::wide(p); }));
  EXPECT_EQ(std::set<std::string>{"narrow"},
            widthsReached<tString>(scratch, [](const std::string& p) { return ztest::text(p); }));
}

#if !defined(_WIN32)
// Off Windows the wide text is the UTF-8 path it stands for: a pair is one code point, an
// escaped byte (U+DC80..U+DCFF, as the wide listing gives a byte that is no UTF-8) its byte,
// another lone surrogate its three-byte form.
TEST(WidePaths, PosixWideTextBecomesTheUtf8PathItStandsFor) {
  struct tCase {
    std::u16string wide;
    std::string bytes;
  } cases[] = {
      {u"e\u00E9", "e\xC3\xA9"},
      {u"f\U0001F600", "f\xF0\x9F\x98\x80"},
      {u"b\xDCFF", "b\xFF"},
      {std::u16string(u"h") + char16_t(0xD800), "h\xED\xA0\x80"},
      {std::u16string(u"l") + char16_t(0xDC7F), "l\xED\xB1\xBF"},
  };
  ztest::tScratchDir scratch;
  const std::u16string base(scratch.path().begin(), scratch.path().end());
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    const tWString path = wideOfUnits(base + u"/" + c.wide);
    tStatus status = 0;
    EXPECT_EQ(1u, createDirectory(path, status));
    struct stat st;
    ASSERT_EQ(0, lstat((scratch / c.bytes).c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(1u, isDirectory(path, status));
    scratch.makeFile(c.bytes + "/x");
    // The report gives the bytes the walk opened, the top's as well.
    tReported reported;
    EXPECT_EQ(1u, removeDirectoryTreeReported(path, false,
                                              tTreeReport{&reported, onEntry, onFailure}, status));
    EXPECT_STATUS(0, status);
    EXPECT_EQ((std::vector<std::string>{scratch / c.bytes + "/x", scratch / c.bytes}),
              reported.entries);
    EXPECT_NE(0, lstat((scratch / c.bytes).c_str(), &st));
  }
}

// A wide path whose UTF-8 is too long for the system answers as the narrow path does.
TEST(WidePaths, PosixTooLongAWidePathAnswersAsTheNarrowOne) {
  const std::string tooLong = "/" + std::string(PATH_MAX, 'a');
  const tString narrow = ztest::text(tooLong);
  const tWString wide = ztest::wide(tooLong);
  struct tOutcome {
    u32 result;
    tStatus status;
    bool operator==(const tOutcome& o) const { return result == o.result && status == o.status; }
  };
  auto run = [](auto call) {
    tStatus status = 0;
    u32 result = call(status);
    return tOutcome{result, status};
  };
  const tOutcome narrowAnswers[] = {
      run([&](tStatus& s) { return isDirectory(narrow, s); }),
      run([&](tStatus& s) { return createDirectory(narrow, s); }),
      run([&](tStatus& s) { return removeFileOrDirectory(narrow, s); }),
      run([&](tStatus& s) { return removeDirectoryTree(narrow, s); }),
  };
  const tOutcome wideAnswers[] = {
      run([&](tStatus& s) { return isDirectory(wide, s); }),
      run([&](tStatus& s) { return createDirectory(wide, s); }),
      run([&](tStatus& s) { return removeFileOrDirectory(wide, s); }),
      run([&](tStatus& s) { return removeDirectoryTree(wide, s); }),
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(narrowAnswers[i].status, 0);
    EXPECT_EQ(narrowAnswers[i].result, wideAnswers[i].result);
    EXPECT_STATUS(narrowAnswers[i].status, wideAnswers[i].status);
  }
  EXPECT_EQ(0u, isSymlink(wide));
}
#endif

}  // namespace
