// The worked examples of the cycle counter, black-box against the shared library, with both
// counters calibrated at load to 3,000,000,000 counts per second (the test's environment sets
// the calibration component's overrides).
#include <gtest/gtest.h>

#include <cstdint>

#include <zoraku/module.h>
#include <zoraku/timing.h>

namespace {

using namespace nZORAK100;

const tCPUCycleCounter& normal() { return *gCPUCycleCounter; }

TEST(CounterAt3GHz, BothCountersWereCalibratedAtLoad) {
  ASSERT_EQ(3000000000ull, normal().getFrequency()) << "run with ZORAKK_TSC_FREQUENCY=3000000000";
  EXPECT_EQ(3000000000ull, getSaferCPUCycleCounter()->getFrequency());
  EXPECT_EQ(0, normal().getCalibrationStatus());
  EXPECT_EQ(0, getModuleLoadStatus());
}

TEST(CounterAt3GHz, ToCycles) {
  struct {
    uint32_t value;
    tTimerTimeUnit unit;
    uint32_t cycles;
  } cases[] = {
      {30, kTimerTimeUnitMilliseconds, 90000000},  // the tens digit 3 times factor 10
      {1500, kTimerTimeUnitPicoseconds, 6},        // 5 meets factor 0: factor 3 once; 1 adds 3
      {7, kTimerTimeUnitPicoseconds, 1},           // a sum of 0 becomes 1
      {0, kTimerTimeUnitPicoseconds, 0},
      {0, kTimerTimeUnitNanoseconds, 0},
      {0, kTimerTimeUnitMicroseconds, 0},
      {0, kTimerTimeUnitMilliseconds, 0},
      {0, kTimerTimeUnitSeconds, 0},
      {0, kTimerTimeUnitMinutes, 0},
      {0, kTimerTimeUnitHours, 0},
      {9999, kTimerTimeUnitMilliseconds, 4227196224u},  // 29,997,000,000 modulo 2^32
      {1, kTimerTimeUnitMilliseconds, 3000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.cycles, normal().convertToCycles(u32(c.value), c.unit))
        << c.value << " in unit " << c.unit;
  }
  EXPECT_EQ(29997000000ull,
            uint64_t(normal().convertToCycles(u64(9999), kTimerTimeUnitMilliseconds)));
}

TEST(CounterAt3GHz, FromCycles) {
  struct {
    uint64_t cycles;
    tTimerTimeUnit unit;
    uint64_t result;
  } cases[] = {
      {7, kTimerTimeUnitNanoseconds, 3},     // 7 = 2 * 3 + 1: the remainder adds one
      {7, kTimerTimeUnitPicoseconds, 3000},  // remainder 1 meets factor 0: adds 10, cleared
      {0, kTimerTimeUnitMilliseconds, 0},
      {1, kTimerTimeUnitSeconds, 1},
      {3000000001ull, kTimerTimeUnitSeconds, 2},
      {5, kTimerTimeUnitMinutes, 1},
      {0, kTimerTimeUnitHours, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, uint64_t(normal().convertFromCycles(u64(c.cycles), c.unit)))
        << c.cycles << " in unit " << c.unit;
    EXPECT_EQ(uint32_t(c.result), normal().convertFromCycles(u32(c.cycles), c.unit))
        << c.cycles << " in unit " << c.unit << " (32-bit)";
  }
  // Counts beyond 32 bits are greater than every factor.
  EXPECT_EQ(2500u,
            uint64_t(normal().convertFromCycles(u64(7500000000ull), kTimerTimeUnitMilliseconds)));
  EXPECT_EQ(1432u,
            uint64_t(normal().convertFromCycles(u64(4294967296ull), kTimerTimeUnitMilliseconds)));
}

// Minutes, hours and digits of ten seconds and more convert exactly; unit values above hours
// only tell zero from nonzero.
TEST(CounterAt3GHz, BeyondTheTable) {
  EXPECT_EQ(180000000000ull, uint64_t(normal().convertToCycles(u64(1), kTimerTimeUnitMinutes)));
  EXPECT_EQ(10800000000000ull, uint64_t(normal().convertToCycles(u64(1), kTimerTimeUnitHours)));
  EXPECT_EQ(36000000000ull, uint64_t(normal().convertToCycles(u64(12), kTimerTimeUnitSeconds)));
  EXPECT_EQ(30000000000ull,
            uint64_t(normal().convertToCycles(u64(10000000000000ull), kTimerTimeUnitPicoseconds)));
  EXPECT_EQ(static_cast<uint32_t>(180000000000ull),
            normal().convertToCycles(u32(1), kTimerTimeUnitMinutes));
  EXPECT_EQ(1u, normal().convertToCycles(u32(5), static_cast<tTimerTimeUnit>(7)));
  EXPECT_EQ(0u, normal().convertToCycles(u32(0), static_cast<tTimerTimeUnit>(7)));

  EXPECT_EQ(1u, uint64_t(normal().convertFromCycles(u64(180000000000ull), kTimerTimeUnitMinutes)));
  EXPECT_EQ(2u, uint64_t(normal().convertFromCycles(u64(180000000001ull), kTimerTimeUnitMinutes)));
  EXPECT_EQ(3u,
            uint64_t(normal().convertFromCycles(u64(3 * 10800000000000ull), kTimerTimeUnitHours)));
  EXPECT_EQ(1u, normal().convertFromCycles(u32(9), static_cast<tTimerTimeUnit>(9)));
}

}  // namespace
