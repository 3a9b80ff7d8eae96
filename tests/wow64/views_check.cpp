// Which registry view the library reads, and which platform it reports, in the Wine prefix the
// test runs in (views.cmake writes the registry first). In the 64-bit prefix the two views
// hold different values: a 32-bit module must answer from the 32-bit view, as on 64-bit
// Windows, and report kPlatformWow64; a 64-bit module reads the directories from its own
// (64-bit) view and the timeout from the 32-bit one, as its access masks ask, and reports the
// version (it is no WoW64 process). In the 32-bit prefix there is one view.
#include <windows.h>

#include <zoraku/environment.h>
#include <zoraku/status.h>

#include "harness/zcheck.h"

namespace {

using namespace nZORAK100;

const char kInstaller[] = "SOFTWARE\\Corvane\\Common\\Installer";

// ORVDIR as one view holds it, read without the library.
void readView(REGSAM view, char* value, DWORD size) {
  value[0] = '\0';
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstaller, 0, KEY_READ | view, &key) != ERROR_SUCCESS) {
    return;
  }
  RegQueryValueExA(key, "ORVDIR", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
}

template <class C>
const char* narrowed(const C* wide, char* out, size_t size) {
  size_t i = 0;
  for (; wide[i] != 0 && i + 1 < size; ++i) out[i] = wide[i] < 0x80 ? char(wide[i]) : '?';
  out[i] = '\0';
  return out;
}

// Every form of every directory answers the values of the given tag, and the timeout is the
// given one.
void expectValuesOf(const char* tag, u32 timeout) {
  zcheck::tText orv, shared, quellix;
  orv.add("C:\\").add(tag).add("\\Orv");
  shared.add("C:\\").add(tag).add("\\Shared");
  quellix.add("C:\\").add(tag).add("\\Quellix");
  char buffer[64];
  ZCHECK_EQ(u32(orv.size() + 1), copyOrvDirName(sizeof buffer, buffer, 0));
  ZCHECK_STREQ(orv.c_str(), buffer);
  ZCHECK_EQ(u32(shared.size() + 1), copyOrvSharedDirName(sizeof buffer, buffer, 0));
  ZCHECK_STREQ(shared.c_str(), buffer);
  ZCHECK_EQ(u32(quellix.size() + 1), copyQuellixDirName(sizeof buffer, buffer, 0));
  ZCHECK_STREQ(quellix.c_str(), buffer);

  tStatus status = 0;
  tString narrow[4];
  getOrvDirectoryName(narrow[0], status);
  getOrvSharedDirectoryName(narrow[1], status);
  getQuellixDirectoryName(narrow[2], status);
  getQuellix32DirectoryName(narrow[3], status);
  tWString wide[5];
  getOrvDirectoryName(wide[0], status);
  getOrvSharedDirectoryName(wide[1], status);
  getOrvShared32DirectoryName(wide[2], status);
  getQuellixDirectoryName(wide[3], status);
  getQuellix32DirectoryName(wide[4], status);
  ZCHECK_EQ(0, status);
  ZCHECK_STREQ(orv.c_str(), narrow[0].c_str());
  ZCHECK_STREQ(shared.c_str(), narrow[1].c_str());
  ZCHECK_STREQ(quellix.c_str(), narrow[2].c_str());
  ZCHECK_STREQ(quellix.c_str(), narrow[3].c_str());
  const char* wideExpected[5] = {orv.c_str(), shared.c_str(), shared.c_str(), quellix.c_str(),
                                 quellix.c_str()};
  for (int i = 0; i < 5; ++i) {
    char text[64];
    ZCHECK_STREQ(wideExpected[i], narrowed(wide[i].c_str(), text, sizeof text));
  }
  ZCHECK_EQ(timeout, getNetworkConfigTimeoutMilliseconds());
  ZCHECK_EQ(timeout, getNetworkConfigTimeoutMilliseconds(17));
}

// Whichever view each value comes from, the registry holds two: the case proves nothing else.
void expectTwoViews() {
  char view32[64], view64[64];
  readView(KEY_WOW64_32KEY, view32, sizeof view32);
  readView(KEY_WOW64_64KEY, view64, sizeof view64);
  ZCHECK_STREQ("C:\\View32\\Orv", view32);
  ZCHECK_STREQ("C:\\View64\\Orv", view64);
}

void viewsOfTheWow64Prefix() {
  ZCHECK_OR_RETURN(sizeof(void*) == 4);
  expectTwoViews();
  expectValuesOf("View32", 3232);
  ZCHECK_EQ(kPlatformWow64, tPlatformInfo::getPlatform());
}

void viewsOfA64BitProcess() {
  ZCHECK_OR_RETURN(sizeof(void*) == 8);
  expectTwoViews();
  expectValuesOf("View64", 3232);
  ZCHECK_EQ(kPlatformWindowsVistaOrLater, tPlatformInfo::getPlatform());
  BOOL wow64 = TRUE;
  ZCHECK(IsWow64Process(GetCurrentProcess(), &wow64));
  ZCHECK_EQ(FALSE, wow64);
}

void viewOfThe32BitPrefix() {
  expectValuesOf("Single", 1616);
  ZCHECK_EQ(kPlatformWindowsVistaOrLater, tPlatformInfo::getPlatform());
}

const zcheck::tCase kCases[] = {
    {"views.wow64", viewsOfTheWow64Prefix},
    {"views.native64", viewsOfA64BitProcess},
    {"views.single", viewOfThe32BitPrefix},
};

}  // namespace

int main(int argc, char** argv) { return zcheck::run(kCases, argc, argv); }
