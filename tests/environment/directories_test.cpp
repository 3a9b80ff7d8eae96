// The directory readers and the timeout over an in-memory registry behind the seam: which
// places are read with which calls, the status rules, and every step failing on purpose.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <zoraku/environment.h>
#include <zoraku/status.h>

#include "environment/fake_registry.h"
#include "support/alloc_fail.h"
#include "support/status.h"

namespace {

using namespace nZORAK100;
using ztest::tFakeRegistry;

// The tests compare the recorded key path with these spellings, so the letter case counts: the
// timeout's key begins with `Software`, the directories' keys with `SOFTWARE`.
const char kInstaller[] = "SOFTWARE\\Corvane\\Common\\Installer";
const char kQuellix[] = "SOFTWARE\\Corvane\\Quellix\\CurrentVersion";
const char kTimeoutKey[] = "Software\\Corvane\\Quellix\\CurrentVersion";

std::string text(const tWString& s) { return ztest::narrowOf(s.c_str(), s.size()); }

// Appends through a string form and answers the text as ASCII, whatever the width.
typedef void (*tNarrowForm)(tString&, tStatus&);
typedef void (*tWideForm)(tWString&, tStatus&);

// One overload of a directory reader, with the place it should read. Exactly one of `narrow` and
// `wide` is set, and `run` and the tests take a null `narrow` to mean the wide form.
struct tStringForm {
  const char* name;
  tNarrowForm narrow;
  tWideForm wide;
  const char* key;
  const char* value;
};

// The readers are overloaded on the string type; the type of the member being initialized picks
// the overload, so a name in the wrong column would not compile or would name the other width.
const tStringForm kStringForms[] = {
    {"getOrvDirectoryName/narrow", getOrvDirectoryName, nullptr, kInstaller, "ORVDIR"},
    {"getOrvDirectoryName/wide", nullptr, getOrvDirectoryName, kInstaller, "ORVDIR"},
    {"getOrvSharedDirectoryName/narrow", getOrvSharedDirectoryName, nullptr, kInstaller,
     "ORVSHAREDDIR"},
    {"getOrvSharedDirectoryName/wide", nullptr, getOrvSharedDirectoryName, kInstaller,
     "ORVSHAREDDIR"},
    {"getOrvShared32DirectoryName/wide", nullptr, getOrvShared32DirectoryName, kInstaller,
     "ORVSHAREDDIR"},
    {"getQuellixDirectoryName/narrow", getQuellixDirectoryName, nullptr, kQuellix, "Path"},
    {"getQuellixDirectoryName/wide", nullptr, getQuellixDirectoryName, kQuellix, "Path"},
    {"getQuellix32DirectoryName/narrow", getQuellix32DirectoryName, nullptr, kQuellix, "Path"},
    {"getQuellix32DirectoryName/wide", nullptr, getQuellix32DirectoryName, kQuellix, "Path"},
};

// Runs a form on a string that starts as prefix; answers the resulting text.
std::string run(const tStringForm& form, tStatus& status, const std::string& prefix = "") {
  // The string starts with the prefix so that the result shows whether the reader appended to the
  // old text or replaced it. On a failure the prefix alone should come back.
  if (form.narrow != nullptr) {
    tString s(prefix.c_str());
    form.narrow(s, status);
    return std::string(s.c_str(), s.size());
  }
  std::basic_string<tWChar> w = ztest::wide(prefix);
  tWString s(w.c_str(), w.size());
  form.wide(s, status);
  return text(s);
}

// The three values differ, so a form that reads the wrong key or value name yields a visibly wrong
// text. `expectedValue` repeats these texts and must be changed together with them.
void fillAll(tFakeRegistry& registry) {
  registry.setText(kInstaller, "ORVDIR", "C:\\Corvane\\Main");
  registry.setText(kInstaller, "ORVSHAREDDIR", "C:\\Corvane\\Shared");
  registry.setText(kQuellix, "Path", "C:\\Corvane\\Quellix");
}

std::string expectedValue(const tStringForm& form) {
  if (std::strcmp(form.value, "ORVDIR") == 0) return "C:\\Corvane\\Main";
  if (std::strcmp(form.value, "ORVSHAREDDIR") == 0) return "C:\\Corvane\\Shared";
  return "C:\\Corvane\\Quellix";
}

TEST(DirectoryStringForms, EachReadsItsPlaceWithTheCallsOfItsWidth) {
  for (const tStringForm& form : kStringForms) {
    SCOPED_TRACE(form.name);
    tFakeRegistry registry;
    fillAll(registry);
    tStatus status = 0;
    EXPECT_EQ("pre;" + expectedValue(form), run(form, status, "pre;"));
    EXPECT_STATUS(0, status);

    // A size query (no buffer, size 0), then the read with n + 1, each on its own key.
    std::string open = form.narrow ? "openA" : "openW";
    std::string query = form.narrow ? "queryA" : "queryW";
    // The size the fake holds for this form's width. The second query has to offer one more than
    // this.
    uint32_t n =
        static_cast<uint32_t>(form.narrow ? registry.find(form.key, form.value)->narrow.size()
                                          : registry.find(form.key, form.value)->wide.size());
    // Two rounds of open, query and close make six calls, so the rounds start at indexes 0 and 3.
    // This is an ASSERT because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(6u, registry.calls.size());
    for (int i : {0, 3}) {
      EXPECT_EQ(open, registry.calls[i].what);
      EXPECT_EQ(form.key, registry.calls[i].path);
      EXPECT_EQ(0u, registry.calls[i].options);
      EXPECT_EQ(0x20019u, registry.calls[i].access);
      EXPECT_EQ(query, registry.calls[i + 1].what);
      EXPECT_EQ(form.value, registry.calls[i + 1].path);
      // The directory readers do not ask for the value's type, unlike the timeout reader, which
      // depends on it.
      EXPECT_FALSE(registry.calls[i + 1].type);
      EXPECT_EQ("close", registry.calls[i + 2].what);
    }
    EXPECT_FALSE(registry.calls[1].data);
    EXPECT_EQ(0u, registry.calls[1].size);
    EXPECT_TRUE(registry.calls[4].data);
    EXPECT_EQ(n + 1, registry.calls[4].size);
    EXPECT_EQ(0, registry.openKeys());
  }
}

TEST(DirectoryStringForms, ReadAfreshOnEveryCall) {
  tFakeRegistry registry;
  fillAll(registry);
  tStatus status = 0;
  tString first;
  getOrvDirectoryName(first, status);
  registry.setText(kInstaller, "ORVDIR", "D:\\Moved");
  tString second;
  getOrvDirectoryName(second, status);
  EXPECT_STREQ("C:\\Corvane\\Main", first.c_str());
  EXPECT_STREQ("D:\\Moved", second.c_str());
  // Two opens per call, one for the size and one for the read, times two calls: a remembered path
  // would show up as fewer than four.
  EXPECT_EQ(4, registry.opens());
}

// The typed pointers select the narrow overloads, and the addresses are compared, so matching
// behaviour alone is not what is tested.
TEST(DirectoryStringForms, NarrowQuellix32IsTheSameFunction) {
  void (*plain)(tString&, tStatus&) = getQuellixDirectoryName;
  void (*thirtyTwo)(tString&, tStatus&) = getQuellix32DirectoryName;
  EXPECT_EQ(reinterpret_cast<void*>(plain), reinterpret_cast<void*>(thirtyTwo));
}

// Status rules, for every form: a warning survives success and gives way to kStatusNotFound;
// an error on entry stops everything before the registry is touched.
TEST(DirectoryStringForms, StatusChaining) {
  struct tCase {
    const char* name;
    bool keyPresent;
    tStatus before;
    tStatus after;
    bool appends;
    bool touchesRegistry;
  };
  // Positive numbers such as 7 are warnings and negative ones are errors. The last row sets both
  // obstacles at once: -1 must survive, although the missing key would otherwise give
  // `kStatusNotFound`, because the first error is kept.
  const tCase cases[] = {
      {"warning kept on success", true, 7, 7, true, true},
      {"warning replaced when the key is missing", false, 7, kStatusNotFound, false, true},
      {"success, then key missing", false, 0, kStatusNotFound, false, true},
      {"error on entry", true, kStatusInvalidPath, kStatusInvalidPath, false, false},
      {"error on entry, key missing", false, -1, -1, false, false},
  };
  for (const tStringForm& form : kStringForms) {
    for (const tCase& c : cases) {
      SCOPED_TRACE(std::string(form.name) + ": " + c.name);
      tFakeRegistry registry;
      if (c.keyPresent) fillAll(registry);
      tStatus status = c.before;
      std::string result = run(form, status, "x");
      EXPECT_STATUS(c.after, status);
      EXPECT_EQ(c.appends ? "x" + expectedValue(form) : "x", result);
      EXPECT_EQ(c.touchesRegistry, !registry.calls.empty());
      EXPECT_EQ(0, registry.openKeys());
    }
  }
}

TEST(DirectoryStringForms, MissingValueInAnOpenKeyIsNotFound) {
  tFakeRegistry registry;
  // The key exists without the value, so the open succeeds and the query fails. The key opened by
  // then must still be closed, which the count at the end checks.
  registry.addKey(kInstaller);
  tStatus status = 3;
  tWString s;
  getOrvSharedDirectoryName(s, status);
  EXPECT_STATUS(kStatusNotFound, status);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(0, registry.openKeys());
}

TEST(DirectoryStringForms, EmptyValueAppendsNothing) {
  for (const tStringForm& form : kStringForms) {
    SCOPED_TRACE(form.name);
    tFakeRegistry registry;
    registry.setText(form.key, form.value, "");
    // An empty value is a success, not a missing one: 0 stays 0 and the warning 5 stays 5, both
    // for a string with text and for an empty one.
    for (tStatus before : {0, 5}) {
      tStatus status = before;
      EXPECT_EQ("kept", run(form, status, "kept"));
      EXPECT_STATUS(before, status);
      status = before;
      EXPECT_EQ("", run(form, status));
      EXPECT_STATUS(before, status);
    }
  }
}

// The text ends at its first zero, or at the end of the data actually read: never in the
// part of the buffer the registry did not write.
TEST(DirectoryStringForms, TextIsBoundedByTheBytesRead) {
  tFakeRegistry registry;
  registry.poisonTail = true;
  // Three bytes with no zero among them: the narrow text has to end after the third because that
  // is all the read delivered.
  registry.setBytes(kInstaller, "ORVDIR", 1, {'A', 'B', 'C'});
  // Wide: "AB" without a terminator, then an odd byte that is no whole unit.
  registry.setBytes(kQuellix, "Path", 1, {'A', 0, 'B', 0, 'C'});
  // As two-byte units this is `S`, zero, `Z`. The wide text ends at the zero unit, so the `Z`
  // behind it must not appear even though it was read.
  registry.setBytes(kInstaller, "ORVSHAREDDIR", 1, {'S', 0, 0, 0, 'Z', 0});

  tStatus status = 0;
  tString narrow;
  getOrvDirectoryName(narrow, status);
  EXPECT_EQ(std::string("ABC"), std::string(narrow.c_str(), narrow.size()));

  tWString wideText;
  getQuellixDirectoryName(wideText, status);
  EXPECT_EQ("AB", text(wideText));

  tWString stopsAtZero;
  getOrvSharedDirectoryName(stopsAtZero, status);
  EXPECT_EQ("S", text(stopsAtZero));
  EXPECT_STATUS(0, status);
}

// Each step failing: the status, an unchanged string, every key closed, no block kept.
TEST(DirectoryStringForms, FailureAtEachStep) {
  // The faults follow the order of a reader's work: open, size query, second open, read, with the
  // two allocations tested apart. Registry faults end in `kStatusNotFound`, memory faults in
  // `kStatusOutOfMemory`.
  enum tFault {
    kOpenFails,
    kSecondOpenFails,
    kSizeQueryFails,
    kValueGrows,
    kReadFails,
    kNoTemporaryBuffer,
    kStringCannotGrow
  };
  struct tCase {
    const char* name;
    tFault fault;
    tStatus expected;
  };
  const tCase cases[] = {
      {"open fails", kOpenFails, kStatusNotFound},
      {"second open fails", kSecondOpenFails, kStatusNotFound},
      {"size query fails", kSizeQueryFails, kStatusNotFound},
      {"value grows between the queries", kValueGrows, kStatusNotFound},
      {"read fails", kReadFails, kStatusNotFound},
      {"no memory for the temporary buffer", kNoTemporaryBuffer, kStatusOutOfMemory},
      {"the string cannot grow", kStringCannotGrow, kStatusOutOfMemory},
  };
  for (bool wideForm : {false, true}) {
    for (const tCase& c : cases) {
      SCOPED_TRACE(std::string(wideForm ? "wide: " : "narrow: ") + c.name);
      tFakeRegistry registry;
      fillAll(registry);
      switch (c.fault) {
        case kOpenFails:
          // The fault tables are indexed by the number of the call, counted from 1. Open 1 and
          // query 1 belong to the size round, open 2 and query 2 to the read.
          registry.failOpen[1] = nOs::kRegistryAccessDenied;
          break;
        case kSecondOpenFails:
          registry.failOpen[2] = nOs::kRegistryAccessDenied;
          break;
        case kSizeQueryFails:
          registry.failQuery[1] = nOs::kRegistryAccessDenied;
          break;
        case kReadFails:
          registry.failQuery[2] = nOs::kRegistryAccessDenied;
          break;
        case kValueGrows:
          // Replaces the value just before the second query, after the buffer was sized for the
          // first one: `C:\Corvane\Main` has 15 characters, the new path 21. The reader answers
          // `kStatusNotFound` instead of starting over with a larger buffer.
          registry.beforeQuery = [&registry](int query) {
            if (query == 2) registry.setText(kInstaller, "ORVDIR", "C:\\A\\Much\\Longer\\Path");
          };
          break;
        default:
          break;
      }
      tStatus status = 2;  // a warning, which every error replaces
      tString narrow("a");
      tWString wideString;
      wideString.push_back('a');
      size_t liveBefore = 0;
      {
        // A string that cannot grow must first need to: start it without spare room.
        unsigned failAt = c.fault == kNoTemporaryBuffer ? 1 : c.fault == kStringCannotGrow ? 2 : 0;
        if (c.fault == kStringCannotGrow) {
          narrow = tString();
          wideString = tWString();
        }
        // Counted after the strings are set up, so that their own blocks are in both counts and a
        // difference at the end can come only from the reader.
        liveBefore = ztest::liveBlocks();
        // The failure persists from the chosen allocation on, since a string that fails to get its
        // generous size tries again with the exact one and would absorb a single failure.
        ztest::tFailAllocation failing(failAt, true);
        if (wideForm) {
          getOrvDirectoryName(wideString, status);
        } else {
          getOrvDirectoryName(narrow, status);
        }
        if (failAt != 0) {
          // Shows that the planned allocation was reached; without this the case could pass with
          // no fault injected.
          EXPECT_GT(failing.injected(), 0u);
        }
      }
      EXPECT_STATUS(c.expected, status);
      // These strings were replaced by empty ones above, so unchanged means empty here and `a` in
      // the other cases.
      if (c.fault == kStringCannotGrow) {
        EXPECT_TRUE(wideForm ? wideString.empty() : narrow.empty());
        EXPECT_TRUE(wideForm ? wideString.isAllocationFailed() : narrow.isAllocationFailed());
      } else {
        EXPECT_EQ("a", wideForm ? text(wideString) : std::string(narrow.c_str()));
      }
      EXPECT_EQ(0, registry.openKeys());
      EXPECT_EQ(liveBefore, ztest::liveBlocks());
    }
  }
}

// The buffer forms take the status by value and so cannot report an error through it; the returned
// byte count is their whole answer.
struct tBufferForm {
  const char* name;
  u32 (*copy)(u32, char*, tStatus);
  const char* key;
  const char* value;
};

const tBufferForm kBufferForms[] = {
    {"copyOrvDirName", copyOrvDirName, kInstaller, "ORVDIR"},
    {"copyOrvSharedDirName", copyOrvSharedDirName, kInstaller, "ORVSHAREDDIR"},
    {"copyQuellixDirName", copyQuellixDirName, kQuellix, "Path"},
};

TEST(DirectoryBufferForms, CountsAndContents) {
  const std::string value = "C:\\Corvane\\Nineteen";  // 19 characters: 20 bytes with its NUL
  ASSERT_EQ(19u, value.size());
  for (const tBufferForm& form : kBufferForms) {
    SCOPED_TRACE(form.name);
    tFakeRegistry registry;
    registry.setText(form.key, form.value, value);

    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    // 19 characters and the NUL make 20 bytes, at indexes 0 to 19. The `#` still at index 20 shows
    // that nothing was written behind the text.
    EXPECT_EQ(20u, form.copy(sizeof buffer, buffer, 0));
    EXPECT_STREQ(value.c_str(), buffer);
    EXPECT_EQ('#', buffer[20]);

    // Too small: the size needed, whatever the status argument held.
    EXPECT_EQ(20u, form.copy(4, buffer, 0));
    EXPECT_EQ(20u, form.copy(4, buffer, 9));
    EXPECT_EQ(20u, form.copy(20, buffer, 0));

    // The reads went through the narrow calls with the caller's size, one key per call.
    ASSERT_GE(registry.calls.size(), 3u);
    EXPECT_EQ("openA", registry.calls[0].what);
    EXPECT_EQ(0x20019u, registry.calls[0].access);
    EXPECT_EQ("queryA", registry.calls[1].what);
    // The first query already carries the caller's buffer and its 64 bytes; unlike the string
    // forms, there is no separate size query before it.
    EXPECT_TRUE(registry.calls[1].data);
    EXPECT_EQ(64u, registry.calls[1].size);
    EXPECT_EQ(0, registry.openKeys());

    // A negative status argument: 0, no registry access, the buffer untouched.
    size_t callsBefore = registry.calls.size();
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(0u, form.copy(sizeof buffer, buffer, kStatusNotFound));
    EXPECT_EQ(0u, form.copy(sizeof buffer, buffer, -1));
    EXPECT_EQ(callsBefore, registry.calls.size());
    EXPECT_EQ('#', buffer[0]);
  }
}

TEST(DirectoryBufferForms, KeyMissingGivesZero) {
  for (const tBufferForm& form : kBufferForms) {
    SCOPED_TRACE(form.name);
    tFakeRegistry registry;
    char buffer[16] = "untouched";
    // 0 is also the answer to a negative status argument, so the count alone does not tell a
    // caller which of the two happened.
    EXPECT_EQ(0u, form.copy(sizeof buffer, buffer, 0));
    EXPECT_STREQ("untouched", buffer);
  }
}

TEST(DirectoryBufferForms, SizeQueryWithNoBuffer) {
  tFakeRegistry registry;
  registry.setText(kQuellix, "Path", "C:\\Q");
  // `C:\Q` has four characters, and the NUL makes five.
  EXPECT_EQ(5u, copyQuellixDirName(0, nullptr, 0));
}

// Each case is read twice: without an argument, where the fallback is 3000, and with 1234 as the
// fallback. A stored number that is accepted gives the same answer in both columns.
TEST(NetworkConfigTimeout, ValuesAndDefaults) {
  struct tCase {
    const char* name;
    std::function<void(tFakeRegistry&)> setUp;
    u32 parameterless;
    u32 withDefault;  // given 1234
  };
  const tCase cases[] = {
      {"key missing", [](tFakeRegistry&) {}, 3000, 1234},
      {"value missing", [](tFakeRegistry& r) { r.addKey(kTimeoutKey); }, 3000, 1234},
      {"REG_DWORD",
       [](tFakeRegistry& r) { r.setDword(kTimeoutKey, "NetworkConfigTimeout", 15000); }, 15000,
       15000},
      {"REG_DWORD 0 is 0",
       [](tFakeRegistry& r) { r.setDword(kTimeoutKey, "NetworkConfigTimeout", 0); }, 0, 0},
      {"REG_DWORD maximum",
       [](tFakeRegistry& r) { r.setDword(kTimeoutKey, "NetworkConfigTimeout", 0xFFFFFFFFu); },
       0xFFFFFFFFu, 0xFFFFFFFFu},
      {"text", [](tFakeRegistry& r) { r.setText(kTimeoutKey, "NetworkConfigTimeout", "5000"); },
       3000, 1234},
      {"four bytes of REG_BINARY",
       [](tFakeRegistry& r) {
         // The size is right for a number and the type is not, so this shows that the type alone
         // is enough to refuse the value.
         r.setBytes(kTimeoutKey, "NetworkConfigTimeout", 3, {1, 0, 0, 0});
       },
       3000, 1234},
      {"REG_DWORD_BIG_ENDIAN",
       [](tFakeRegistry& r) {
         // Refused by its type, not converted: with the bytes swapped it would read as 1.
         r.setBytes(kTimeoutKey, "NetworkConfigTimeout", 5, {0, 0, 0, 1});
       },
       3000, 1234},
      {"REG_DWORD too long for the buffer",
       [](tFakeRegistry& r) {
         // Eight bytes do not fit the four-byte buffer the reader offers, so the fallback applies
         // although the type is right.
         r.setBytes(kTimeoutKey, "NetworkConfigTimeout", 4, {1, 0, 0, 0, 0, 0, 0, 0});
       },
       3000, 1234},
      {"REG_DWORD of two bytes reads as the number they hold",
       [](tFakeRegistry& r) {
         // The low byte comes first: 0x10 and 0x27 give 0x2710, which is 10000. This works out
         // only if the two bytes the registry leaves unwritten are zero, so the reader's number
         // must start at 0.
         r.setBytes(kTimeoutKey, "NetworkConfigTimeout", 4, {0x10, 0x27});
       },
       10000, 10000},
      {"open fails",
       [](tFakeRegistry& r) {
         r.setDword(kTimeoutKey, "NetworkConfigTimeout", 9);
         // Both calls of the loop below use the same registry and open the key once each, so the
         // fault is set for opens 1 and 2. The stored 9 would show if a reader got past it.
         r.failOpen[1] = r.failOpen[2] = nOs::kRegistryAccessDenied;
       },
       3000, 1234},
      {"query fails",
       [](tFakeRegistry& r) {
         r.setDword(kTimeoutKey, "NetworkConfigTimeout", 9);
         r.failQuery[1] = r.failQuery[2] = nOs::kRegistryAccessDenied;
       },
       3000, 1234},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    tFakeRegistry registry;
    c.setUp(registry);
    EXPECT_EQ(c.parameterless, getNetworkConfigTimeoutMilliseconds());
    EXPECT_EQ(c.withDefault, getNetworkConfigTimeoutMilliseconds(1234));
    EXPECT_EQ(0, registry.openKeys());
  }
}

TEST(NetworkConfigTimeout, ReadsTheThirtyTwoBitViewThroughTheWideCalls) {
  tFakeRegistry registry;
  registry.setDword(kTimeoutKey, "NetworkConfigTimeout", 42);
  EXPECT_EQ(42u, getNetworkConfigTimeoutMilliseconds(7));
  // One open, one query and one close: the number has a fixed size, so no size query comes first.
  ASSERT_EQ(3u, registry.calls.size());
  EXPECT_EQ("openW", registry.calls[0].what);
  EXPECT_EQ(kTimeoutKey, registry.calls[0].path);
  EXPECT_EQ(0u, registry.calls[0].options);
  // Differs from the directory readers' 0x20019 in the single bit 0x200, which selects the 32-bit
  // view of the registry.
  EXPECT_EQ(0x20219u, registry.calls[0].access);
  EXPECT_EQ("queryW", registry.calls[1].what);
  EXPECT_EQ("NetworkConfigTimeout", registry.calls[1].path);
  EXPECT_TRUE(registry.calls[1].data);
  EXPECT_TRUE(registry.calls[1].type);
  EXPECT_EQ(4u, registry.calls[1].size);
  EXPECT_EQ("close", registry.calls[2].what);
}

}  // namespace
