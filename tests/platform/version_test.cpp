#include <gtest/gtest.h>

#include <string>

#include <taviru/version.h>

using nTAVIRU100::tKWVersion;

TEST(VersionTextTest, Texts) {
  struct tCase {
    unsigned long packed;
    const char* text;
  } cases[] = {
      {0x0220C000, "2.2.0f0"},     // the library's current version
      {0x01004404, "1.0.0a1028"},  // its oldest compatible version
      {0x00000000, "0.0.0d0"},         {0x0310800A, "3.1.0b10"},
      {0xFFFFFFFF, "255.15.15f16383"},  // the longest text fills the 16-character buffer
  };
  for (const tCase& c : cases) {
    char buffer[tKWVersion::kTextSize + 1];
    buffer[tKWVersion::kTextSize] = '#';  // guard
    tKWVersion version(c.packed);
    EXPECT_EQ(buffer, version.toString(buffer));
    EXPECT_EQ(std::string(c.text), buffer);
    EXPECT_EQ('#', buffer[tKWVersion::kTextSize]);
  }
}

TEST(VersionTextTest, PackedValueRoundTripsAndOrdersUnsigned) {
  tKWVersion v(0x0220C000);
  EXPECT_EQ(0x0220C000u, static_cast<nTAVIRU100::u32>(v));
  EXPECT_EQ(2u, v.getMajor());
  EXPECT_EQ(2u, v.getMinor());
  EXPECT_EQ(0u, v.getUpdate());
  EXPECT_EQ(3u, v.getPhase());
  EXPECT_EQ(0u, v.getBuild());
  // Compared as signed numbers, 0x80000000 would be negative and come first.
  EXPECT_LT(tKWVersion(0x7FFFFFFF), tKWVersion(0x80000000));
}
