// Names that are not well-formed text, on their way between the file system and the library's
// texts: POSIX names are bytes and cross to UTF-16 with every byte that is not UTF-8 escaped;
// Windows names are UTF-16 and the tree removal reports them in UTF-8 with lone surrogates kept
// in their three-byte form.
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

namespace {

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
tWString wideOf(const std::u16string& s) {
  tWString out;
  for (char16_t c : s) out.push_back(static_cast<tWChar>(c));
  return out;
}
std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST(NameText, PosixNamesCrossToUtf16WithEachByteThatIsNotUtf8Escaped) {
  struct tCase {
    std::string bytes;      // the name on the file system
    std::u16string asked;   // a wide name that reaches it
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
    getFilenamesInDirectory(wideOf(u16(scratch / "d")), wideOf(c.listed.substr(0, 1) + u"*"), names,
                            status, 1);
    EXPECT_STATUS(0, status);
    ASSERT_EQ(1u, names.size()) << c.bytes;
    EXPECT_EQ(c.listed, std::u16string(names[0].c_str(), names[0].c_str() + names[0].size()))
        << c.bytes;
  }
  // The tree removal reports POSIX names as the bytes they are.
  EXPECT_EQ(ztest::sorted(onDisk), reportedNames(scratch / "d"));
}
#else
// Wine keeps host names in UTF-8, where a lone surrogate has no place, so the walk is handed
// such names through the seam: each file it reads comes back under one of them.
const std::u16string* gNames = nullptr;
size_t gNameCount = 0;
size_t gNextName = 0;
wchar_t gName[16];
u32 (*gRealWalkRead)(nOs::tWalkDir*, nOs::tWalkEntry&) = nullptr;

u32 renamingWalkRead(nOs::tWalkDir* dir, nOs::tWalkEntry& entry) {
  u32 error = gRealWalkRead(dir, entry);
  if (error == nOs::kFsErrorNone && entry.kind == nOs::kWalkFile && gNextName < gNameCount) {
    const std::u16string& name = gNames[gNextName++];
    for (size_t i = 0; i < name.size(); ++i) gName[i] = static_cast<wchar_t>(name[i]);
    entry.name = gName;
    entry.length = name.size();
  }
  return error;
}
u32 acceptingWalkCheckRemovable(nOs::tWalkDir*, const nOs::tWalkEntry&) {
  return nOs::kFsErrorNone;
}

TEST(NameText, WindowsNamesAreReportedInUtf8WithLoneSurrogatesKept) {
  const std::u16string names[] = {
      u"e\u00E9",
      u"f\U0001F600",
      std::u16string(u"h") + char16_t(0xD800),
      std::u16string(u"l") + char16_t(0xDCFF),
      std::u16string(u"r") + char16_t(0xDE00) + char16_t(0xD83D),
  };
  const std::vector<std::string> reported = {"e\xC3\xA9", "f\xF0\x9F\x98\x80", "h\xED\xA0\x80",
                                             "l\xED\xB3\xBF", "r\xED\xB8\x80\xED\xA0\xBD"};
  ztest::tScratchDir scratch;
  scratch.makeDir("d");
  for (size_t i = 0; i < 5; ++i) scratch.makeFile("d/n" + std::to_string(i));
  nOs::tOsOverride<nOs::tFsCalls> guard(nOs::fsCalls());
  gNames = names;
  gNameCount = 5;
  gNextName = 0;
  gRealWalkRead = guard.original().walkRead;
  nOs::fsCalls().walkRead = renamingWalkRead;
  nOs::fsCalls().walkCheckRemovable = acceptingWalkCheckRemovable;
  EXPECT_EQ(reported, reportedNames(scratch / "d"));
  EXPECT_EQ(5u, gNextName);
}
#endif

}  // namespace
