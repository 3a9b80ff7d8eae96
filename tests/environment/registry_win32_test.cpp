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

#include "support/status.h"

namespace {

using namespace nZORAK100;

// ORVDIR and ORVSHAREDDIR live here, while kQuellix holds Path and the network timeout.
const char kInstaller[] = "SOFTWARE\\Corvane\\Common\\Installer";
const char kQuellix[] = "SOFTWARE\\Corvane\\Quellix\\CurrentVersion";

// A missing tree is fine, since a test may have written nothing. The function returns void because
// ASSERT_TRUE leaves by a plain return.
void removeCorvaneTree() {
  LONG result = RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane");
  ASSERT_TRUE(result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) << result;
}

class RealRegistry : public ::testing::Test {
 protected:
  // Clearing beforehand as well removes what an aborted run left behind, so tests that expect a
  // missing value start from an empty tree.
  void SetUp() override { removeCorvaneTree(); }
  void TearDown() override { removeCorvaneTree(); }

  // Type and bytes are passed separately and stored as given, so a test can write data that
  // doesn't fit its type or lacks a terminator. Missing parent keys are created on the way.
  void set(const char* key, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY handle;
    // A fatal check, because the handle has no value when the call fails. The check on the write
    // below is not fatal, so the key still gets closed.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &handle, nullptr));
    EXPECT_EQ(ERROR_SUCCESS,
              RegSetValueExA(handle, name, 0, type, static_cast<const BYTE*>(data), size));
    RegCloseKey(handle);
  }
  void setText(const char* key, const char* name, const std::string& text) {
    set(key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
  }
  // Uses the wide call for the value so that its units are stored unchanged; the narrow call would
  // convert them through the ANSI code page.
  void setWideText(const char* key, const wchar_t* name, const std::wstring& text) {
    HKEY handle;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &handle, nullptr));
    // The size is in bytes, not characters, and includes the terminator.
    EXPECT_EQ(ERROR_SUCCESS,
              RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
    RegCloseKey(handle);
  }
  void setDword(const char* key, const char* name, DWORD value) {
    set(key, name, REG_DWORD, &value, sizeof value);
  }
};

// The parameter type of the function pointer selects the tString overload of the function named by
// the caller. The prefix is placed in the string first, which shows whether the function appends
// or overwrites.
std::string narrow(void (*form)(tString&, tStatus&), tStatus& status, const char* prefix = "") {
  tString s(prefix);
  form(s, status);
  // Built from size() rather than up to the first zero, so a terminator wrongly counted into the
  // string would fail the comparison.
  return std::string(s.c_str(), s.size());
}

std::wstring wide(void (*form)(tWString&, tStatus&), tStatus& status, const wchar_t* prefix = L"") {
  tWString s(prefix);
  form(s, status);
  return std::wstring(s.c_str(), s.size());
}

// Paths must come back exactly as stored, including the trailing backslash of Path. The forms with
// 32 in their name are expected to give the same directory as the plain ones.
TEST_F(RealRegistry, EveryDirectoryInEveryForm) {
  setText(kInstaller, "ORVDIR", "C:\\Corvane\\Main");
  setText(kInstaller, "ORVSHAREDDIR", "C:\\Corvane\\Shared");
  setText(kQuellix, "Path", "C:\\Corvane\\Quellix\\");

  // One status passes through all the calls and is checked once after them, so an error from one
  // would show there unless a later call cleared it.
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
  // Filled with a nonzero byte, so the string comparison below holds only if the copy writes its
  // own terminator.
  std::memset(buffer, '#', sizeof buffer);
  // The result counts the terminator: "C:\Corvane\Main" has 15 characters, so 16.
  EXPECT_EQ(16u, copyOrvDirName(sizeof buffer, buffer, 0));
  EXPECT_STREQ("C:\\Corvane\\Main", buffer);
  EXPECT_EQ(18u, copyOrvSharedDirName(sizeof buffer, buffer, 0));
  EXPECT_EQ(20u, copyQuellixDirName(sizeof buffer, buffer, 0));
  // With room for only 4 bytes the result is still the full size of 20, from which a caller can
  // tell how large a buffer it needs.
  EXPECT_EQ(20u, copyQuellixDirName(4, buffer, 0));
  // The same call with -1 as its last argument yields 0 although the value exists.
  EXPECT_EQ(0u, copyQuellixDirName(sizeof buffer, buffer, -1));
}

TEST_F(RealRegistry, TwentyByteValueInAFourByteBuffer) {
  // 19 characters and the terminator make 20 bytes, five times the buffer, yet the call must
  // report that size.
  setText(kInstaller, "ORVDIR", "C:\\Corvane\\Nineteen");
  char buffer[4];
  EXPECT_EQ(20u, copyOrvDirName(sizeof buffer, buffer, 0));
}

TEST_F(RealRegistry, StatusRules) {
  tStatus status = 4;
  // Nothing has been written yet, so even the key is missing.
  EXPECT_EQ("", narrow(getOrvDirectoryName, status));
  EXPECT_STATUS(kStatusNotFound, status);  // the warning gave way

  setText(kInstaller, "ORVDIR", "C:\\Main");
  // Success must leave an earlier warning alone instead of resetting it to 0.
  status = 4;
  EXPECT_EQ("C:\\Main", narrow(getOrvDirectoryName, status));
  EXPECT_STATUS(4, status);

  status = 0;
  EXPECT_EQ(L"", wide(getOrvSharedDirectoryName, status));  // key there, value not
  EXPECT_STATUS(kStatusNotFound, status);

  // An empty value counts as found: the status stays 0 and nothing is appended, which is why the
  // prefix survives.
  setText(kInstaller, "ORVSHAREDDIR", "");
  status = 0;
  EXPECT_EQ(L"kept", wide(getOrvSharedDirectoryName, status, L"kept"));
  EXPECT_STATUS(0, status);
}

TEST_F(RealRegistry, WideTextIsReadAsItsUnits) {
  // Holds an umlaut, the euro sign and two Chinese characters, a mix that a detour through a
  // Western code page would damage.
  setWideText(kQuellix, L"Path", L"C:\\Pr\u00fcfung\\\u20ac\\\u6e2c\u5b9a");
  tStatus status = 0;
  EXPECT_EQ(L"C:\\Pr\u00fcfung\\\u20ac\\\u6e2c\u5b9a", wide(getQuellixDirectoryName, status));
  EXPECT_STATUS(0, status);
}

TEST_F(RealRegistry, DataWithoutATerminatorEndsWhereTheDataEnds) {
  set(kInstaller, "ORVDIR", REG_BINARY, "ABC", 3);
  set(kQuellix, "Path", REG_BINARY, "A\0B\0C", 5);
  // Path holds the five bytes 41 00 42 00 43. As wide text that is two whole units, "A" and "B",
  // and the odd last byte is dropped. The type is REG_BINARY, so the getters are expected to read
  // the bytes as text regardless of type.
  tStatus status = 0;
  EXPECT_EQ("ABC", narrow(getOrvDirectoryName, status));
  EXPECT_EQ(L"AB", wide(getQuellixDirectoryName, status));
  EXPECT_STATUS(0, status);
}

TEST_F(RealRegistry, NetworkConfigTimeout) {
  // The spelling "Software" names the same key as kQuellix, because registry key names ignore
  // case.
  const char* key = "Software\\Corvane\\Quellix\\CurrentVersion";
  EXPECT_EQ(3000u, getNetworkConfigTimeoutMilliseconds());
  // The argument is the fallback for a missing value; without one it is 3000.
  EXPECT_EQ(55u, getNetworkConfigTimeoutMilliseconds(55));
  // A number stored as text is not accepted, so the fallback applies.
  setText(key, "NetworkConfigTimeout", "9000");
  EXPECT_EQ(3000u, getNetworkConfigTimeoutMilliseconds());
  // A stored 0 is a real setting and must not be mistaken for a missing value.
  setDword(key, "NetworkConfigTimeout", 0);
  EXPECT_EQ(0u, getNetworkConfigTimeoutMilliseconds());
  setDword(key, "NetworkConfigTimeout", 12000);
  EXPECT_EQ(12000u, getNetworkConfigTimeoutMilliseconds());
  // A stored value wins over the caller's fallback.
  EXPECT_EQ(12000u, getNetworkConfigTimeoutMilliseconds(55));
  // An eight-byte number is refused as a whole; its low half, 7, must not come back as the
  // timeout.
  uint64_t eight = 7;
  set(key, "NetworkConfigTimeout", REG_QWORD, &eight, sizeof eight);
  EXPECT_EQ(3000u, getNetworkConfigTimeoutMilliseconds());
}

}  // namespace
