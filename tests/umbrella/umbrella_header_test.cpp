// The umbrella header compiles on its own, with the C library's names in scope too, and
// reaches one function of each subsystem through the shared library.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <zoraku/zoraku.h>

#include <gtest/gtest.h>

using namespace nZORAK100;

TEST(UmbrellaHeaderTest, EverySubsystemIsReachable) {
  tStatus status = 0;
  EXPECT_EQ(0x0230C000u, static_cast<u32>(getCurrentVersion(status)));
  char buffer[40];
  EXPECT_EQ(buffer + 4, xitoa(buffer, u32(255), 16));
  EXPECT_STREQ("0xFF", buffer);
  EXPECT_EQ(255u, xatoul(buffer));
  EXPECT_NE(nullptr, getCPUCycleCounter());
  EXPECT_EQ(0u, getSaferCPUCycleCounter()->convertToCycles(u32(0), kTimerTimeUnitSeconds));
  EXPECT_EQ(0, status);
  tString missing("/no/such/zoraku/path");
  EXPECT_EQ(0u, pathExists(missing));
  tPlatform platform = tPlatformInfo::getPlatform();
  EXPECT_LE(static_cast<int>(platform), 3);
}
