// The public headers need no C++ standard library, yet a caller's own sits beside them without
// a clash: its placement new, std::move/std::swap, its type traits and <cmath>'s
// classification, included after ours, work next to the library's names.
#include <zoraku/zoraku.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

TEST(BesideStandardLibraryTest, BothPlacementFormsAndBothSetsOfNames) {
  alignas(int) unsigned char storage[sizeof(int)];
  int* standard = new (storage) int(7);  // the standard library's placement new
  EXPECT_EQ(7, *standard);

  nZORAK100::tVector<nZORAK100::tString> names;  // the library's own placement form
  nZORAK100::tString name("beside");
  ASSERT_TRUE(names.push_back(std::move(name)));
  nZORAK100::tString other("std");
  std::swap(names[0], other);
  EXPECT_STREQ("std", names[0].c_str());
  EXPECT_STREQ("beside", other.c_str());

  static_assert(std::is_same<nZORAK100::u32, nZORAK100::u32>::value, "std traits still work");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_NE(0, nZORAK100::isnan(nan));
  EXPECT_EQ(0, nZORAK100::isnan(1.0));
  EXPECT_TRUE(std::isinf(inf));
  EXPECT_EQ(1, nZORAK100::isinf(inf));
  EXPECT_EQ(0, nZORAK100::isinf(1.0));

  // The 64-bit integer form of the templates, picked by width as before.
  char buffer[24];
  nZORAK100::xitoa(buffer, static_cast<unsigned long long>(1) << 40, 16);
  EXPECT_STREQ("0x10000000000", buffer);
  std::atomic<int> count{0};
  std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  EXPECT_EQ(0, count.fetch_add(1));
}
