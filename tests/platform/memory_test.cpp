#include <gtest/gtest.h>

#include <string.h>

#include <taviru/memory.h>
#include <taviru/status.h>

using namespace nTAVIRU100;

TEST(MemoryTest, CountsLiveBlocks) {
  size_t before = tavMemLiveBlocks();
  void* a = _memNewUsingCRT(16, 0, nullptr);
  void* b = _memNewUsingCRT(0, 0, nullptr);  // a zero size still gives a distinct block
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_NE(a, b);
  EXPECT_EQ(before + 2, tavMemLiveBlocks());
  _memDelete(a);
  _memDelete(b);
  _memDelete(nullptr);
  EXPECT_EQ(before, tavMemLiveBlocks());
}

TEST(MemoryTest, ZeroFillFlag) {
  unsigned char* p =
      static_cast<unsigned char*>(_memNewUsingCRT(64, kMemAllocationZeroFill, nullptr));
  ASSERT_NE(nullptr, p);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(0, p[i]);
  _memDelete(p);
}

TEST(MemoryTest, FailsTheNthAllocationOnce) {
  // Counts from this call: blocks 0 and 1 succeed, block 2 fails, and later ones succeed again.
  tavMemFailAfter(3, false);
  void* blocks[5];
  for (void*& b : blocks) b = _memNewUsingCRT(8, 0, nullptr);
  EXPECT_NE(nullptr, blocks[0]);
  EXPECT_NE(nullptr, blocks[1]);
  EXPECT_EQ(nullptr, blocks[2]);
  EXPECT_NE(nullptr, blocks[3]);
  EXPECT_NE(nullptr, blocks[4]);
  EXPECT_EQ(1u, tavMemInjectedFailures());
  tavMemFailAfter(0, false);
  // Includes the null left by the failed allocation, which _memDelete accepts.
  for (void* b : blocks) _memDelete(b);
}

TEST(MemoryTest, FailsPersistently) {
  size_t before = tavMemLiveBlocks();
  tavMemFailAfter(2, true);
  void* first = _memNewUsingCRT(8, 0, nullptr);
  EXPECT_NE(nullptr, first);
  // With true, the second allocation and those after it fail until the setting is cleared.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(nullptr, _memNewUsingCRT(8, 0, nullptr));
  EXPECT_EQ(4u, tavMemInjectedFailures());
  tavMemFailAfter(0, false);
  void* after = _memNewUsingCRT(8, 0, nullptr);
  EXPECT_NE(nullptr, after);
  _memDelete(first);
  _memDelete(after);
  EXPECT_EQ(before, tavMemLiveBlocks());
}

TEST(MemoryTest, FailureReportsThroughStatus) {
  tavMemFailAfter(1, false);
  tStatus status = 5;
  EXPECT_EQ(nullptr, _memNewUsingCRT(8, 0, &status));
  EXPECT_EQ(kTavStatusOutOfMemory, status);
  // The single failure was used up above, so it has to be set again.
  tavMemFailAfter(1, false);
  status = -3;
  EXPECT_EQ(nullptr, _memNewUsingCRT(8, 0, &status));
  EXPECT_EQ(-3, status);  // an error already there is kept
  tavMemFailAfter(0, false);
}
