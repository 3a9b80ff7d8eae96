// The environment functions against the real registry (under Wine: the scratch prefix's).
// Each test writes its own keys under HKEY_LOCAL_MACHINE\SOFTWARE\Corvane and removes the
// whole tree again.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include <zoraku/environment.h>
#include <zoraku/status.h>

#include "support/registry_views.h"
#include "support/status.h"

namespace {

using namespace nZORAK100;

const char kInstaller[] = "SOFTWARE\\Corvane\\Common\\Installer";
const char kQuellix[] = "SOFTWARE\\Corvane\\Quellix\\CurrentVersion";

// ASSERT_EQ needs a function returning void and leaves only this one. Called from SetUp, a failure
// still counts as fatal for the test, and gtest then skips the test body.
void removeCorvaneTree() {
  LONG result = ztest::removeCorvaneTreeInBothViews();
  ASSERT_EQ(ERROR_SUCCESS, result);
}

class RealRegistry : public ::testing::Test {
 protected:
  // The tree is also removed before each test, so keys left by a run that was cut short cannot
  // change the result.
  void SetUp() override { removeCorvaneTree(); }
  void TearDown() override { removeCorvaneTree(); }

  // view 0: the process's own view, as the directories are read; KEY_WOW64_32KEY: the
  // 32-bit view, where the timeout is read by a process of either width.
  void set(const char* key, const char* name, DWORD type, const void* data, DWORD size,
           REGSAM view = 0) {
    // RegCreateKeyExA also creates missing parent keys, so a test can write to an empty tree. If
    // it fails, the ASSERT leaves this function before the unset handle is used.
    HKEY handle;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0,
                                             KEY_WRITE | view, nullptr, &handle, nullptr));
    // EXPECT and not ASSERT, so that the key is closed even when the write fails.
    EXPECT_EQ(ERROR_SUCCESS,
              RegSetValueExA(handle, name, 0, type, static_cast<const BYTE*>(data), size));
    RegCloseKey(handle);
  }
  // The size counts the terminating zero, as REG_SZ data should. An empty text is thus stored as
  // one zero byte, which differs from a value that is absent.
  void setText(const char* key, const char* name, const std::string& text, REGSAM view = 0) {
    set(key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1), view);
  }
  void setWideText(const char* key, const wchar_t* name, const std::wstring& text) {
    HKEY handle;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE,
                                             nullptr, &handle, nullptr));
    // The wide call takes its size in bytes, not units, and stores the units without a code page
    // conversion. That lets a test use characters the narrow call might lose.
    EXPECT_EQ(ERROR_SUCCESS,
              RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
    RegCloseKey(handle);
  }
  void setDword(const char* key, const char* name, DWORD value, REGSAM view = 0) {
    set(key, name, REG_DWORD, &value, sizeof value, view);
  }
};

// The parameter type picks the narrow overload when a test passes just a function name; wide()
// picks the other in the same way. The prefix shows whether the call appends to the string or
// replaces it.
std::string narrow(void (*form)(tString&, tStatus&), tStatus& status, const char* prefix = "") {
  tString s(prefix);
  form(s, status);
  return std::string(s.c_str(), s.size());
}

std::wstring wide(void (*form)(tWString&, tStatus&), tStatus& status, const wchar_t* prefix = L"") {
  tWString s(prefix);
  form(s, status);
  return std::wstring(s.c_str(), s.size());
}

TEST_F(RealRegistry, EveryDirectoryInEveryForm) {
  setText(kInstaller, "ORVDIR", "C:\\Corvane\\Main");
  setText(kInstaller, "ORVSHAREDDIR", "C:\\Corvane\\Shared");
  setText(kQuellix, "Path", "C:\\Corvane\\Quellix\\");

  // One status runs through all nine calls and is checked once at the end.
  tStatus status = 0;
  EXPECT_EQ("x:C:\\Corvane\\Main", narrow(getOrvDirectoryName, status, "x:"));
  EXPECT_EQ("C:\\Corvane\\Shared", narrow(getOrvSharedDirectoryName, status));
  EXPECT_EQ("C:\\Corvane\\Quellix\\", narrow(getQuellixDirectoryName, status));
  EXPECT_EQ("C:\\Corvane\\Quellix\\", narrow(getQuellix32DirectoryName, status));
  EXPECT_EQ(L"x:C:\\Corvane\\Main", wide(getOrvDirectoryName, status, L"x:"));
  EXPECT_EQ(L"C:\\Corvane\\Shared", wide(getOrvSharedDirectoryName, status));
  EXPECT_EQ(L"C:\\Corvane\\Shared", wide(getOrvShared32DirectoryName, status));
  EXPECT_EQ(L"C:\\Corvane\\Quellix\\", wide(getQuellixDirectoryName, status));
  EXPECT_EQ(L"C:\\Corvane\\Quellix\\", wide(getQuellix32DirectoryName, status));
  EXPECT_STATUS(0, status);

  char buffer[64];
  // The fill makes sure that the terminating zero EXPECT_STREQ relies on was written by the call
  // and was not there before.
  std::memset(buffer, '#', sizeof buffer);
  // The result counts the terminating zero: 15 characters and one more make 16.
  EXPECT_EQ(16u, copyOrvDirName(sizeof buffer, buffer, 0));
  EXPECT_STREQ("C:\\Corvane\\Main", buffer);
  EXPECT_EQ(18u, copyOrvSharedDirName(sizeof buffer, buffer, 0));
  EXPECT_EQ(20u, copyQuellixDirName(sizeof buffer, buffer, 0));
  // With room for only 4 bytes the call still returns the full 20, so a caller can learn the size
  // it needs.
  EXPECT_EQ(20u, copyQuellixDirName(4, buffer, 0));
  EXPECT_EQ(0u, copyQuellixDirName(sizeof buffer, buffer, -1));
}

TEST_F(RealRegistry, TwentyByteValueInAFourByteBuffer) {
  setText(kInstaller, "ORVDIR", "C:\\Corvane\\Nineteen");
  // Here the array really is 4 bytes long, while the test above only claims so for a larger one.
  // The 19 characters and their zero would not fit, yet 20 is still returned.
  char buffer[4];
  EXPECT_EQ(20u, copyOrvDirName(sizeof buffer, buffer, 0));
}

TEST_F(RealRegistry, StatusRules) {
  tStatus status = 4;
  EXPECT_EQ("", narrow(getOrvDirectoryName, status));
  EXPECT_STATUS(kStatusNotFound, status);  // the warning gave way

  setText(kInstaller, "ORVDIR", "C:\\Main");
  status = 4;
  // Success leaves the incoming warning 4 as it was; it is not reset to 0.
  EXPECT_EQ("C:\\Main", narrow(getOrvDirectoryName, status));
  EXPECT_STATUS(4, status);

  status = 0;
  EXPECT_EQ(L"", wide(getOrvSharedDirectoryName, status));  // key there, value not
  EXPECT_STATUS(kStatusNotFound, status);

  // An empty value counts as found: nothing is appended, the prefix stays and the status remains
  // 0. Only a missing value gives kStatusNotFound.
  setText(kInstaller, "ORVSHAREDDIR", "");
  status = 0;
  EXPECT_EQ(L"kept", wide(getOrvSharedDirectoryName, status, L"kept"));
  EXPECT_STATUS(0, status);
}

TEST_F(RealRegistry, WideTextIsReadAsItsUnits) {
  setWideText(kQuellix, L"Path", L"C:\\Pr\u00fcfung\\\u20ac\\\u6e2c\u5b9a");
  tStatus status = 0;
  EXPECT_EQ(L"C:\\Pr\u00fcfung\\\u20ac\\\u6e2c\u5b9a", wide(getQuellixDirectoryName, status));
  EXPECT_STATUS(0, status);
}

// Both values are stored as REG_BINARY and without a zero, so the directory functions must take
// the length from the registry and must not insist on a text type.
TEST_F(RealRegistry, DataWithoutATerminatorEndsWhereTheDataEnds) {
  set(kInstaller, "ORVDIR", REG_BINARY, "ABC", 3);
  set(kQuellix, "Path", REG_BINARY, "A\0B\0C", 5);
  tStatus status = 0;
  EXPECT_EQ("ABC", narrow(getOrvDirectoryName, status));
  // The five bytes hold two whole units, 41 00 and 42 00. The odd last byte is dropped, so the
  // text is "AB".
  EXPECT_EQ(L"AB", wide(getQuellixDirectoryName, status));
  EXPECT_STATUS(0, status);
}

TEST_F(RealRegistry, NetworkConfigTimeout) {
  // Registry key names ignore case, so this spelling reaches the same key as kQuellix.
  const char* key = "Software\\Corvane\\Quellix\\CurrentVersion";
  EXPECT_EQ(3000u, getNetworkConfigTimeoutMilliseconds());
  EXPECT_EQ(55u, getNetworkConfigTimeoutMilliseconds(55));
  setText(key, "NetworkConfigTimeout", "9000", KEY_WOW64_32KEY);
  // A text value is not converted to a number: "9000" is ignored and the default of 3000 applies.
  EXPECT_EQ(3000u, getNetworkConfigTimeoutMilliseconds());
  setDword(key, "NetworkConfigTimeout", 0, KEY_WOW64_32KEY);
  // A stored 0 is a real setting and is returned as such; it does not mean "use the default".
  EXPECT_EQ(0u, getNetworkConfigTimeoutMilliseconds());
  setDword(key, "NetworkConfigTimeout", 12000, KEY_WOW64_32KEY);
  EXPECT_EQ(12000u, getNetworkConfigTimeoutMilliseconds());
  // The argument only replaces the default, so a stored DWORD wins over it.
  EXPECT_EQ(12000u, getNetworkConfigTimeoutMilliseconds(55));
  // An eight-byte number is refused as a whole; its low half, 7, is not used.
  uint64_t eight = 7;
  set(key, "NetworkConfigTimeout", REG_QWORD, &eight, sizeof eight, KEY_WOW64_32KEY);
  EXPECT_EQ(3000u, getNetworkConfigTimeoutMilliseconds());
}

// Different values in the two views (on a 32-bit system they are one registry, and the
// 32-bit view's values, written last, are what it holds): the directories come from the view
// of the process, the 64-bit one for a 64-bit process, and the timeout from the 32-bit view
// for either width, as the access masks ask.
TEST_F(RealRegistry, DirectoriesFromTheProcessViewTimeoutFromThe32BitView) {
  const char* timeoutKey = "Software\\Corvane\\Quellix\\CurrentVersion";
  setText(kInstaller, "ORVDIR", "C:\\View64", KEY_WOW64_64KEY);
  setText(kQuellix, "Path", "C:\\View64\\Quellix", KEY_WOW64_64KEY);
  // This value is a decoy: on a 64-bit system a timeout read from the wrong view would return
  // 6464.
  setDword(timeoutKey, "NetworkConfigTimeout", 6464, KEY_WOW64_64KEY);
  setText(kInstaller, "ORVDIR", "C:\\View32", KEY_WOW64_32KEY);
  setText(kQuellix, "Path", "C:\\View32\\Quellix", KEY_WOW64_32KEY);
  setDword(timeoutKey, "NetworkConfigTimeout", 3232, KEY_WOW64_32KEY);

  // The pointer size tells the width of the process, which decides the view the directory
  // functions see.
  const bool process64 = sizeof(void*) == 8;
  tStatus status = 0;
  EXPECT_EQ(process64 ? "C:\\View64" : "C:\\View32", narrow(getOrvDirectoryName, status));
  EXPECT_EQ(process64 ? L"C:\\View64\\Quellix" : L"C:\\View32\\Quellix",
            wide(getQuellix32DirectoryName, status));
  EXPECT_STATUS(0, status);
  char buffer[64];
  // Both paths have nine characters, so the count is 10 in either view and only the text below
  // tells them apart.
  EXPECT_EQ(10u, copyOrvDirName(sizeof buffer, buffer, 0));
  EXPECT_STREQ(process64 ? "C:\\View64" : "C:\\View32", buffer);
  EXPECT_EQ(3232u, getNetworkConfigTimeoutMilliseconds());
}

}  // namespace
