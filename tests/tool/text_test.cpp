// The tool's text rules: names quoted as ls quotes them, JSON that keeps every byte, the
// UTF-16 round trip of Windows arguments, and the removal tops refused by their text.
#include "text.h"
#include "path_guard.h"

#include <gtest/gtest.h>

namespace nZorakuTool {
namespace {

TEST(DisplayText, QuotesControlCharactersBadBytesAndQuotesAsLsDoes) {
  struct tCase {
    std::string text;
    std::string shown;
  };
  const tCase cases[] = {
      {"", ""},
      {"plain name/with spaces", "plain name/with spaces"},
      {"C:\\dir\\caf\xc3\xa9", "C:\\dir\\caf\xc3\xa9"},
      {"a\nb", "'a'$'\\n''b'"},
      {"\n", "$'\\n'"},
      {"tab\there", "'tab'$'\\t''here'"},
      {"esc\x1b[31m", "'esc'$'\\033''[31m'"},
      {"bad\xff", "'bad'$'\\377'"},
      {"\xc3", "$'\\303'"},                    // a truncated sequence
      {"\xc0\xaf", "$'\\300\\257'"},           // an overlong '/'
      {"\xed\xa0\x80", "$'\\355\\240\\200'"},  // an encoded surrogate
      {"c1\xc2\x9b", "'c1'$'\\302\\233'"},     // U+009B, a terminal's CSI
      {"del\x7f", "'del'$'\\177'"},
      {"it's", "'it'\\''s'"},
      {"x\r\n", "'x'$'\\r\\n'"},
  };
  for (const tCase& c : cases) EXPECT_EQ(c.shown, displayText(c.text)) << c.shown;
}

TEST(JsonQuote, WritesEachBadByteAsItsSurrogateEscape) {
  struct tCase {
    std::string text;
    std::string quoted;
  };
  const tCase cases[] = {
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"bad\xff", "\"bad\\udcff\""},
      {"\x80", "\"\\udc80\""},
      {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},
      {"\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},  // beyond U+10FFFF
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},              // U+1F600 as it is
      {"\xc3\x28", "\"\\udcc3(\""},
  };
  for (const tCase& c : cases) EXPECT_EQ(c.quoted, jsonQuote(c.text)) << c.quoted;
}

TEST(Utf16, EveryTextSurvivesTheRoundTripLoneSurrogatesIncluded) {
  const std::u16string texts[] = {
      u"",
      u"plain",
      u"\u65e5\u672c",
      u"\uff3c\uff0e\uff0e",
      u"\U0001F600",
      std::u16string(1, char16_t(0xD800)),
      std::u16string(1, char16_t(0xDFFF)),
      std::u16string{u'a', char16_t(0xDC00), char16_t(0xD800), u'b'},
  };
  for (const std::u16string& text : texts) {
    EXPECT_EQ(text, utf16FromUtf8(utf8FromUtf16(text)));
  }
  EXPECT_EQ("\xe6\x97\xa5", utf8FromUtf16(u"\u65e5"));
  EXPECT_EQ("\xed\xa0\x80", utf8FromUtf16(std::u16string(1, char16_t(0xD800))));
}

TEST(RemovalTop, RefusesDotsAndRootsByTheirText) {
  struct tCase {
    const char* path;
    tRefusal posix;
    tRefusal windows;
  };
  const tCase cases[] = {
      {".", kRefusalDot, kRefusalDot},
      {"..", kRefusalDot, kRefusalDot},
      {"./", kRefusalDot, kRefusalDot},
      {"T/sub/..", kRefusalDot, kRefusalDot},
      {"T/sub/../", kRefusalDot, kRefusalDot},
      {"T/.//", kRefusalDot, kRefusalDot},
      {"/.", kRefusalDot, kRefusalDot},
      {"/bin/..", kRefusalDot, kRefusalDot},
      {"/", kRefusalRoot, kRefusalRoot},
      {"//", kRefusalRoot, kRefusalRoot},
      {"///", kRefusalRoot, kRefusalRoot},
      {"T\\..", kRefusalNone, kRefusalDot},  // a name with a backslash off Windows
      {"T\\sub\\...", kRefusalNone, kRefusalDot},
      {"T\\. .", kRefusalNone, kRefusalDot},
      {"C:\\", kRefusalNone, kRefusalRoot},
      {"C:/", kRefusalNone, kRefusalRoot},
      {"c:\\\\", kRefusalNone, kRefusalRoot},
      {"C:", kRefusalNone, kRefusalDot},
      {"C:..", kRefusalNone, kRefusalDot},
      {"\\", kRefusalNone, kRefusalRoot},
      {"\\\\server\\share", kRefusalNone, kRefusalRoot},
      {"\\\\server\\share\\", kRefusalNone, kRefusalRoot},
      {"//server/share/", kRefusalNone, kRefusalRoot},
      {"\\\\?\\C:\\", kRefusalNone, kRefusalRoot},
      {"//?/C:/", kRefusalNone, kRefusalRoot},
      {"\\\\?\\UNC\\server\\share", kRefusalNone, kRefusalRoot},
      {"\\\\?\\Unc\\server\\share\\", kRefusalNone, kRefusalRoot},
      {"\\\\.\\uNC\\server\\share", kRefusalNone, kRefusalRoot},
      {"\\\\.\\C:\\", kRefusalNone, kRefusalRoot},
      {"\\\\?\\Volume{0b1c2d3e-0000-0000-0000-100000000000}\\", kRefusalNone, kRefusalRoot},
      {"\\\\?\\GLOBALROOT\\??\\C:\\", kRefusalNone, kRefusalRoot},
      {"//?/globalroot/Device/HarddiskVolume1/", kRefusalNone, kRefusalRoot},
      // The NT form, which the system passes on as it stands, like \\?\.
      {"\\??\\C:\\", kRefusalNone, kRefusalRoot},
      {"\\??\\C:", kRefusalNone, kRefusalRoot},
      {"\\\\?\\C:", kRefusalNone, kRefusalRoot},
      {"\\??\\C:/", kRefusalNone, kRefusalRoot},
      {"\\??\\UNC\\server\\share", kRefusalNone, kRefusalRoot},
      {"\\??\\unc\\server\\share\\", kRefusalNone, kRefusalRoot},
      {"\\??\\Volume{0b1c2d3e-0000-0000-0000-100000000000}", kRefusalNone, kRefusalRoot},
      {"\\??\\GLOBALROOT\\Device\\HarddiskVolume1\\", kRefusalNone, kRefusalRoot},
      {"\\??\\C:\\data\\..", kRefusalNone, kRefusalDot},
      {"\\??\\C:\\data", kRefusalNone, kRefusalNone},
      {"\\??\\UNC\\server\\share\\dir", kRefusalNone, kRefusalNone},
      {"/?"
       "?/C:/data",
       kRefusalNone, kRefusalNone},          // an ordinary path to the system
      {"C:\\ ", kRefusalNone, kRefusalDot},  // the system drops the space: C:\ itself
      {"T\\sub\\ ", kRefusalNone, kRefusalDot},
      {"T/sub/  /", kRefusalNone, kRefusalDot},
      // Removable: names that only look like dots, and real subdirectories.
      {"T/sub", kRefusalNone, kRefusalNone},
      {"T/.hidden", kRefusalNone, kRefusalNone},
      {"T/...", kRefusalNone, kRefusalDot},
      {"T/..a", kRefusalNone, kRefusalNone},
      {"T/\xef\xbc\x8e\xef\xbc\x8e", kRefusalNone, kRefusalNone},  // U+FF0E U+FF0E
      {"C:\\data", kRefusalNone, kRefusalNone},
      {"\\\\server\\share\\dir", kRefusalNone, kRefusalNone},
      {"\\\\?\\Volume{0b1c2d3e-0000-0000-0000-100000000000}\\dir", kRefusalNone, kRefusalNone},
      {"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\dir", kRefusalNone, kRefusalNone},
      {"T/sub /", kRefusalNone, kRefusalNone},  // a name with a trailing space
      {"/tmp/x", kRefusalNone, kRefusalNone},
      {"", kRefusalNone, kRefusalNone},
  };
  for (const tCase& c : cases) {
    EXPECT_EQ(c.posix, judgeRemovalTop(c.path, false)) << "POSIX " << c.path;
    EXPECT_EQ(c.windows, judgeRemovalTop(c.path, true)) << "Windows " << c.path;
  }
}

TEST(AnchoredPath, JoinsOnlyRelativePathsTheLibraryWouldRefuse) {
  struct {
    const char* path;
    const char* posix;    // with the current directory /w
    const char* windows;  // with the current directory C:\w
  } cases[] = {
      {".", "/w/.", "C:\\w\\."},
      {"./x", "/w/./x", "C:\\w\\./x"},
      {"../x", "/w/../x", "C:\\w\\../x"},
      {"_x", "/w/_x", "C:\\w\\_x"},
      {"x", "x", "x"},  // a letter: the library takes it as it is
      {"C:x", "C:x", "C:x"},
      {"/x", "/x", "/x"},  // anchored already (on Windows: the drive's root)
      {"//server/share", "//server/share", "//server/share"},
      {"\\x", "\\x", "\\x"},  // POSIX: a name of the current directory, left
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.posix, anchoredPath(c.path, "/w", false)) << "POSIX " << c.path;
    EXPECT_EQ(c.windows, anchoredPath(c.path, "C:\\w", true)) << "Windows " << c.path;
  }
  // A current directory that ends in a separator (the root) gets none added.
  EXPECT_EQ("/./x", anchoredPath("./x", "/", false));
  EXPECT_EQ("C:\\./x", anchoredPath("./x", "C:\\", true));
}

}  // namespace
}  // namespace nZorakuTool
