/*
 * Checks that the precise timebase never runs backwards between two reads, reports its rate, and
 * can take its values from a test function instead.
 */
#include <gtest/gtest.h>

#include <taviru/timebase.h>

using namespace nTAVIRU100;

TEST(TimebaseTest, MonotonicWithKnownRate) {
  tTimerTimebasePrecise timebase;
  uint64_t first = timebase.getCounterValue(nullptr);
  uint64_t second = timebase.getCounterValue(nullptr);
  EXPECT_LE(first, second);
#if defined(_WIN32)
  EXPECT_GT(uint64_t(tTimerTimebasePrecise::getFrequency()), 0u);
#else
  EXPECT_EQ(1000000000u, uint64_t(tTimerTimebasePrecise::getFrequency()));
#endif
}

TEST(TimebaseTest, TestSourceReplacesTheCounter) {
  uint64_t next = 0xFFFFFFF0u;
  // The lambda captures nothing and reaches next through the context pointer, so the source must
  // be removed before next goes away.
  tavTimebaseSetSource([](void* context) -> u64 { return (*static_cast<uint64_t*>(context))++; },
                       &next);
  tTimerTimebasePrecise timebase;
  EXPECT_EQ(0xFFFFFFF0u, uint64_t(timebase.getCounterValue(nullptr)));
  EXPECT_EQ(0xFFFFFFF1u, uint64_t(timebase.getCounterValue(nullptr)));
  tavTimebaseSetSource(nullptr, nullptr);
  EXPECT_NE(0xFFFFFFF2u, uint64_t(timebase.getCounterValue(nullptr)));
}
