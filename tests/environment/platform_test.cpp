// Platform identification over a scripted system behind the seam, and on the real system.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <zoraku/environment.h>

#include "os/system.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/utsname.h>
#endif

namespace {

using namespace nZORAK100;

// What the scripted system answers, and what it was asked.
struct tScript {
  bool versionSucceeds = true;
  u32 major = 0, minor = 0;
  bool hasWow64Query = true;
  bool wow64Succeeds = true;
  i32 wow64 = 0;

  std::vector<std::string> asked;
  // Starts false, so a version query that never happens fails the check as well.
  bool recordWasClean = false;
};

// The table holds plain function pointers that carry no state, so they reach the current script
// through this global.
tScript* gScript = nullptr;
// Only its address matters: it marks the query that scriptedFind handed out.
int gQueryToken;

i32 scriptedVersion(nOs::tVersionRecord* record) {
  gScript->asked.push_back("version");
  // The record arrives with its size set and every other byte zero.
  nOs::tVersionRecord clean;
  // Clearing the whole record covers any padding too, so memcmp can compare every byte.
  std::memset(&clean, 0, sizeof clean);
  clean.size = 148;
  // Compared before the answer is written below, which would change the record.
  gScript->recordWasClean = std::memcmp(&clean, record, sizeof clean) == 0;
  if (!gScript->versionSucceeds) return 0;
  record->majorVersion = gScript->major;
  record->minorVersion = gScript->minor;
  record->buildNumber = 7601;
  return 1;
}

// Null stands for a system that does not offer the query.
void* scriptedFind() {
  gScript->asked.push_back("find");
  return gScript->hasWow64Query ? &gQueryToken : nullptr;
}

i32 scriptedCall(void* query, i32* wow64) {
  // A wrong pointer leaves a different text in asked, so the comparison of the call list fails.
  gScript->asked.push_back(query == &gQueryToken ? "call" : "call with a stray query");
  if (!gScript->wow64Succeeds) {
    *wow64 = 1;  // a failing call's answer must not count
    return 0;
  }
  *wow64 = gScript->wow64;
  return 1;
}

// Puts the scripted functions in place for one scope. It keeps only a pointer to the script, which
// must outlive it, as the tests ensure by declaring the script first.
class tScriptedSystem {
 public:
  explicit tScriptedSystem(tScript& script) : guard_(nOs::systemCalls()) {
    gScript = &script;
    nOs::systemCalls().getVersion = scriptedVersion;
    nOs::systemCalls().findWow64Query = scriptedFind;
    nOs::systemCalls().callWow64Query = scriptedCall;
  }
  ~tScriptedSystem() { gScript = nullptr; }

 private:
  nOs::tOsOverride<nOs::tSystemCalls> guard_;
};

TEST(Platform, VersionThresholdsInANativeProcess) {
  struct tCase {
    u32 major, minor;
    tPlatform expected;
  };
  const tCase cases[] = {
      {0, 0, kPlatformOlderWindows},
      {4, 10, kPlatformOlderWindows},
      {5, 0, kPlatformOlderWindows},
      {5, 1, kPlatformWindowsXP},
      {5, 2, kPlatformWindowsXP},
      {5, 99, kPlatformWindowsXP},
      {6, 0, kPlatformWindowsVistaOrLater},
      {6, 1, kPlatformWindowsVistaOrLater},
      {10, 0, kPlatformWindowsVistaOrLater},
      {4294967295u, 0, kPlatformWindowsVistaOrLater},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    tScript script;
    script.major = c.major;
    script.minor = c.minor;
    tScriptedSystem system(script);
    EXPECT_EQ(c.expected, tPlatformInfo::getPlatform());
    EXPECT_TRUE(script.recordWasClean);
    EXPECT_EQ((std::vector<std::string>{"version", "find", "call"}), script.asked);
  }
}

TEST(Platform, ThirtyTwoBitProcessOnASixtyFourBitSystemOverridesTheVersion) {
  // The set includes 5.0, which by version alone would be older Windows.
  for (u32 major : {5u, 6u, 10u}) {
    for (u32 minor : {0u, 1u, 2u}) {
      tScript script;
      script.major = major;
      script.minor = minor;
      script.wow64 = 1;
      tScriptedSystem system(script);
      EXPECT_EQ(kPlatformWow64, tPlatformInfo::getPlatform()) << major << "." << minor;
    }
  }
  // With no version delivered the numbers stay 0.0, yet the 64-bit answer still decides.
  tScript unreadable;
  unreadable.versionSucceeds = false;
  unreadable.wow64 = 1;
  tScriptedSystem system(unreadable);
  EXPECT_EQ(kPlatformWow64, tPlatformInfo::getPlatform());
}

// Each block breaks one system call and expects the answer that the remaining information gives.
TEST(Platform, FailuresLeaveTheVersionResult) {
  {
    tScript script;  // the version query fails: 0.0
    script.versionSucceeds = false;
    script.major = 10;  // never delivered
    tScriptedSystem system(script);
    EXPECT_EQ(kPlatformOlderWindows, tPlatformInfo::getPlatform());
  }
  {
    tScript script;  // a system without the 64-bit query is never asked it
    script.major = 5;
    script.minor = 1;
    // wow64 is set to 1 as a trap: if the missing query were called anyway, asked would contain a
    // third entry.
    script.hasWow64Query = false;
    script.wow64 = 1;
    tScriptedSystem system(script);
    EXPECT_EQ(kPlatformWindowsXP, tPlatformInfo::getPlatform());
    EXPECT_EQ((std::vector<std::string>{"version", "find"}), script.asked);
  }
  {
    tScript script;  // the 64-bit query fails
    // scriptedCall stores 1 but returns 0, so the version result survives only if the return value
    // is checked before the flag.
    script.major = 6;
    script.wow64Succeeds = false;
    tScriptedSystem system(script);
    EXPECT_EQ(kPlatformWindowsVistaOrLater, tPlatformInfo::getPlatform());
  }
}

// The real system, against an answer the test works out on its own.
TEST(Platform, RealSystem) {
  tPlatform expected;
#if defined(_WIN32)
  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  expected = info.dwMajorVersion >= 6                               ? kPlatformWindowsVistaOrLater
             : info.dwMajorVersion == 5 && info.dwMinorVersion >= 1 ? kPlatformWindowsXP
                                                                    : kPlatformOlderWindows;
  BOOL wow64 = FALSE;
  if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) expected = kPlatformWow64;
#else
  struct utsname names;
  ASSERT_EQ(0, uname(&names));
  unsigned major = 0, minor = 0;
  ASSERT_EQ(2, std::sscanf(names.release, "%u.%u", &major, &minor)) << names.release;
  expected = major >= 6                 ? kPlatformWindowsVistaOrLater
             : major == 5 && minor >= 1 ? kPlatformWindowsXP
                                        : kPlatformOlderWindows;
  std::string machine = names.machine;
  if (sizeof(void*) == 4 && (machine == "x86_64" || machine == "aarch64"))
    expected = kPlatformWow64;
#endif
  EXPECT_EQ(expected, tPlatformInfo::getPlatform());
}

}  // namespace
