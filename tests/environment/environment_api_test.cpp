// The environment interface as callers link it: the shared library's names, overloads and
// values, and one read end to end.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

#include <zoraku/environment.h>
#include <zoraku/status.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fstream>

#include "support/env.h"
#include "support/scratch_dir.h"
#endif

namespace {

using namespace nZORAK100;

template <class S, class = void>
struct tHasShared32Form : std::false_type {};
template <class S>
struct tHasShared32Form<S, decltype(void(getOrvShared32DirectoryName(
                               std::declval<S&>(), std::declval<tStatus&>())))> : std::true_type {};

static_assert(tHasShared32Form<tWString>::value, "the wide form exists");
static_assert(!tHasShared32Form<tString>::value, "there is no narrow form");

// Callers have these numbers compiled in, so renumbering an enumerator has to stop the build here.
static_assert(kPlatformOlderWindows == 0 && kPlatformWindowsXP == 1 &&
                  kPlatformWindowsVistaOrLater == 2 && kPlatformWow64 == 3,
              "tPlatform values");
static_assert(std::is_same<decltype(&tPlatformInfo::getPlatform), tPlatform (*)()>::value,
              "getPlatform is a static member");
// The cast selects the overload with exactly these parameters, and without one the line does not
// compile.
static_assert(std::is_same<decltype(static_cast<u32 (*)(u32, char*, tStatus)>(copyOrvDirName)),
                           u32 (*)(u32, char*, tStatus)>::value,
              "buffer form signature");

TEST(EnvironmentInterface, NarrowQuellix32IsTheSameFunctionAcrossTheLibraryBoundary) {
  // The pointer's type picks the narrow overload; the bare name would be ambiguous.
  void (*plain)(tString&, tStatus&) = getQuellixDirectoryName;
  void (*thirtyTwo)(tString&, tStatus&) = getQuellix32DirectoryName;
  EXPECT_EQ(reinterpret_cast<void*>(plain), reinterpret_cast<void*>(thirtyTwo));
  void (*widePlain)(tWString&, tStatus&) = getQuellixDirectoryName;
  void (*wideThirtyTwo)(tWString&, tStatus&) = getQuellix32DirectoryName;
  EXPECT_NE(reinterpret_cast<void*>(widePlain), reinterpret_cast<void*>(wideThirtyTwo));
}

TEST(EnvironmentInterface, ReadsTheConfiguredDirectory) {
#if defined(_WIN32)
  const char* key = "SOFTWARE\\Corvane\\Common\\Installer";
  HKEY handle;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE,
                                           nullptr, &handle, nullptr));
  const char value[] = "C:\\Interface";
  // sizeof counts the terminating zero, which REG_SZ data includes.
  RegSetValueExA(handle, "ORVDIR", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
  RegCloseKey(handle);
#else
  ztest::tScratchDir dir;
  std::string file = dir / "store.reg";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // read. A 32-bit build looks under WOW6432Node, hence the pointer-size test.
  std::ofstream(file) << "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\"
                      << (sizeof(void*) == 4 ? "WOW6432Node\\" : "")
                      << "Corvane\\Common\\Installer]\n\"ORVDIR\"=\"C:\\\\Interface\"\n";
  ztest::tScopedEnvironment env("ZORAKU_REGISTRY", file.c_str());
#endif
  tStatus status = 0;
  // The starting text shows that the result is appended and does not replace what was there.
  tString directory("dir=");
  getOrvDirectoryName(directory, status);
  EXPECT_EQ(0, status);
  EXPECT_STREQ("dir=C:\\Interface", directory.c_str());
  char buffer[32];
  // "C:\Interface" has 12 characters, and the returned count includes the terminating zero, so 13.
  EXPECT_EQ(13u, copyOrvDirName(sizeof buffer, buffer, 0));
#if defined(_WIN32)
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane");
#endif
}

}  // namespace
