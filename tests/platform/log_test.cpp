#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <taviru/log.h>

#include "support/env.h"
#include "support/log_capture.h"
#include "support/scratch_dir.h"

using namespace nTAVIRU100;

namespace {
i32 fakeMain(u32) { return 0; }
}  // namespace

TEST(LogTest, CaptureRecordsEventFieldsAsPassed) {
  ztest::tLogCapture capture;
  tavLogEvent("kwpkg32u", ".\\source\\x:80 - ", 10, "", "%s failed with status %d\n", "zoraku.dll",
              -50204);
  ASSERT_EQ(1u, capture.records.size());
  const ztest::tCapturedLog& r = capture.records[0];
  EXPECT_EQ(kLogRecordEvent, r.kind);
  EXPECT_EQ("kwpkg32u", r.component);
  EXPECT_EQ(".\\source\\x:80 - ", r.location);
  EXPECT_EQ(10, r.level);
  EXPECT_EQ("", r.context);
  EXPECT_EQ("%s failed with status %d\n", r.format);
  EXPECT_EQ("zoraku.dll failed with status -50204", r.message);
  EXPECT_EQ("kwpkg32u [10] .\\source\\x:80 - zoraku.dll failed with status -50204", r.line);
}

TEST(LogTest, CaptureRecordsPackageEventFieldsAsPassed) {
  ztest::tLogCapture capture;
  EXPECT_EQ(0, pkgModulePackageEventLog(2, "zoraku.dll", "2.2.0f0 build", "kwMain", &fakeMain));
  ASSERT_EQ(1u, capture.records.size());
  const ztest::tCapturedLog& r = capture.records[0];
  EXPECT_EQ(kLogRecordPackageEvent, r.kind);
  EXPECT_EQ(2u, r.event);
  EXPECT_EQ("zoraku.dll", r.moduleFileName);
  EXPECT_EQ("2.2.0f0 build", r.buildIdentity);
  EXPECT_EQ("kwMain", r.mainName);
  EXPECT_EQ(reinterpret_cast<const void*>(&fakeMain), r.mainAddress);
  EXPECT_NE(std::string::npos, r.line.find("package event 2 (process attach) of zoraku.dll"));
}

TEST(LogTest, FileSinkAppendsOneLinePerCall) {
  ztest::tScratchDir dir;
  std::string path = dir / "log.txt";
  {
    ztest::tScopedEnvironment env("TAVIRU_LOG_FILE", path.c_str());
    tavLogEvent("comp", "here: ", 1, "ctx", "first %d", 1);
    pkgModulePackageEventLog(0, "m.dll", "id", "kwMain", &fakeMain);
    tavWriteLine("TAVIRU_LOG_FILE", "plain");
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::istringstream lines(text.str());
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ("comp [1] (ctx) here: first 1", line);
  std::getline(lines, line);
  EXPECT_EQ(0u, line.find("package event 0 (initialize) of m.dll [id], main kwMain at "));
  std::getline(lines, line);
  EXPECT_EQ("plain", line);
  EXPECT_FALSE(std::getline(lines, line));
}

TEST(LogTest, LongMessagesAreKeptWhole) {
  ztest::tLogCapture capture;
  std::string big(10000, 'y');
  tavLogEvent("c", "", 0, "", "%s", big.c_str());
  ASSERT_EQ(1u, capture.records.size());
  EXPECT_EQ(big, capture.records[0].message);
}

#if !defined(_WIN32)
TEST(LogDeathTest, HaltEndsTheProcess) {
  EXPECT_DEATH(kwHalt(), "kwHalt");
}
#endif

TEST(LogTest, AnnouncementsReachStandardErrorOnlyWhenAskedFor) {
  ztest::tScopedEnvironment noFile("TAVIRU_LOG_FILE", nullptr);
  {
    ztest::tScopedEnvironment quiet("TAVIRU_LOG_ANNOUNCEMENTS", nullptr);
    testing::internal::CaptureStderr();
    pkgModulePackageEventLog(0, "m.dll", "id", "kwMain", &fakeMain);
    tavLogEvent("comp", "here: ", 1, "", "refused");
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ("comp [1] here: refused\n", written);  // events always, announcements not
  }
  {
    ztest::tScopedEnvironment loud("TAVIRU_LOG_ANNOUNCEMENTS", "1");
    testing::internal::CaptureStderr();
    pkgModulePackageEventLog(3, "m.dll", "id", "kwMain", &fakeMain);
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, written.find("package event 3 (process detach) of m.dll")) << written;
  }
}
