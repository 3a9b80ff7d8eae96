// getFilenamesInDirectory: the texts it reports, the checks before the search, the outcomes
// of the search, and failures injected through the OS seam and the allocator.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <zoraku/filesystem.h>

#include "fs_test_support.h"
#include "os/fs.h"
#include "os/seam.h"
#include "support/alloc_fail.h"
#include "support/scratch_dir.h"
#include "support/status.h"

#if defined(_WIN32)
#include <windows.h>
#endif

using namespace nZORAK100;
using ztest::sorted;
using ztest::strings;
using ztest::text;

namespace {

// ---- Seam spies ----------------------------------------------------------------------

nOs::tFsCalls gReal;
// Counts the narrow and the wide form together. The tSeamSpy constructor sets it to zero, so a
// test reads the count since its latest spy.
int gFindFirstCalls = 0;
int gFindCloseCalls = 0;
int gNextBeforeBreak = 0;  // findNext calls that still work before the walk breaks off
// The code failingFindFirstA answers. A test sets it after installing that function and before the
// call.
u32 gStartError = 0;

// Counts, then passes on to the call saved in gReal, so the search still runs against the real
// directory.
u32 countingFindFirstA(const char* searchText, nOs::tFindRecordA& record) {
  ++gFindFirstCalls;
  return gReal.findFirstA(searchText, record);
}
u32 countingFindFirstW(const tWChar* searchText, nOs::tFindRecordW& record) {
  ++gFindFirstCalls;
  return gReal.findFirstW(searchText, record);
}
// Starts no search at all and leaves record untouched, so there is nothing that a later close
// could belong to.
u32 failingFindFirstA(const char*, nOs::tFindRecordA&) {
  ++gFindFirstCalls;
  return gStartError;
}
// The counter is tested before it drops: with gNextBeforeBreak at 1 the first call reaches the
// real function and the second answers 59.
u32 breakingFindNextA(nOs::tFindRecordA& record) {
  if (gNextBeforeBreak-- > 0) return gReal.findNextA(record);
  return 59;  // ERROR_UNEXP_NET_ERR: the walk breaks off
}
void countingFindCloseA(nOs::tFindRecordA& record) {
  ++gFindCloseCalls;
  gReal.findCloseA(record);
}

// Redirects the OS table to the counting functions for a test. The counters and gReal are globals,
// so one spy at a time may be in use. findNextA and findCloseW are not redirected, and
// gNextBeforeBreak and gStartError are not reset: a test that needs them sets them after making
// the spy.
class tSeamSpy {
 public:
  tSeamSpy() : guard_(nOs::fsCalls()) {
    gReal = guard_.original();
    gFindFirstCalls = gFindCloseCalls = 0;
    nOs::fsCalls().findFirstA = countingFindFirstA;
    nOs::fsCalls().findFirstW = countingFindFirstW;
    nOs::fsCalls().findCloseA = countingFindCloseA;
  }

 private:
  nOs::tOsOverride<nOs::tFsCalls> guard_;
};

// ---- Fixture -----------------------------------------------------------------------------

class ListingTest : public ::testing::Test {
 protected:
  // Four entries, which become six in a listing of "*" because "." and ".." are reported as well.
  // Several tests depend on these exact names and on that count.
  void SetUp() override {
    scratch.makeFile("a.txt");
    scratch.makeFile("b.txt");
    scratch.makeFile("c.ini");
    scratch.makeDir("sub");
  }

  // Runs the narrow form on a fresh list. The names come back in the order of the search, which is
  // not fixed, so callers with more than one match sort them. status goes in as the caller left
  // it, which lets a test start from a warning or an error.
  std::vector<std::string> list(const std::string& directory, const std::string& pattern, i32 flags,
                                tStatus& status) {
    tVector<tString> names;
    getFilenamesInDirectory(text(directory), text(pattern), names, status, flags);
    return strings(names);
  }

  ztest::tScratchDir scratch;
};

std::string withBackslashes(std::string path) {
  // Starts at 1 so that a leading slash stays: "/tmp/x" becomes "/tmp\x". A text that begins with
  // a backslash would be refused before the search.
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] == '/') path[i] = '\\';
  }
  return path;
}

TEST_F(ListingTest, ReportsFullPathsWithForwardSlashesWhateverTheCallerUsed) {
  const std::string base = scratch.path() + "/";
  for (const std::string& directory :
       {scratch.path(), withBackslashes(scratch.path()), withBackslashes(scratch.path()) + "\\"}) {
    tStatus status = 0;
    // All three spellings of the directory must give the same texts, built on base with forward
    // slashes and a single separator before the name.
    EXPECT_EQ(sorted(list(directory, "*.txt", 0, status)),
              (std::vector<std::string>{base + "a.txt", base + "b.txt"}))
        << directory;
    EXPECT_STATUS(0, status);
  }
}

TEST_F(ListingTest, FlagsBitZeroAloneChoosesBareNames) {
  struct {
    i32 flags;
    // The values separate bit 0 from its neighbours: 2 and 0x7FFFFFFE have other bits set and
    // still give full paths, while 3 and -1 have bit 0 set and give bare names.
    bool bare;
  } cases[] = {{0, false}, {1, true}, {2, false}, {3, true}, {-1, true}, {0x7FFFFFFE, false}};
  for (const auto& c : cases) {
    tStatus status = 0;
    std::string prefix = c.bare ? "" : scratch.path() + "/";
    EXPECT_EQ(sorted(list(scratch.path(), "*.ini", c.flags, status)),
              std::vector<std::string>{prefix + "c.ini"})
        << "flags " << c.flags;
    EXPECT_STATUS(0, status);
  }
}

TEST_F(ListingTest, AClosingSeparatorIsNotDoubled) {
  for (const std::string& directory : {scratch.path() + "/", scratch.path() + "\\"}) {
    tStatus status = 0;
    // One file matches, so the result needs no sorting. A doubled separator would show as
    // "//c.ini".
    EXPECT_EQ(list(directory, "c.ini", 0, status),
              std::vector<std::string>{scratch.path() + "/c.ini"})
        << directory;
  }
}

TEST_F(ListingTest, RepeatedSeparatorsInsideTheDirectoryStandAsTheyAre) {
  // The text leads into sub and back out, so c.ini is found in the scratch directory itself. The
  // report repeats the caller's spelling, with "//" and ".." unresolved.
  std::string directory = scratch.path() + "//sub/..";
  tStatus status = 0;
  EXPECT_EQ(list(directory, "c.ini", 0, status), std::vector<std::string>{directory + "/c.ini"});
  EXPECT_STATUS(0, status);
}

TEST_F(ListingTest, StarReportsEveryEntryWithDotAndDotDot) {
  tStatus status = 0;
  // Bare names keep the expected list independent of where the scratch directory lies.
  EXPECT_EQ(sorted(list(scratch.path(), "*", 1, status)),
            (std::vector<std::string>{".", "..", "a.txt", "b.txt", "c.ini", "sub"}));
  EXPECT_STATUS(0, status);
  // "*.*" means every name too, with or without a dot.
  EXPECT_EQ(sorted(list(scratch.path(), "*.*", 1, status)),
            (std::vector<std::string>{".", "..", "a.txt", "b.txt", "c.ini", "sub"}));
}

TEST_F(ListingTest, APatternWithADirectoryPartSearchesThatDirectory) {
  scratch.makeFile("sub/inner.txt");
  tStatus status = 0;
  // The folder in the pattern steers the search but is absent from the report: the name found is
  // joined to the directory argument, giving scratch/inner.txt rather than scratch/sub/inner.txt.
  EXPECT_EQ(list(scratch.path(), "sub/*.txt", 0, status),
            std::vector<std::string>{scratch.path() + "/inner.txt"});
  EXPECT_EQ(list(scratch.path(), "sub/inner.txt", 1, status),
            std::vector<std::string>{"inner.txt"});
  EXPECT_STATUS(0, status);
}

TEST_F(ListingTest, EntriesAlreadyInTheListStayInFront) {
  tVector<tString> names;
  for (const char* s : {"first", "second", "third"}) ASSERT_TRUE(names.push_back(tString(s)));
  tStatus status = 0;
  getFilenamesInDirectory(text(scratch.path()), text("*.txt"), names, status, 1);
  std::vector<std::string> got = strings(names);
  // Three entries from before plus two matches. The front is compared in order, the tail after
  // sorting, since the order of the matches is not promised.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 3),
            (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(sorted(std::vector<std::string>(got.begin() + 3, got.end())),
            (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(ListingTest, NoMatchChangesNothingAndClearsTheLastError) {
  tVector<tString> names;
  ASSERT_TRUE(names.push_back(tString("kept")));
  tStatus status = 0;
  // 77 is planted so that the zero read afterwards must come from the call itself and not from an
  // earlier success.
  ztest::setLastError(77);
  getFilenamesInDirectory(text(scratch.path()), text("*.none"), names, status, 0);
  EXPECT_STATUS(0, status);
  EXPECT_EQ(strings(names), std::vector<std::string>{"kept"});
  EXPECT_EQ(ztest::lastError(), 0u);
}

TEST_F(ListingTest, AMissingDirectoryIsNotFound) {
  // Two ways to have no directory: a name that does not exist, and a file standing where a
  // directory is expected. Both must give the same status.
  for (const std::string& directory : {scratch / "missing", scratch / "a.txt"}) {
    tVector<tString> names;
    tStatus status = 0;
    ztest::setLastError(77);
    getFilenamesInDirectory(text(directory), text("*"), names, status, 0);
    EXPECT_STATUS(kStatusNotFound, status) << directory;
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(ztest::lastError(), 0u);
  }
}

TEST_F(ListingTest, TextsThatDoNotBeginWithALetterAreRefusedWithoutASearch) {
  tSeamSpy spy;
  // The last text begins with the byte 0xC3, a letter in UTF-8 but not an ASCII one. "/" and "//"
  // are refused on every system, although a path such as "/x" passes off Windows.
  const char* refused[] = {
      "\\\\server\\share", "//server/share", ".", "./x", "..", "1dir", "_x", "\\x", "/", "//",
      "\xC3\x89tude"};
  for (const char* directory : refused) {
    tVector<tString> names;
    tStatus status = 0;
    ztest::setLastError(77);
    getFilenamesInDirectory(tString(directory), text("*"), names, status, 0);
    EXPECT_STATUS(kStatusInvalidPath, status) << directory;
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(ztest::lastError(), 77u) << "the last error is left alone before the search";
  }
  // The count runs over the whole loop, so none of the texts may have reached the search.
  EXPECT_EQ(gFindFirstCalls, 0);
}

TEST_F(ListingTest, ARootAnchoredPathIsAdmittedOnlyOffWindows) {
  tSeamSpy spy;
  tVector<tString> names;
  tStatus status = 0;
  // The name does not exist, so off Windows the status tells the two outcomes apart: not found
  // means that the text passed the check and a search was started.
  getFilenamesInDirectory(tString("/x-does-not-exist"), text("*"), names, status, 0);
#if defined(_WIN32)
  EXPECT_STATUS(kStatusInvalidPath, status);
  EXPECT_EQ(gFindFirstCalls, 0);
#else
  EXPECT_STATUS(kStatusNotFound, status);
  EXPECT_EQ(gFindFirstCalls, 1);
#endif
}

TEST_F(ListingTest, ARelativeDirectoryIsSearchedFromTheCurrentDirectory) {
  tStatus status = 0;
  // Under a name that begins with a letter; the search itself finds nothing there.
  EXPECT_TRUE(list("zoraku-no-such-folder", "*", 0, status).empty());
  EXPECT_STATUS(kStatusNotFound, status);
}

TEST_F(ListingTest, AnEmptyDirectoryTextIsNotFoundEvenOverAWarning) {
  tSeamSpy spy;
  // A positive status is a warning and does not stop the call. The empty text then replaces 12
  // with the error, still without a search.
  tStatus status = 12;
  EXPECT_TRUE(list("", "*", 0, status).empty());
  EXPECT_STATUS(kStatusNotFound, status);
  EXPECT_EQ(gFindFirstCalls, 0);
}

TEST_F(ListingTest, ANegativeStatusStopsEverything) {
  tSeamSpy spy;
  tVector<tString> names;
  // A status that is already an error comes back unchanged, and the list and the last error stay
  // as they were.
  tStatus status = kStatusInvalidState;
  ztest::setLastError(77);
  getFilenamesInDirectory(text(scratch.path()), text("*"), names, status, 0);
  EXPECT_STATUS(kStatusInvalidState, status);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(ztest::lastError(), 77u);
  EXPECT_EQ(gFindFirstCalls, 0);
}

TEST_F(ListingTest, AWarningStaysUnlessAnErrorReplacesIt) {
  // One status runs through three calls. The warning 7 survives a success, the missing directory
  // replaces it with an error, and that error then keeps the last call from doing anything.
  tStatus status = 7;
  EXPECT_EQ(list(scratch.path(), "c.ini", 1, status), std::vector<std::string>{"c.ini"});
  EXPECT_STATUS(7, status);
  list(scratch / "missing", "*", 1, status);
  EXPECT_STATUS(kStatusNotFound, status);
  // An error already there is kept: the call does nothing.
  list(scratch.path(), "*", 1, status);
  EXPECT_STATUS(kStatusNotFound, status);
}

#if defined(_WIN32)
TEST_F(ListingTest, ADriveAloneIsSearchedAsItsRoot) {
  tStatus status = 0;
  // To Windows "C:" alone means the current directory of that drive. The listing must match that
  // of "C:/" instead.
  std::vector<std::string> bare = sorted(list("C:", "*", 1, status));
  EXPECT_STATUS(0, status);
  EXPECT_FALSE(bare.empty());
  EXPECT_EQ(bare, sorted(list("C:/", "*", 1, status)));
  for (const std::string& full : list("C:", "*", 0, status)) {
    EXPECT_EQ(full.compare(0, 3, "C:/"), 0) << full;
    EXPECT_NE(full.compare(0, 4, "C://"), 0) << full;
  }
}
#endif

// ---- Wide form ---------------------------------------------------------------------------

tWString wide(const std::u16string& s) {
  // The characters are reinterpreted and not converted, so a tWChar has to be a 16-bit unit like
  // char16_t.
  return tWString(reinterpret_cast<const tWChar*>(s.data()), s.size());
}
std::u16string u16(const tWString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.c_str()), s.size());
}
// Widens byte by byte, which is right for ASCII texts alone.
std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The wide counterpart of list, except that it sorts the result itself. Sorting goes by code unit,
// so U+00E9 comes after the ASCII letters and U+20AC after both; expected lists must be written in
// that order.
std::vector<std::u16string> listWide(const std::u16string& directory, const std::u16string& pattern,
                                     i32 flags, tStatus& status) {
  tVector<tWString> names;
  getFilenamesInDirectory(wide(directory), wide(pattern), names, status, flags);
  std::vector<std::u16string> out;
  for (const auto& s : names) out.push_back(u16(s));
  std::sort(out.begin(), out.end());
  return out;
}

// Makes a file whose name is given in UTF-16 (and stored in UTF-8 off Windows).
void makeWideFile(const ztest::tScratchDir& scratch, const std::u16string& name) {
#if defined(_WIN32)
  std::wstring path(scratch.path().begin(), scratch.path().end());
  path += L"/";
  path.append(name.begin(), name.end());
  // CREATE_NEW fails on a name that is there already, so a test cannot pass on a leftover file.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
#else
  std::string utf8;
  for (char16_t c : name) {  // BMP only, enough for the tests
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes carry 5 and 6 bits: U+00E9 gives 0xC3 0xA9.
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Three bytes carry 4, 6 and 6 bits: U+20AC gives 0xE2 0x82 0xAC. A surrogate pair would be
      // encoded as two separate units here, so names must stay within the BMP.
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  scratch.makeFile(utf8);
#endif
}

TEST_F(ListingTest, TheWideFormReportsTheSameEntriesInUtf16) {
  makeWideFile(scratch, u"\u00E9t\u00E9.txt");
  makeWideFile(scratch, u"\u20AC.txt");
  tStatus status = 0;
  std::u16string base = u16(scratch.path()) + u"/";
  // The directory goes in with backslashes and still comes back with forward slashes, as in the
  // narrow form.
  EXPECT_EQ(listWide(u16(withBackslashes(scratch.path())), u"*.txt", 0, status),
            (std::vector<std::u16string>{base + u"a.txt", base + u"b.txt",
                                         base + u"\u00E9t\u00E9.txt", base + u"\u20AC.txt"}));
  // '?' is one character however many bytes the file system stores for it.
  EXPECT_EQ(listWide(u16(scratch.path()), u"?.txt", 1, status),
            (std::vector<std::u16string>{u"a.txt", u"b.txt", u"\u20AC.txt"}));
  EXPECT_EQ(listWide(u16(scratch.path()), u"\u00E9t\u00E9.*", 1, status),
            (std::vector<std::u16string>{u"\u00E9t\u00E9.txt"}));
  EXPECT_STATUS(0, status);
}

TEST_F(ListingTest, TheWideFormRefusesAFirstUnitAboveAscii) {
  tSeamSpy spy;
  // U+0410 looks like a Latin A but lies outside ASCII, so the check has to go by value. The other
  // texts fail on an accented letter, a backslash and a digit.
  for (const std::u16string& directory : {std::u16string(u"\u00C9tude"), std::u16string(u"\u0410"),
                                          std::u16string(u"\\\\server"), std::u16string(u"9")}) {
    tStatus status = 0;
    EXPECT_TRUE(listWide(directory, u"*", 0, status).empty());
    EXPECT_STATUS(kStatusInvalidPath, status);
  }
  EXPECT_EQ(gFindFirstCalls, 0);
}

TEST_F(ListingTest, TheWideFormSharesTheOutcomes) {
  tStatus status = 0;
  ztest::setLastError(77);
  EXPECT_TRUE(listWide(u16(scratch.path()), u"*.none", 0, status).empty());
  EXPECT_STATUS(0, status);
  EXPECT_EQ(ztest::lastError(), 0u);
  EXPECT_TRUE(listWide(u16(scratch / "missing"), u"*", 0, status).empty());
  EXPECT_STATUS(kStatusNotFound, status);
  // The error from the missing directory has to be cleared, or the next call would return at once
  // and its not-found status would prove nothing.
  status = 0;
  EXPECT_TRUE(listWide(u"", u"*", 0, status).empty());
  EXPECT_STATUS(kStatusNotFound, status);
}

#if !defined(_WIN32)
TEST_F(ListingTest, ANameThatIsNoUtf8SurvivesTheWideForm) {
  // The byte 0xFF occurs nowhere in valid UTF-8, so this name cannot be decoded in the ordinary
  // way.
  scratch.makeFile("raw\xFF.bin");
  tStatus status = 0;
  std::vector<std::u16string> names = listWide(u16(scratch.path()), u"raw*", 1, status);
  // The stray byte is reported as the lone surrogate 0xDC00 + 0xFF = 0xDCFF. Valid UTF-8 decodes
  // to no lone surrogate, so the unit can be turned back into the same byte.
  ASSERT_EQ(names, std::vector<std::u16string>{u"raw\xDCFF.bin"});
  // The same text finds the same entry again.
  EXPECT_EQ(pathExists(wide(u16(scratch.path()) + u"/" + names[0])), 1u);
}
#endif

// ---- Failures through the seam --------------------------------------------------------

TEST_F(ListingTest, ASearchThatCannotStartIsNotFoundUnlessNothingMatches) {
  struct {
    u32 error;
    // File-not-found is the one start error that means "nothing matches" and leaves the status at
    // 0. The rest count as not found, the no-more-files code included.
    tStatus expected;
  } cases[] = {{nOs::kFsErrorFileNotFound, 0},
               {nOs::kFsErrorPathNotFound, kStatusNotFound},
               {nOs::kFsErrorAccessDenied, kStatusNotFound},
               {123 /* ERROR_INVALID_NAME */, kStatusNotFound},
               {nOs::kFsErrorNoMoreFiles, kStatusNotFound}};
  for (const auto& c : cases) {
    tSeamSpy spy;
    // Installed after the spy, since the spy's constructor puts its own findFirstA into the table.
    nOs::fsCalls().findFirstA = failingFindFirstA;
    gStartError = c.error;
    tVector<tString> names;
    tStatus status = 0;
    ztest::setLastError(77);
    getFilenamesInDirectory(text(scratch.path()), text("*"), names, status, 0);
    EXPECT_STATUS(c.expected, status) << "error " << c.error;
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(ztest::lastError(), 0u);
    EXPECT_EQ(gFindFirstCalls, 1);
    // A search that did not start has no record to release, so a close here would act on something
    // that was never opened.
    EXPECT_EQ(gFindCloseCalls, 0) << "no search to end";
  }
}

TEST_F(ListingTest, AWalkThatBreaksOffKeepsWhatItAppended) {
  tSeamSpy spy;
  // The constructor leaves findNextA alone, so the breaking version is put in here.
  nOs::fsCalls().findNextA = breakingFindNextA;
  gNextBeforeBreak = 1;  // the first entry from the start, one more, then the break
  tVector<tString> names;
  tStatus status = 0;
  ztest::setLastError(77);
  getFilenamesInDirectory(text(scratch.path()), text("*"), names, status, 1);
  EXPECT_STATUS(kStatusNotFound, status);
  // One entry comes from findFirst and one from the single working findNext. Which two they are
  // depends on the file system, so the loop below checks membership and not exact names.
  EXPECT_EQ(names.size(), 2u);
  std::set<std::string> all = {".", "..", "a.txt", "b.txt", "c.ini", "sub"};
  for (const std::string& name : strings(names)) EXPECT_EQ(all.count(name), 1u) << name;
  // The broken walk must still end its search, and end it once.
  EXPECT_EQ(gFindCloseCalls, 1);
  EXPECT_EQ(ztest::lastError(), 0u);
}

// ---- Memory ----------------------------------------------------------------------------

TEST_F(ListingTest, EachFailedAllocationLosesAtMostTheEntryInHand) {
  // Fails the first allocation of the call, then the second, and so on, until a round ends with no
  // failure injected. That round shows that n has passed the last allocation, and it ends the
  // loop.
  tStatus status = 0;
  const std::vector<std::string> all = sorted(list(scratch.path(), "*", 0, status));
  ASSERT_EQ(all.size(), 6u);
  bool lostOne = false;
  const tString directory = text(scratch.path()), pattern("*");
  // Taken after the texts that outlive the loop are built, so the final comparison shows blocks
  // left behind by the rounds alone.
  const size_t before = ztest::liveBlocks();
  for (unsigned n = 1;; ++n) {
    tVector<tString> names;
    status = 0;
    unsigned injected;
    {
      // The inner scope ends the injection before the checks below build lists of their own.
      ztest::tFailAllocation fail(n);
      getFilenamesInDirectory(directory, pattern, names, status, 0);
      injected = fail.injected();
    }
    if (injected == 0) {
      EXPECT_STATUS(0, status);
      break;
    }
    std::vector<std::string> got = sorted(strings(names));
    std::vector<std::string> unique(got);
    // got is sorted, so equal names lie side by side and unique drops any repeat. A difference
    // from got means that an entry was reported twice.
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    EXPECT_EQ(unique, got) << "no entry twice, n = " << n;
    for (const std::string& name : got) {
      EXPECT_TRUE(std::binary_search(all.begin(), all.end(), name)) << name;
    }
    if (status == 0) {
      // The container recovered (a smaller block was enough): nothing may be missing.
      EXPECT_EQ(got, all) << "n = " << n;
    } else {
      EXPECT_STATUS(kStatusOutOfMemory, status);
      // The base and search text come first; after them exactly one entry is lost.
      EXPECT_TRUE(got.empty() || got.size() == all.size() - 1) << "n = " << n;
      // Remembers that some round lost one entry, five left out of six. Without this the loop
      // would also pass if every failure hit the working texts and no entry was put to the test.
      lostOne = lostOne || got.size() == all.size() - 1;
    }
  }
  EXPECT_TRUE(lostOne) << "some failure hit an entry, and the walk went on past it";
  EXPECT_EQ(ztest::liveBlocks(), before);
}

TEST_F(ListingTest, NoMemoryForTheWorkingTextsMeansNoSearch) {
  const tString directory = text(scratch.path()), pattern("*");
  // The first two allocations are the base and the search text. directory and pattern are built
  // outside the loop, so their own memory is not what fails.
  for (unsigned n : {1u, 2u}) {
    tSeamSpy spy;
    tVector<tString> names;
    tStatus status = 0;
    {
      ztest::tFailAllocation fail(n);
      getFilenamesInDirectory(directory, pattern, names, status, 0);
    }
    EXPECT_STATUS(kStatusOutOfMemory, status) << "allocation " << n;
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(gFindFirstCalls, 0);
  }
}

TEST_F(ListingTest, ADirectoryTextWithARaisedMarkMeansNoSearch) {
  tString directory = text(scratch.path());
  {
    ztest::tFailAllocation fail(1, true);
    // The reserve fails and raises the mark, while the characters stay whole, as the check below
    // confirms. The listing must go by the mark and refuse even a text that still reads correctly.
    EXPECT_FALSE(directory.reserve(directory.capacity() + 1000));
  }
  ASSERT_TRUE(directory.isAllocationFailed());
  ASSERT_EQ(ztest::str(directory), scratch.path());
  tSeamSpy spy;
  tVector<tString> names;
  tStatus status = 0;
  getFilenamesInDirectory(directory, text("*"), names, status, 0);
  EXPECT_STATUS(kStatusOutOfMemory, status);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(gFindFirstCalls, 0);
}

TEST_F(ListingTest, AListWithARaisedMarkGetsTheEntriesAndOutOfMemory) {
  tVector<tString> names;
  {
    ztest::tFailAllocation fail(1, true);
    EXPECT_FALSE(names.reserve(1000));
  }
  ASSERT_TRUE(names.isAllocationFailed());
  tStatus status = 0;
  // The mark on the list is reported when an entry is handled, not at the start. With no match the
  // status stays 0, which also lets the same status serve the next call.
  getFilenamesInDirectory(text(scratch.path()), text("*.none"), names, status, 0);
  EXPECT_STATUS(0, status) << "no entry handled, no report";
  getFilenamesInDirectory(text(scratch.path()), text("*.txt"), names, status, 1);
  EXPECT_STATUS(kStatusOutOfMemory, status);
  // The status says out of memory although both entries arrived: the old mark is reported, and the
  // appends themselves worked.
  EXPECT_EQ(sorted(strings(names)), (std::vector<std::string>{"a.txt", "b.txt"}));
}

}  // namespace
