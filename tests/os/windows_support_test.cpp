// The Windows support of the OS seam: the code-page conversion, the long form of a path and
// the entry points looked up by name.
#include <gtest/gtest.h>

#include <string>

#include "os/fs.h"
#include "os/win32/windows_support.h"
#include "support/alloc_fail.h"

namespace {

using namespace nZORAK100::nOs;
using nWin32::tSystemPath;

// Gives the absolute path the system itself resolves, as the expected value for relative input.
// The result must fit the buffer, as length is then the count without the terminator.
std::wstring fullPath(const std::wstring& path) {
  wchar_t full[4 * MAX_PATH];
  DWORD length = GetFullPathNameW(path.c_str(), sizeof full / sizeof full[0], full, nullptr);
  EXPECT_GT(length, 0u);
  return std::wstring(full, length);
}

TEST(WindowsSupport, NarrowFileTextConvertsThroughTheFileCodePage) {
  EXPECT_EQ(AreFileApisANSI() ? UINT(CP_ACP) : UINT(CP_OEMCP), nWin32::fileCodePage());
  // A null buffer of size 0 asks for the room needed: three letters and the terminator make 4.
  EXPECT_EQ(4, nWin32::widenFileText("abc", nullptr, 0));
  WCHAR wide[4];
  ASSERT_EQ(4, nWin32::widenFileText("abc", wide, 4));
  EXPECT_EQ(std::wstring(L"abc"), std::wstring(wide));
  EXPECT_EQ(0, nWin32::widenFileText("abc", wide, 3));  // no room for the terminator
  char narrow[4];
  ASSERT_EQ(4, nWin32::narrowFileText(L"xyz", narrow, 4));
  EXPECT_EQ(std::string("xyz"), std::string(narrow));
}

TEST(WindowsSupport, ShortPathsReachTheSystemAsTheyStand) {
  // Mixed separators, a "." step and a trailing dot are what resolving a path would change, so
  // unchanged text shows that nothing was resolved.
  const WCHAR* wide = L"C:\\dir/.\\x.";
  tSystemPath fromWide(wide);
  // Compares addresses, not characters. The object refers to the caller's array, which must
  // therefore outlive it.
  EXPECT_EQ(wide, fromWide.text());  // the caller's text itself
  tSystemPath fromNarrow("C:\\dir/.\\x.");
  ASSERT_NE(nullptr, fromNarrow.text());
  EXPECT_EQ(std::wstring(L"C:\\dir/.\\x."), std::wstring(fromNarrow.text()));
  EXPECT_EQ(kFsErrorNone, fromNarrow.error());
}

TEST(WindowsSupport, LongPathsTakeTheResolvedDeviceForm) {
  // Two such names in one path pass MAX_PATH (260) while each stays below the usual 255-character
  // limit of one name.
  const std::wstring name(200, L'n');
  const std::wstring relative = L"a/" + name + L"/../" + name + L"\\b. ";
  // Guards the test's own input: a shorter path would not reach the long form at all.
  ASSERT_GE(relative.size(), nWin32::kLongPathFrom);
  struct tCase {
    std::wstring path;
    bool search;
    std::wstring expected;
  };
  const tCase cases[] = {
      {relative, false, L"\\\\?\\" + fullPath(relative)},
      {L"C:\\" + name + L"\\" + name, false, L"\\\\?\\C:\\" + name + L"\\" + name},
      {L"\\\\server\\share\\" + name + L"\\" + name, false,
       L"\\\\?\\UNC\\server\\share\\" + name + L"\\" + name},
      // Already a device form: taken as it is, dots and all.
      {L"\\\\?\\C:\\" + name + L"\\.\\" + name, false, L"\\\\?\\C:\\" + name + L"\\.\\" + name},
      // A search keeps its pattern as it stands; only the directory is resolved.
      {L"C:\\" + name + L"\\..\\" + name + L"\\*.", true, L"\\\\?\\C:\\" + name + L"\\*."},
  };
  for (const tCase& c : cases) {
    tSystemPath wide(c.path.c_str(), c.search);
    ASSERT_NE(nullptr, wide.text()) << wide.error();
    EXPECT_EQ(c.expected, std::wstring(wide.text()));
    std::string narrow(c.path.begin(), c.path.end());  // ASCII
    // The narrow text must end in the same wide form as the wide text.
    tSystemPath fromNarrow(narrow.c_str(), c.search);
    ASSERT_NE(nullptr, fromNarrow.text()) << fromNarrow.error();
    EXPECT_EQ(c.expected, std::wstring(fromNarrow.text()));
  }
}

// Fails the first allocation, then the second, and so on, until a construction finishes with no
// failure injected. That way each allocation on the path fails once.
TEST(WindowsSupport, ALongPathWithoutMemoryHasNoText) {
  const std::string path = "C:\\" + std::string(300, 'm');
  size_t before = ztest::liveBlocks();
  for (unsigned n = 1;; ++n) {
    ztest::tFailAllocation fail(n);
    tSystemPath system(path.c_str());
    // No injection means that fewer than n allocations were made, so this construction ran
    // undisturbed and must succeed.
    if (fail.injected() == 0) {
      EXPECT_NE(nullptr, system.text());
      break;
    }
    EXPECT_EQ(nullptr, system.text()) << "allocation " << n;
    EXPECT_EQ(kFsErrorNotEnoughMemory, system.error()) << "allocation " << n;
    // Keeps the loop from running on for ever should failures be injected at every n.
    ASSERT_LT(n, 10u);
  }
  // Each round's objects are gone by now, so a higher count would mean that a failed construction
  // kept a block.
  EXPECT_EQ(before, ztest::liveBlocks());
}

TEST(WindowsSupport, EntryPointsAreThoseOfTheirLibraries) {
  const nWin32::tSystemEntries& entries = nWin32::systemEntries();
  // Both libraries are present in every Win32 process, so a handle lookup is enough; it adds no
  // reference and needs no release.
  HMODULE kernel = GetModuleHandleA("kernel32");
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  struct tCase {
    // Plain addresses let functions of different signatures share one table.
    const void* entry;
    HMODULE module;
    const char* name;
  } cases[] = {
      {reinterpret_cast<const void*>(entries.isWow64Process), kernel, "IsWow64Process"},
      {reinterpret_cast<const void*>(entries.ntCreateFile), ntdll, "NtCreateFile"},
      {reinterpret_cast<const void*>(entries.ntQueryInformationFile), ntdll,
       "NtQueryInformationFile"},
      {reinterpret_cast<const void*>(entries.rtlNtStatusToDosError), ntdll,
       "RtlNtStatusToDosError"},
      {reinterpret_cast<const void*>(entries.rtlGetLastNtStatus), ntdll, "RtlGetLastNtStatus"},
  };
  for (const tCase& c : cases) {
    EXPECT_NE(nullptr, c.entry) << c.name;  // every system the library supports has them
    EXPECT_EQ(reinterpret_cast<const void*>(GetProcAddress(c.module, c.name)), c.entry) << c.name;
  }
  EXPECT_EQ(&entries, &nWin32::systemEntries());  // looked up once
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, static_cast<int>(entries.rtlNtStatusToDosError(
                                      static_cast<LONG>(0xC0000034))));  // NAME_NOT_FOUND
}

}  // namespace
