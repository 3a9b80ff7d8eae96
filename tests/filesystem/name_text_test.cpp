// Names that are not well-formed text, on their way between the file system and the library's
// texts: POSIX names are bytes and cross to UTF-16 with every byte that is not UTF-8 escaped;
// Windows names are UTF-16 and the tree removal reports them in UTF-8 with lone surrogates kept
// in their three-byte form.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <zoraku/filesystem.h>

#include "fs_test_support.h"
#include "support/scratch_dir.h"
#include "support/status.h"

#if defined(_WIN32)
#include <windows.h>
#endif

using namespace nZORAK100;

namespace {

tWString wideOf(const std::u16string& s) {
  tWString out;
  for (char16_t c : s) out.push_back(static_cast<tWChar>(c));
  return out;
}
std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

void onEntry(void* context, const char* path, size_t length, tTreeEntryKind) {
  static_cast<std::vector<std::string>*>(context)->push_back(std::string(path, length));
}
void onFailure(void*, const char*, size_t, tStatus, u32) {}

// What the dry run of the tree removal reports under top, the top's own path cut off.
std::vector<std::string> reportedNames(const std::string& top) {
  std::vector<std::string> paths;
  tStatus status = 0;
  removeDirectoryTreeReported(ztest::text(top), true, tTreeReport{&paths, onEntry, onFailure},
                              status);
  EXPECT_STATUS(0, status);
  std::vector<std::string> names;
  for (const std::string& path : paths) {
    if (path.size() > top.size() + 1) names.push_back(path.substr(top.size() + 1));
  }
  return ztest::sorted(names);
}

#if !defined(_WIN32)
TEST(NameText, PosixNamesCrossToUtf16WithEachByteThatIsNotUtf8Escaped) {
  struct tCase {
    std::string bytes;     // the name on the file system
    std::u16string asked;  // a wide name that reaches it
    std::u16string listed;  // the wide name the listing gives
  };
  const tCase cases[] = {
      {"b\xFF", u"b\xDCFF", u"b\xDCFF"},
      {"c\x80\xC3", u"c\xDC80\xDCC3", u"c\xDC80\xDCC3"},
      {"e\xC3\xA9", u"e\u00E9", u"e\u00E9"},
      {"f\xF0\x9F\x98\x80", u"f\U0001F600", u"f\U0001F600"},
      // A lone surrogate that stands for no byte reaches the name of its three-byte form,
      // which is not UTF-8: the listing escapes each of its bytes.
      {"h\xED\xA0\x80", std::u16string(u"h") + char16_t(0xD800), u"h\xDCED\xDCA0\xDC80"},
      {"l\xED\xB1\xBF", std::u16string(u"l") + char16_t(0xDC7F), u"l\xDCED\xDCB1\xDCBF"},
  };
  ztest::tScratchDir scratch;
  scratch.makeDir("d");
  std::vector<std::string> onDisk;
  for (const tCase& c : cases) {
    scratch.makeFile("d/" + c.bytes);
    onDisk.push_back(c.bytes);
    EXPECT_EQ(1u, pathExists(wideOf(u16(scratch / "d/") + c.asked))) << c.bytes;
    tVector<tWString> names;
    tStatus status = 0;
    getFilenamesInDirectory(wideOf(u16(scratch / "d")), wideOf(c.listed.substr(0, 1) + u"*"),
                            names, status, 1);
    EXPECT_STATUS(0, status);
    ASSERT_EQ(1u, names.size()) << c.bytes;
    EXPECT_EQ(c.listed, std::u16string(names[0].c_str(), names[0].c_str() + names[0].size()))
        << c.bytes;
  }
  // The tree removal reports POSIX names as the bytes they are.
  EXPECT_EQ(ztest::sorted(onDisk), reportedNames(scratch / "d"));
}
#else
TEST(NameText, WindowsNamesAreReportedInUtf8WithLoneSurrogatesKept) {
  struct tCase {
    std::u16string name;
    std::string reported;
  };
  const tCase cases[] = {
      {u"e\u00E9", "e\xC3\xA9"},
      {u"f\U0001F600", "f\xF0\x9F\x98\x80"},
      {std::u16string(u"h") + char16_t(0xD800), "h\xED\xA0\x80"},
      {std::u16string(u"l") + char16_t(0xDCFF), "l\xED\xB3\xBF"},
      {std::u16string(u"r") + char16_t(0xDE00) + char16_t(0xD83D), "r\xED\xB8\x80\xED\xA0\xBD"},
  };
  ztest::tScratchDir scratch;
  scratch.makeDir("d");
  std::u16string directory = u16(scratch / "d") + u"\\";
  std::vector<std::string> expected;
  for (const tCase& c : cases) {
    std::u16string path = directory + c.name;
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_WRITE, 0,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    WIN32_FIND_DATAW found;
    HANDLE search = file == INVALID_HANDLE_VALUE
                        ? INVALID_HANDLE_VALUE
                        : FindFirstFileW(reinterpret_cast<const wchar_t*>(path.c_str()), &found);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    bool kept = search != INVALID_HANDLE_VALUE &&
                std::u16string(reinterpret_cast<const char16_t*>(found.cFileName)) == c.name;
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    if (!kept) {
      // Wine keeps host names in UTF-8, where a lone surrogate has no place.
      if (file != INVALID_HANDLE_VALUE) DeleteFileW(reinterpret_cast<const wchar_t*>(path.c_str()));
      std::printf("the system here cannot keep the name of '%s' as it is; not checked\n",
                  c.reported.c_str());
      continue;
    }
    expected.push_back(c.reported);
  }
  EXPECT_EQ(ztest::sorted(expected), reportedNames(scratch / "d"));
}
#endif

}  // namespace
