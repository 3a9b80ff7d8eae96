// Out-of-memory sweeps over every public function that allocates: the containers' growth and
// copies, the registry string forms (over a registry that itself never allocates, and off
// Windows over the real configuration store), the directory listing in both widths and the
// tree removal. At every failing allocation: no crash, no leak, kStatusOutOfMemory wherever
// the failure can be reported, and nothing the caller held is lost.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zoraku/containers.h>
#include <zoraku/environment.h>
#include <zoraku/filesystem.h>
#include <zoraku/status.h>

#include "reliability/constant_registry.h"
#include "reliability/oom_sweep.h"
#include "support/env.h"
#include "support/scratch_dir.h"
#include "support/status.h"

using namespace nZORAK100;

namespace {

std::string narrow(const tString& s) { return std::string(s.c_str(), s.size()); }
std::u16string units(const tWString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.c_str()), s.size());
}
tWString wideOf(const std::string& ascii) {
  tWString w;
  for (char c : ascii) w.push_back(static_cast<tWChar>(static_cast<unsigned char>(c)));
  return w;
}
std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// ---- Containers ---------------------------------------------------------------------------
// Growth of a single string and a single list is swept by the container suite; these are
// the compound operations: copies and assignments of lists of strings, and wide text.

TEST(OutOfMemorySweep, WideStringGrowthAndCopies) {
  ztest::sweepAllocations("tWString append", [](ztest::tAllocationFault& fault) {
    tWString text = wideOf("kept in front");
    tWString tail = wideOf(std::string(300, 'w'));
    fault.arm();
    bool ok = text.append(tail);
    fault.disarm();
    EXPECT_EQ(ok ? u16("kept in front" + std::string(300, 'w')) : u16("kept in front"),
              units(text));
    EXPECT_EQ(!ok, text.isAllocationFailed());
    if (fault.persistent() && fault.injected()) {
      EXPECT_FALSE(ok);
    }
  });
  tWString source = wideOf(std::string(100, 's'));
  ztest::sweepAllocations("tWString assignment", [&](ztest::tAllocationFault& fault) {
    tWString target = wideOf("old");
    fault.arm();
    target = source;
    fault.disarm();
    if (target.isAllocationFailed()) {
      EXPECT_EQ(u16("old"), units(target));
    } else {
      EXPECT_TRUE(target == source);
    }
    EXPECT_EQ(fault.injected(), target.isAllocationFailed());
  });
}

TEST(OutOfMemorySweep, ListCopiesAndAssignmentsKeepEveryEntry) {
  tVector<tString> source;
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(source.push_back(tString(std::string(30, 'a' + i).c_str())));
  ztest::sweepAllocations("tVector<tString> copy assignment", [&](ztest::tAllocationFault& fault) {
    tVector<tString> target;
    ASSERT_TRUE(target.push_back(tString("first")));
    ASSERT_TRUE(target.push_back(tString("second")));
    fault.arm();
    target = source;
    fault.disarm();
    if (fault.injected()) {
      // A list copy has no retry: any failure keeps the old entries and raises the mark.
      ASSERT_EQ(2u, target.size());
      EXPECT_EQ("first", narrow(target[0]));
      EXPECT_EQ("second", narrow(target[1]));
      EXPECT_TRUE(target.isAllocationFailed());
    } else {
      EXPECT_TRUE(target == source);
      EXPECT_FALSE(target.isAllocationFailed());
    }
    EXPECT_FALSE(source.isAllocationFailed());
  });
  ztest::sweepAllocations("tVector<tWString> push_back", [](ztest::tAllocationFault& fault) {
    tVector<tWString> list;
    ASSERT_TRUE(list.push_back(wideOf("kept")));
    std::vector<tWString> entries;
    for (int i = 0; i < 20; ++i) entries.push_back(wideOf(std::string(20 + i, 'e')));
    std::vector<std::u16string> expected = {u16("kept")};
    fault.arm();
    for (const tWString& entry : entries) {
      if (list.push_back(entry)) expected.push_back(units(entry));
    }
    fault.disarm();
    ASSERT_EQ(expected.size(), list.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], units(list[i]));
  });
}

// ---- Registry string forms --------------------------------------------------------------
// Over the constant registry, which never allocates: every failure of a sweep is one of the
// string form's own.

const char* const kDirectoryText = ztest::kConstantDirectory;
const size_t kDirectoryBytes = sizeof ztest::kConstantDirectory;

std::u16string directoryUnits() { return u16(kDirectoryText); }

using ztest::tConstantRegistry;

typedef void (*tNarrowForm)(tString&, tStatus&);
typedef void (*tWideForm)(tWString&, tStatus&);

struct tNarrowCase {
  const char* name;
  tNarrowForm form;
};
struct tWideCase {
  const char* name;
  tWideForm form;
};

const tNarrowCase kNarrowForms[] = {
    {"getOrvDirectoryName", getOrvDirectoryName},
    {"getOrvSharedDirectoryName", getOrvSharedDirectoryName},
    {"getQuellixDirectoryName", getQuellixDirectoryName},
    {"getQuellix32DirectoryName", getQuellix32DirectoryName},
};
const tWideCase kWideForms[] = {
    {"getOrvDirectoryName (wide)", getOrvDirectoryName},
    {"getOrvSharedDirectoryName (wide)", getOrvSharedDirectoryName},
    {"getOrvShared32DirectoryName (wide)", getOrvShared32DirectoryName},
    {"getQuellixDirectoryName (wide)", getQuellixDirectoryName},
    {"getQuellix32DirectoryName (wide)", getQuellix32DirectoryName},
};

// The outcomes a string form may have under a failing allocation: the directory appended and
// the status as it was, or kStatusOutOfMemory with the string as it was. A failure that
// persists can only be the second; a silent loss (status kept, text missing) is neither.
template <class tUnits>
void expectAppendedOrOutOfMemory(const ztest::tAllocationFault& fault, tStatus status,
                                 tStatus before, const tUnits& text, const tUnits& kept,
                                 const tUnits& appended, bool memoryOnly) {
  if (status == kStatusOutOfMemory) {
    EXPECT_EQ(kept, text);
    EXPECT_TRUE(fault.injected());
  } else if (!memoryOnly && status == kStatusNotFound) {
    // The configuration store could not open the key for want of memory.
    EXPECT_EQ(kept, text);
    EXPECT_TRUE(fault.injected());
  } else {
    EXPECT_STATUS(before, status);
    EXPECT_EQ(kept + appended, text);
    EXPECT_FALSE(fault.injected() && fault.persistent())
        << "a failure that persists went unreported";
  }
}

TEST(OutOfMemorySweep, RegistryStringFormsReportOutOfMemoryAndKeepTheString) {
  tConstantRegistry registry;
  const std::string kept = "kept in front: ";
  for (tStatus before : {tStatus(0), tStatus(7)}) {
    for (const tNarrowCase& c : kNarrowForms) {
      ztest::sweepAllocations(c.name, [&](ztest::tAllocationFault& fault) {
        tString directory(kept.c_str());
        tStatus status = before;
        fault.arm();
        c.form(directory, status);
        fault.disarm();
        expectAppendedOrOutOfMemory(fault, status, before, narrow(directory), kept,
                                    std::string(kDirectoryText), true);
      });
    }
    for (const tWideCase& c : kWideForms) {
      ztest::sweepAllocations(c.name, [&](ztest::tAllocationFault& fault) {
        tWString directory = wideOf(kept);
        tStatus status = before;
        fault.arm();
        c.form(directory, status);
        fault.disarm();
        expectAppendedOrOutOfMemory(fault, status, before, units(directory), u16(kept),
                                    directoryUnits(), true);
      });
    }
  }
}

#if !defined(_WIN32)
// The same forms over the real configuration store, whose open and queries allocate too: a
// store that cannot open the key for want of memory is a key that cannot be opened.
class tStoreFile {
 public:
  tStoreFile() : file_(scratch_ / "registry.reg"), environment_("ZORAKU_REGISTRY", file_.c_str()) {
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
    for (const char* view : {"", "WOW6432Node\\"}) {
      text +=
          std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\") + view + "Corvane\\Common\\Installer]\r\n";
      text += "\"ORVDIR\"=\"" + escaped() + "\"\r\n\"ORVSHAREDDIR\"=\"" + escaped() + "\"\r\n\r\n";
      text += std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\") + view +
              "Corvane\\Quellix\\CurrentVersion]\r\n";
      text += "\"Path\"=\"" + escaped() + "\"\r\n\"NetworkConfigTimeout\"=dword:00001234\r\n\r\n";
    }
    scratch_.makeFile("registry.reg", text);
  }

 private:
  static std::string escaped() {
    std::string out;
    for (const char* p = kDirectoryText; *p != '\0'; ++p) {
      if (*p == '\\') out += '\\';
      out += *p;
    }
    return out;
  }
  ztest::tScratchDir scratch_;
  std::string file_;
  ztest::tScopedEnvironment environment_;
};

TEST(OutOfMemorySweep, ConfigurationStoreQueriesFailCleanly) {
  tStoreFile store;
  const std::string kept = "kept: ";
  for (const tNarrowCase& c : kNarrowForms) {
    ztest::sweepAllocations(std::string(c.name) + " over the store",
                            [&](ztest::tAllocationFault& fault) {
                              tString directory(kept.c_str());
                              tStatus status = 0;
                              fault.arm();
                              c.form(directory, status);
                              fault.disarm();
                              expectAppendedOrOutOfMemory(fault, status, 0, narrow(directory), kept,
                                                          std::string(kDirectoryText), false);
                            });
  }
  for (const tWideCase& c : kWideForms) {
    ztest::sweepAllocations(std::string(c.name) + " over the store",
                            [&](ztest::tAllocationFault& fault) {
                              tWString directory = wideOf(kept);
                              tStatus status = 0;
                              fault.arm();
                              c.form(directory, status);
                              fault.disarm();
                              expectAppendedOrOutOfMemory(fault, status, 0, units(directory),
                                                          u16(kept), directoryUnits(), false);
                            });
  }
  ztest::sweepAllocations("copyOrvDirName over the store", [](ztest::tAllocationFault& fault) {
    char buffer[128];
    memset(buffer, '#', sizeof buffer);
    fault.arm();
    u32 count = copyOrvDirName(sizeof buffer, buffer, 0);
    fault.disarm();
    // The text; or, after a failure, 0 for a key that could not be opened (buffer untouched)
    // or the byte count as the failed query left it (the buffer's content undefined then).
    if (count == kDirectoryBytes) {
      EXPECT_EQ(0, memcmp(kDirectoryText, buffer, count));
    } else {
      EXPECT_TRUE(fault.injected()) << count;
      EXPECT_TRUE(count == 0 || count == sizeof buffer) << count;
      if (count == 0) {
        EXPECT_EQ('#', buffer[0]);
      }
    }
  });
  ztest::sweepAllocations(
      "getNetworkConfigTimeoutMilliseconds over the store", [](ztest::tAllocationFault& fault) {
        fault.arm();
        u32 timeout = getNetworkConfigTimeoutMilliseconds(77);
        fault.disarm();
        // The value, or the default on any failure; never anything else.
        EXPECT_TRUE(timeout == 0x1234 || (timeout == 77 && fault.injected())) << timeout;
      });
  ztest::sweepAllocations("diagnoseConfigurationStore", [](ztest::tAllocationFault& fault) {
    u32 line = 9, column = 9;
    fault.arm();
    tStoreCondition condition = diagnoseConfigurationStore(&line, &column);
    fault.disarm();
    // Readable, or out of memory when an allocation failed; never malformed.
    EXPECT_TRUE(condition == kStoreReadable || (condition == kStoreOutOfMemory && fault.injected()))
        << condition;
    EXPECT_EQ(0u, line);
    EXPECT_EQ(0u, column);
  });
}
#endif

// ---- Directory listing and tree removal --------------------------------------------------

std::vector<std::string> entryNames(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char name[64];
    snprintf(name, sizeof name, "entry %02d with a name long enough to grow.txt", i);
    names.push_back(name);
  }
  return names;
}

TEST(OutOfMemorySweep, ListingKeepsTheCallersEntriesAndReportsOutOfMemory) {
  ztest::tScratchDir scratch;
  const std::vector<std::string> files = entryNames(40);
  for (const std::string& f : files) scratch.makeFile(f);
  const std::vector<std::string> before = {"one", "two", "three"};

  for (i32 flags : {0, 1}) {
    std::set<std::string> expected;
    for (const std::string& f : files) expected.insert(flags ? f : scratch.path() + "/" + f);
    ztest::sweepAllocations(
        flags ? "getFilenamesInDirectory, names" : "getFilenamesInDirectory, paths",
        [&](ztest::tAllocationFault& fault) {
          tString directory(scratch.path().c_str());
          tString pattern("*.txt");
          tVector<tString> names;
          for (const std::string& b : before) ASSERT_TRUE(names.push_back(tString(b.c_str())));
          tStatus status = 0;
          fault.arm();
          getFilenamesInDirectory(directory, pattern, names, status, flags);
          fault.disarm();
          ASSERT_GE(names.size(), before.size());
          for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i], narrow(names[i]));
          std::set<std::string> found;
          for (size_t i = before.size(); i < names.size(); ++i) {
            std::string entry = narrow(names[i]);
            EXPECT_EQ(1u, expected.count(entry)) << "not an entry of the directory: " << entry;
            EXPECT_TRUE(found.insert(entry).second) << "listed twice: " << entry;
          }
          if (status == kStatusOutOfMemory) {
            EXPECT_TRUE(fault.injected());
          } else {
            EXPECT_STATUS(0, status);
            EXPECT_EQ(expected, found);
            EXPECT_FALSE(fault.injected() && fault.persistent());
          }
        });
  }
}

TEST(OutOfMemorySweep, WideListingKeepsTheCallersEntriesAndReportsOutOfMemory) {
  ztest::tScratchDir scratch;
  const std::vector<std::string> files = entryNames(40);
  for (const std::string& f : files) scratch.makeFile(f);
  std::set<std::u16string> expected;
  for (const std::string& f : files) expected.insert(u16(f));
  ztest::sweepAllocations("getFilenamesInDirectory (wide)", [&](ztest::tAllocationFault& fault) {
    tWString directory = wideOf(scratch.path());
    tWString pattern = wideOf("*.txt");
    tVector<tWString> names;
    ASSERT_TRUE(names.push_back(wideOf("kept")));
    tStatus status = 0;
    fault.arm();
    getFilenamesInDirectory(directory, pattern, names, status, 1);
    fault.disarm();
    ASSERT_GE(names.size(), 1u);
    EXPECT_EQ(u16("kept"), units(names[0]));
    std::set<std::u16string> found;
    for (size_t i = 1; i < names.size(); ++i) {
      EXPECT_EQ(1u, expected.count(units(names[i])));
      EXPECT_TRUE(found.insert(units(names[i])).second);
    }
    if (status == kStatusOutOfMemory) {
      EXPECT_TRUE(fault.injected());
    } else {
      EXPECT_STATUS(0, status);
      EXPECT_EQ(expected, found);
    }
  });
}

TEST(OutOfMemorySweep, TreeRemovalStopsWithOutOfMemoryAndLeavesNothingHalfDone) {
  ztest::tScratchDir scratch;
  scratch.makeFile("outside.txt", "must stay");
  // Wide enough that the walk's name buffer grows, deep enough that it nests.
  const std::vector<std::string> names = entryNames(300);
  ztest::sweepAllocations("removeDirectoryTree", [&](ztest::tAllocationFault& fault) {
    scratch.makeDir("tree");
    scratch.makeDir("tree/a");
    scratch.makeDir("tree/a/b");
    scratch.makeFile("tree/a/b/leaf");
    for (const std::string& n : names) scratch.makeFile("tree/a/" + n);
    scratch.makeFile("tree/top file");
    tString path((scratch / "tree").c_str());
    tStatus status = 0;
    fault.arm();
    u32 removed = removeDirectoryTree(path, status);
    fault.disarm();
    EXPECT_TRUE(scratch.exists("outside.txt"));
    if (status == kStatusOutOfMemory) {
      EXPECT_TRUE(fault.injected());
      EXPECT_EQ(0u, removed);
      EXPECT_TRUE(scratch.exists("tree"));
      // What is left is an ordinary tree: a second removal takes it all.
      tStatus again = 0;
      EXPECT_EQ(1u, removeDirectoryTree(path, again));
      EXPECT_STATUS(0, again);
    } else {
      EXPECT_STATUS(0, status);
      EXPECT_EQ(1u, removed);
      EXPECT_FALSE(fault.injected() && fault.persistent());
    }
    EXPECT_FALSE(scratch.exists("tree"));
    if (scratch.exists("tree")) ztest::removeTreeForTests(scratch / "tree");
  });
}

// The path queries and single changes never allocate: there is nothing to sweep, and that is
// worth holding.
TEST(OutOfMemorySweep, PathQueriesAndSingleChangesDoNotAllocate) {
  ztest::tScratchDir scratch;
  scratch.makeFile("file");
  tString file((scratch / "file").c_str());
  tString dir((scratch / "made").c_str());
  tWString wideFile = wideOf(scratch / "file");
  uint64_t calls = nTAVIRU100::tavMemAllocationCalls();
  tStatus status = 0;
  EXPECT_EQ(1u, pathExists(file));
  EXPECT_EQ(1u, pathExists(wideFile));
  EXPECT_EQ(0u, isDirectory(file, status));
  EXPECT_EQ(0u, isSymlink(file));
  EXPECT_EQ(1u, createDirectory(dir, status));
  EXPECT_EQ(1u, removeFileOrDirectory(dir, status));
  EXPECT_EQ(1u, removeDirectoryTree(file, status));
  EXPECT_STATUS(0, status);
  EXPECT_EQ(calls, nTAVIRU100::tavMemAllocationCalls());
}

class tSummary : public ::testing::Environment {
 public:
  void TearDown() override {
    unsigned points = 0;
    for (const auto& sweep : ztest::sweepTotals()) {
      printf("  %-58s %4u allocation points\n", sweep.first.c_str(), sweep.second);
      points += sweep.second;
    }
    printf("out-of-memory sweeps: %zu calls, %u allocation points\n", ztest::sweepTotals().size(),
           points);
  }
};
const ::testing::Environment* const kSummary = ::testing::AddGlobalTestEnvironment(new tSummary);

}  // namespace
