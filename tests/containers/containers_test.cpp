#include <gtest/gtest.h>

#include <string>

#include <zoraku/containers.h>

#include "support/alloc_fail.h"

using nZORAK100::tString;
using nZORAK100::tVector;
using nZORAK100::tWChar;
using nZORAK100::tWString;

namespace {

std::string text(const tString& s) { return std::string(s.c_str(), s.size()); }

tString longText(size_t length) {
  tString s;
  for (size_t i = 0; i < length; ++i) EXPECT_TRUE(s.push_back(static_cast<char>('a' + i % 26)));
  return s;
}

}  // namespace

TEST(StringTest, BasicOperations) {
  tString s;
  EXPECT_TRUE(s.empty());
  EXPECT_STREQ("", s.c_str());
  EXPECT_TRUE(s.append("C:/data/"));
  EXPECT_TRUE(s.append("a.txt", 1));
  EXPECT_TRUE(s.push_back('b'));
  EXPECT_EQ("C:/data/ab", text(s));
  EXPECT_TRUE(s == "C:/data/ab");
  EXPECT_TRUE(s != "C:/data/a");
  EXPECT_EQ('C', s[0]);
  EXPECT_EQ(10, s.end() - s.begin());
  s.clear();
  EXPECT_TRUE(s.empty());
  EXPECT_STREQ("", s.c_str());
  EXPECT_FALSE(s.isAllocationFailed());
}

TEST(StringTest, AppendsFromItselfAcrossGrowth) {
  tString s("abc");
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(s.append(s.c_str(), s.size()));  // forces reallocation
  EXPECT_EQ(3u * 64u, s.size());
  EXPECT_EQ("abcabc", text(s).substr(0, 6));
  EXPECT_EQ("abc", text(s).substr(s.size() - 3));
}

TEST(StringTest, WideText) {
  const tWChar hello[] = {'h', 0x00E9, 'l', 'l', 'o', 0};
  tWString w(hello);
  EXPECT_EQ(5u, w.size());
  EXPECT_EQ(tWChar(0x00E9), w[1]);
  EXPECT_TRUE(w == hello);
  tWString copy(w);
  EXPECT_TRUE(copy == w);
}

TEST(StringTest, EveryFailedGrowthKeepsTheContentsAndRaisesTheMark) {
  // Fail each allocation of a growing string in turn, once and from then on: the text never
  // changes under a failure, and the mark is raised exactly when an append answered false.
  // (A single failure of the generous size is absorbed by the retry with the exact size.)
  for (bool persistent : {false, true}) {
    for (unsigned n = 1; n <= 8; ++n) {
      size_t live = ztest::liveBlocks();
      {
        tString s("start");
        std::string expected = "start";
        ztest::tFailAllocation fail(n, persistent);
        bool failedOnce = false;
        for (int i = 0; i < 200; ++i) {
          bool ok = s.append("0123456789");
          if (ok) {
            expected += "0123456789";
          } else {
            failedOnce = true;
          }
          ASSERT_EQ(expected, text(s)) << "n=" << n << " i=" << i;
        }
        EXPECT_EQ(failedOnce, s.isAllocationFailed()) << "n=" << n;
        if (persistent) {
          EXPECT_NE(0u, fail.injected()) << "n=" << n;
          EXPECT_TRUE(failedOnce) << "n=" << n;
        }
      }
      EXPECT_EQ(live, ztest::liveBlocks()) << "n=" << n;
    }
  }
}

TEST(StringTest, FailedCopyStaysEmptyAndCopiesInheritTheMark) {
  tString source("some directory text");
  {
    ztest::tFailAllocation fail(1);
    tString copy(source);
    EXPECT_EQ(1u, fail.injected());
    EXPECT_TRUE(copy.empty());
    EXPECT_TRUE(copy.isAllocationFailed());
    EXPECT_FALSE(source.isAllocationFailed());

    tString target("kept");
    ztest::tFailAllocation failAgain(1, true);
    target = source;  // an assignment that cannot get memory keeps the old text
    EXPECT_EQ("kept", text(target));
    EXPECT_TRUE(target.isAllocationFailed());
  }
  // The mark is sticky and travels into copies, moves and assignments.
  tString marked;
  {
    ztest::tFailAllocation fail(1, true);
    EXPECT_FALSE(marked.append("x"));
  }
  ASSERT_TRUE(marked.isAllocationFailed());
  EXPECT_TRUE(marked.append("now it fits"));
  EXPECT_TRUE(marked.isAllocationFailed());
  tString copy(marked);
  EXPECT_EQ("now it fits", text(copy));
  EXPECT_TRUE(copy.isAllocationFailed());
  tString assigned("clean");
  assigned = marked;
  EXPECT_TRUE(assigned.isAllocationFailed());
  tString moved(std::move(copy));
  EXPECT_TRUE(moved.isAllocationFailed());
}

TEST(VectorTest, PushBackCopiesAndMoves) {
  tVector<tString> list;
  tString entry("a");
  EXPECT_TRUE(list.push_back(entry));
  EXPECT_TRUE(list.push_back(tString("b")));
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(list.push_back(list[0]));  // an element of itself
  EXPECT_EQ(22u, list.size());
  EXPECT_EQ("a", text(list[21]));
  EXPECT_EQ("b", text(list[1]));
  tVector<tString> copy(list);
  EXPECT_TRUE(copy == list);
  list.pop_back();
  EXPECT_TRUE(copy != list);
}

TEST(VectorTest, EveryFailedAllocationKeepsTheEntries) {
  // Each push_back may allocate twice (the element's text, then the list's growth); fail
  // every allocation point in turn and check that no entry that was there is lost.
  for (unsigned n = 1; n <= 40; ++n) {
    size_t live = ztest::liveBlocks();
    {
      tVector<tString> list;
      std::vector<std::string> expected;
      ztest::tFailAllocation fail(n);
      for (int i = 0; i < 30; ++i) {
        tString name = longText(20 + i);
        std::string copy = text(name);
        bool ok = list.push_back(name);
        if (ok) expected.push_back(copy);
        ASSERT_EQ(expected.size(), list.size()) << "n=" << n << " i=" << i;
        for (size_t k = 0; k < expected.size(); ++k) ASSERT_EQ(expected[k], text(list[k]));
      }
      if (expected.size() != 30) {
        EXPECT_TRUE(list.isAllocationFailed()) << "n=" << n;
      }
    }
    EXPECT_EQ(live, ztest::liveBlocks()) << "n=" << n;
  }
}

TEST(VectorTest, FailedCopyOfAListStaysEmptyAndMarked) {
  tVector<tString> list;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(list.push_back(longText(40)));
  for (unsigned n = 1; n <= 6; ++n) {
    size_t live = ztest::liveBlocks();
    {
      ztest::tFailAllocation fail(n);
      tVector<tString> copy(list);
      if (fail.injected() != 0) {
        EXPECT_TRUE(copy.empty()) << "n=" << n;
        EXPECT_TRUE(copy.isAllocationFailed());
      } else {
        EXPECT_TRUE(copy == list);
        EXPECT_FALSE(copy.isAllocationFailed());
      }
    }
    EXPECT_EQ(live, ztest::liveBlocks());
  }
  EXPECT_FALSE(list.isAllocationFailed());
}

#if !defined(_WIN32)
TEST(ContainerDeathTest, OverlongTextHalts) {
  tString s("x");
  // The length test comes before any memory is touched, so the text pointer is never read.
  EXPECT_DEATH(s.append(reinterpret_cast<const char*>(16), tString::kMaxLength), "kwHalt");
  tWString w;
  EXPECT_DEATH(w.append(reinterpret_cast<const tWChar*>(16), tWString::kMaxLength + 1), "kwHalt");
}
#endif
