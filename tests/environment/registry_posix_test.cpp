// The configuration store file behind the registry calls off Windows: the public functions
// read a .reg file named by ZORAKU_REGISTRY, afresh on each call, in the right view.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <zoraku/environment.h>
#include <zoraku/status.h>

#include "environment/fake_registry.h"
#include "os/registry.h"
#include "support/env.h"
#include "support/scratch_dir.h"
#include "support/status.h"

namespace {

using namespace nZORAK100;

// The tests expect a process to see the view of its own pointer width: a 32-bit build reads the
// keys under WOW6432Node, a 64-bit build the native ones. The expectations below branch on this
// constant.
const bool k32BitBuild = sizeof(void*) == 4;

// The library overloads each directory function for narrow and wide strings, and the pointer type
// of form picks the narrow one. The text is copied by its size, so a stray NUL inside it would
// show in a comparison.
std::string narrowDirectory(void (*form)(tString&, tStatus&), tStatus& status) {
  tString s;
  form(s, status);
  return std::string(s.c_str(), s.size());
}

// The same function names as for narrowDirectory can be passed here; this pointer type selects
// their wide overloads.
std::u16string wideDirectory(void (*form)(tWString&, tStatus&), tStatus& status) {
  tWString s;
  form(s, status);
  return std::u16string(s.c_str(), s.size());
}

// The helpers and fields are public because table entries reach them through a RegistryFile&,
// which protected access would not allow from a test class derived from it. The constructor only
// names the file: until a test calls write, nothing exists at that path.
class RegistryFile : public ::testing::Test {
 public:
  RegistryFile() : file_(dir_ / "registry.reg"), env_("ZORAKU_REGISTRY", file_.c_str()) {}

  // Truncating replaces whatever an earlier call wrote, and binary mode keeps bytes and line ends
  // as given. The stream closes on return, so the data is in the file before the library opens it.
  void write(const std::string& bytes) {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  void writeV5(const std::string& body) {
    write("Windows Registry Editor Version 5.00\r\n\r\n" + body);
  }

  // Every answer the library gives from the store, in one text.
  void expectNothingReadable() {
    // Starts from success, so the failure has to be reported by the call itself.
    tStatus status = 0;
    EXPECT_EQ("", narrowDirectory(getOrvDirectoryName, status));
    EXPECT_STATUS(kStatusNotFound, status);
    // A nonzero starting status must not hide the outcome: the call still has to end at
    // kStatusNotFound.
    status = 1;
    EXPECT_EQ(u"", wideDirectory(getQuellixDirectoryName, status));
    EXPECT_STATUS(kStatusNotFound, status);
    // On failure the copy function returns 0 and must leave the caller's buffer as it was, which
    // the text already in it makes visible.
    char buffer[8] = "same";
    EXPECT_EQ(0u, copyOrvSharedDirName(sizeof buffer, buffer, 0));
    EXPECT_STREQ("same", buffer);
    EXPECT_EQ(3000u, getNetworkConfigTimeoutMilliseconds());
    // The argument is the answer used when the store gives none; without an argument that answer
    // is 3000.
    EXPECT_EQ(17u, getNetworkConfigTimeoutMilliseconds(17));
  }

  // These three are initialised in the order declared here: file_ needs the directory's path and
  // env_ needs file_. They are destroyed in reverse, so the variable's guard goes before the
  // directory.
  ztest::tScratchDir dir_;
  std::string file_;
  ztest::tScopedEnvironment env_;
};

// The same directories and timeout in both views, each view's text telling which it is.
const char kBothViews[] =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common\\Installer]\r\n"
    "\"ORVDIR\"=\"/opt/corvane/native\"\r\n"
    "\"ORVSHAREDDIR\"=\"/opt/corvane/native-shared\"\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Quellix\\CurrentVersion]\r\n"
    "\"Path\"=\"/opt/quellix/native\"\r\n"
    "\"NetworkConfigTimeout\"=dword:00000064\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Corvane\\Common\\Installer]\r\n"
    "\"ORVDIR\"=\"/opt/corvane/32\"\r\n"
    "\"ORVSHAREDDIR\"=\"/opt/corvane/32-shared\"\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Corvane\\Quellix\\CurrentVersion]\r\n"
    "\"Path\"=\"/opt/quellix/32\"\r\n"
    "\"NetworkConfigTimeout\"=dword:00000020\r\n";

TEST_F(RegistryFile, DirectoriesInTheProcessViewTimeoutInTheThirtyTwoBitView) {
  writeV5(kBothViews);
  std::string view = k32BitBuild ? "32" : "native";
  tStatus status = 0;
  EXPECT_EQ("/opt/corvane/" + view, narrowDirectory(getOrvDirectoryName, status));
  EXPECT_EQ("/opt/corvane/" + view + "-shared", narrowDirectory(getOrvSharedDirectoryName, status));
  EXPECT_EQ("/opt/quellix/" + view, narrowDirectory(getQuellixDirectoryName, status));
  // The 32 in the function's name does not select the 32-bit view; on a 64-bit build the native
  // path comes back here too.
  EXPECT_EQ("/opt/quellix/" + view, narrowDirectory(getQuellix32DirectoryName, status));
  std::u16string wideView = k32BitBuild ? u"32" : u"native";
  EXPECT_EQ(u"/opt/corvane/" + wideView, wideDirectory(getOrvDirectoryName, status));
  EXPECT_EQ(u"/opt/corvane/" + wideView + u"-shared",
            wideDirectory(getOrvShared32DirectoryName, status));
  EXPECT_EQ(u"/opt/quellix/" + wideView, wideDirectory(getQuellix32DirectoryName, status));
  EXPECT_STATUS(0, status);

  char buffer[64];
  // The count includes the NUL: "/opt/corvane/native" is 19 bytes and gives 20, "/opt/corvane/32"
  // is 15 and gives 16.
  EXPECT_EQ(k32BitBuild ? 16u : 20u, copyOrvDirName(sizeof buffer, buffer, 0));
  EXPECT_EQ("/opt/corvane/" + view, std::string(buffer));
  // Four bytes cannot hold the path, yet the result is still the full size needed, so a caller can
  // learn how large a buffer to bring.
  EXPECT_EQ(k32BitBuild ? 16u : 20u, copyQuellixDirName(4, buffer, 0));

  EXPECT_EQ(0x20u, getNetworkConfigTimeoutMilliseconds());  // always the 32-bit view
}

// The access mask chooses the view, as on 64-bit Windows.
TEST_F(RegistryFile, AccessMaskChoosesTheView) {
  writeV5(kBothViews);
  struct tCase {
    u32 access;
    const char* expected;
  };
  // Bit 0x200 asks for the 32-bit view and bit 0x100 for the native one, whatever the build. With
  // neither bit set, the process's own view applies.
  const tCase cases[] = {
      {0x20019, k32BitBuild ? "/opt/quellix/32" : "/opt/quellix/native"},
      {0x20219, "/opt/quellix/32"},
      {0x20119, "/opt/quellix/native"},
  };
  nOs::tRegistryCalls& calls = nOs::registryCalls();
  for (const tCase& c : cases) {
    nOs::tRegistryKey key = nullptr;
    ASSERT_EQ(0, calls.openKeyA(nOs::kRegistryLocalMachine,
                                "SOFTWARE\\Corvane\\Quellix\\CurrentVersion", 0, c.access, &key));
    char data[64] = {0};
    // Goes in as the buffer's capacity and is overwritten with the size of the answer, so it is
    // set again for each case.
    u32 size = sizeof data;
    u32 type = 0;
    // The file spells this name "Path"; value names match without regard to case.
    ASSERT_EQ(0, calls.queryValueA(key, "path", &type, reinterpret_cast<uint8_t*>(data), &size));
    EXPECT_STREQ(c.expected, data) << std::hex << c.access;
    EXPECT_EQ(1u, type);
    EXPECT_EQ(0, calls.closeKey(key));
  }
}

TEST_F(RegistryFile, EveryCallReadsTheFileAfresh) {
  writeV5(
      "[HKLM\\SOFTWARE\\WOW6432Node\\Corvane\\Quellix\\CurrentVersion]\r\n"
      "\"NetworkConfigTimeout\"=dword:00000001\r\n");
  EXPECT_EQ(1u, getNetworkConfigTimeoutMilliseconds());
  writeV5(
      "[HKLM\\SOFTWARE\\WOW6432Node\\Corvane\\Quellix\\CurrentVersion]\r\n"
      "\"NetworkConfigTimeout\"=dword:00000000\r\n");
  EXPECT_EQ(0u, getNetworkConfigTimeoutMilliseconds());
  writeV5(
      "[HKLM\\SOFTWARE\\WOW6432Node\\Corvane\\Quellix\\CurrentVersion]\r\n"
      "\"NetworkConfigTimeout\"=\"5000\"\r\n");
  EXPECT_EQ(3000u, getNetworkConfigTimeoutMilliseconds());
  std::remove(file_.c_str());
  EXPECT_EQ(3000u, getNetworkConfigTimeoutMilliseconds());
}

TEST_F(RegistryFile, TextInBothWidths) {
  std::string key = k32BitBuild ? "SOFTWARE\\WOW6432Node\\Corvane\\Common\\Installer"
                                : "SOFTWARE\\Corvane\\Common\\Installer";
  // UTF-16LE with its byte order mark, as the registry editor writes it.
  std::u16string text = u"Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\" +
                        std::u16string(key.begin(), key.end()) +
                        u"]\r\n\"ORVDIR\"=\"/srv/Prüfung/€\"\r\n\"ORVSHAREDDIR\"=\"\"\r\n";
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  write(bytes);
  tStatus status = 0;
  EXPECT_EQ(
      "/srv/Pr\xC3\xBC"
      "fung/\xE2\x82\xAC",
      narrowDirectory(getOrvDirectoryName, status));
  EXPECT_EQ(u"/srv/Prüfung/€", wideDirectory(getOrvDirectoryName, status));
  EXPECT_STATUS(0, status);
  char buffer[32];
  EXPECT_EQ(18u, copyOrvDirName(sizeof buffer, buffer, 0));  // 17 bytes of UTF-8 and a NUL
  tString kept("kept");
  getOrvSharedDirectoryName(kept, status);
  EXPECT_STREQ("kept", kept.c_str());
  EXPECT_STATUS(0, status);
}

TEST_F(RegistryFile, UnreadableFilesReadNothing) {
  struct tCase {
    const char* name;
    std::function<void(RegistryFile&)> make;
  };
  const tCase cases[] = {
      {"missing", [](RegistryFile&) {}},
      {"empty", [](RegistryFile& t) { t.write(""); }},
      {"malformed",
       [](RegistryFile& t) {
         t.writeV5(std::string(kBothViews) + "\"ORVDIR\"=\"C:\\Unescaped\"\r\n");
       }},
      {"a directory", [](RegistryFile& t) { mkdir(t.file_.c_str(), 0700); }},
      {"a pipe with no writer", [](RegistryFile& t) { mkfifo(t.file_.c_str(), 0600); }},
      {"larger than the store accepts",
       [](RegistryFile& t) {
         t.writeV5(kBothViews);
         ASSERT_EQ(0, truncate(t.file_.c_str(), 16 * 1024 * 1024 + 1));
       }},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(*this);
    expectNothingReadable();
    ztest::removeTreeForTests(file_);
  }
}

TEST_F(RegistryFile, FileOfTheLargestSizeIsRead) {
  std::string text = "Windows Registry Editor Version 5.00\r\n" + std::string(kBothViews);
  const size_t limit = 16 * 1024 * 1024;
  // A comment line of 1003 bytes: the semicolon, 1000 dashes and the line end.
  std::string filler = ";" + std::string(1000, '-') + "\r\n";
  while (text.size() + filler.size() <= limit) text += filler;
  // The loop leaves at most 1002 bytes to fill. The last comment takes exactly those, one for its
  // semicolon and the rest for dashes, and ends the file without a line end.
  text += ";" + std::string(limit - text.size() - 1, '-');
  ASSERT_EQ(limit, text.size());
  write(text);
  EXPECT_EQ(0x20u, getNetworkConfigTimeoutMilliseconds());
}

TEST_F(RegistryFile, NamesItselfWithTheDefaultPathWhenTheVariableIsEmpty) {
  struct stat facts;
  // An empty variable sends the library to this default path, so a real store there would answer
  // and spoil the expectations.
  if (stat("/etc/zoraku/registry.reg", &facts) == 0) GTEST_SKIP() << "a system store exists";
  // The fixture's file holds good answers, so a read that still went to it would be noticed.
  writeV5(kBothViews);
  ztest::tScopedEnvironment empty("ZORAKU_REGISTRY", "");
  expectNothingReadable();
}

TEST_F(RegistryFile, SeamAnswersAsTheRegistryDoes) {
  writeV5("[HKLM\\SOFTWARE\\Corvane]\r\n\"t\"=\"abc\"\r\n");
  nOs::tRegistryCalls& calls = nOs::registryCalls();
  // Starts as a non-null value to prove that a failed open sets the key to null.
  nOs::tRegistryKey key = reinterpret_cast<nOs::tRegistryKey>(1);
  EXPECT_EQ(nOs::kRegistryFileNotFound,
            calls.openKeyA(nOs::kRegistryLocalMachine, "SOFTWARE\\Nothing", 0, 0x20119, &key));
  EXPECT_EQ(nullptr, key);
  // A lone \xC3 is the first byte of an unfinished UTF-8 sequence. Such a path is answered as a
  // key that does not exist.
  EXPECT_EQ(nOs::kRegistryFileNotFound,
            calls.openKeyA(nOs::kRegistryLocalMachine, "SOFTWARE\\\xC3", 0, 0x20119, &key));
  ASSERT_EQ(0, calls.openKeyA(nOs::kRegistryLocalMachine, "software\\corvane", 0, 0x20119, &key));
  // With no buffer the query succeeds and gives only the size, NUL included: "abc" takes 4 bytes
  // narrow and 8 wide.
  u32 size = 0;
  EXPECT_EQ(0, calls.queryValueA(key, "T", nullptr, nullptr, &size));
  EXPECT_EQ(4u, size);
  EXPECT_EQ(0, calls.queryValueW(key, u"T", nullptr, nullptr, &size));
  EXPECT_EQ(8u, size);
  uint8_t small[2];
  size = sizeof small;
  // Two bytes are too few for the four needed: the result says so, and size is raised from 2 to 4.
  EXPECT_EQ(nOs::kRegistryMoreData, calls.queryValueA(key, "t", nullptr, small, &size));
  EXPECT_EQ(4u, size);
  EXPECT_EQ(nOs::kRegistryFileNotFound, calls.queryValueA(key, "u", nullptr, nullptr, &size));
  // A buffer without a size pointer has no known capacity and is refused.
  EXPECT_EQ(nOs::kRegistryInvalidParameter, calls.queryValueA(key, "t", nullptr, small, nullptr));
  EXPECT_EQ(0, calls.closeKey(key));
  EXPECT_EQ(nOs::kRegistryInvalidHandle, calls.queryValueA(nullptr, "t", nullptr, nullptr, &size));
}

// The diagnosis says why the store cannot be read and, for a malformed one, where: the line
// and the character (not the byte or unit) of the first fault, in either encoding.
TEST_F(RegistryFile, DiagnosisTellsWhyAndWhere) {
  auto utf16 = [](const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
  };
  const std::string v5 = "Windows Registry Editor Version 5.00\r\n";
  struct tCase {
    const char* name;
    std::string bytes;
    tStoreCondition condition;
    u32 line, column;
  };
  const tCase cases[] = {
      {"well-formed", v5 + "[HKLM\\A]\r\n\"a\"=\"x\"\r\n", kStoreReadable, 0, 0},
      {"empty file", "", kStoreMalformed, 1, 1},
      {"wrong header", "Windows Registry Editor 5\r\n", kStoreMalformed, 1, 1},
      {"value before any key", v5 + "\"a\"=\"x\"\r\n", kStoreMalformed, 2, 1},
      {"bad escape after non-ASCII text", v5 + "[HKLM\\A]\r\n\"\xC3\xA9t\xC3\xA9\"=\"a\\q\"\r\n",
       kStoreMalformed, 3, 10},
      {"a syntax fault on a line before invalid UTF-8", v5 + "[HKLM\\A]\r\nbad\r\n\xFF\r\n",
       kStoreMalformed, 3, 1},
      {"invalid UTF-8 inside a line", v5 + "; ok\r\n; \xC3\xA9\xC3\r\n", kStoreMalformed, 3, 4},
      {"UTF-16 with a character outside the BMP before the fault",
       utf16(u"Windows Registry Editor Version 5.00\r\n[HKLM\\A]\r\n\"\U0001F600\"=x\r\n"),
       kStoreMalformed, 3, 5},
      {"UTF-16 with a lone surrogate",
       utf16(u"Windows Registry Editor Version 5.00\r\n; \xDC00\r\n"), kStoreMalformed, 2, 3},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.bytes);
    u32 line = 99, column = 99;
    EXPECT_EQ(c.condition, diagnoseConfigurationStore(&line, &column));
    EXPECT_EQ(c.line, line);
    EXPECT_EQ(c.column, column);
  }
  write(v5);
  EXPECT_EQ(kStoreReadable, diagnoseConfigurationStore(nullptr, nullptr));
}

TEST_F(RegistryFile, DiagnosisOfAFileThatCannotBeRead) {
  u32 line = 99, column = 99;
  std::remove(file_.c_str());
  EXPECT_EQ(kStoreMissing, diagnoseConfigurationStore(&line, &column));
  EXPECT_EQ(0u, line);
  EXPECT_EQ(0u, column);
  ASSERT_EQ(0, mkdir(file_.c_str(), 0700));
  EXPECT_EQ(kStoreUnreadable, diagnoseConfigurationStore(&line, &column));
  // Frees the name, which the stream below could not open while a directory holds it.
  rmdir(file_.c_str());
  {
    std::ofstream big(file_, std::ios::binary);
    // Seeking past the end and writing one byte gives a file of 16777217 bytes, the gap reading as
    // zeros. It has no valid header either, so the expected answer shows that size is judged
    // before syntax.
    big.seekp(16 * 1024 * 1024);
    big.put('x');  // one byte past the bound
  }
  EXPECT_EQ(kStoreTooLarge, diagnoseConfigurationStore(&line, &column));
}

}  // namespace
