#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <brasku/trace.h>

#include "support/env.h"
#include "support/log_capture.h"
#include "support/scratch_dir.h"

using namespace nBRASK100;

TEST(TraceTest, CaptureSeesEveryCallWithItsArguments) {
  ztest::tTraceCapture capture;
  braskSetCheckAnswer(1);
  ASSERT_TRUE(evalCheck("warning", "zoraku", tKWVersion(0x0220C000), 107, "/src/v.cpp"));
  notificationAction("warning", "zoraku", tKWVersion(0x0220C000), 107, "/src/v.cpp", "CHECK(x)");
  continuationAction("warning", "zoraku", tKWVersion(0x0220C000), 107, "/src/v.cpp");
  tTrace& stream = tTrace::getInstance(nullptr);
  stream.putPrefix("zoraku", tKWVersion(0x0220C000), 107, "/src/v.cpp", 105, kTraceTypeWarning)
      .putf("value %d and %s", 42, "text")
      .endl();
  braskSetCheckAnswer(-1);

  ASSERT_EQ(7u, capture.calls.size());
  const char* operations[] = {"evalCheck",   "notificationAction", "continuationAction",
                              "getInstance", "putPrefix",          "putf",
                              "endl"};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(operations[i], capture.calls[i].operation);
  EXPECT_EQ("warning", capture.calls[0].category);
  EXPECT_EQ("zoraku", capture.calls[0].component);
  EXPECT_EQ(0x0220C000u, capture.calls[0].version);
  EXPECT_EQ(107u, capture.calls[0].line);
  EXPECT_EQ("/src/v.cpp", capture.calls[0].file);
  EXPECT_EQ("CHECK(x)", capture.calls[1].text);
  EXPECT_EQ(&stream, capture.calls[3].stream);
  EXPECT_EQ(105u, capture.calls[4].number);
  EXPECT_EQ(0u, capture.calls[4].traceType);
  EXPECT_EQ("value 42 and text", capture.calls[5].text);
  EXPECT_EQ("[warning] zoraku 2.2.0f0 /src/v.cpp:107 #105: value 42 and text",
            capture.calls[6].text);
}

TEST(TraceTest, EvalCheckFollowsTheSuppressionRule) {
  braskSetCheckAnswer(-1);
  {
    ztest::tScopedEnvironment env("BRASKU_SUPPRESS", "info:*,warning:zoraku");
    // Each item is a category and a component: "info:*" covers any component, while
    // "warning:zoraku" leaves warnings of others alone.
    EXPECT_FALSE(evalCheck("warning", "zoraku", tKWVersion(1), 1, "f"));
    EXPECT_FALSE(evalCheck("info", "other", tKWVersion(1), 1, "f"));
    EXPECT_TRUE(evalCheck("warning", "other", tKWVersion(1), 1, "f"));
  }
  {
    ztest::tScopedEnvironment env("BRASKU_SUPPRESS", "");
    EXPECT_TRUE(evalCheck("warning", "zoraku", tKWVersion(1), 1, "f"));
  }
  braskSetCheckAnswer(0);
  EXPECT_FALSE(evalCheck("warning", "other", tKWVersion(1), 1, "f"));
  braskSetCheckAnswer(-1);
}

TEST(TraceTest, EntriesGoToTheFileSink) {
  ztest::tScratchDir dir;
  std::string path = dir / "trace.txt";
  {
    ztest::tScopedEnvironment env("BRASKU_LOG_FILE", path.c_str());
    tTrace::getInstance(nullptr)
        .putPrefix("zoraku", tKWVersion(0x01004404), 119, "f.cpp", 105, kTraceTypeWarning)
        .putf("a=%s", "b")
        .endl();
  }
  nTAVIRU100::tavLogCloseFiles();  // Windows removes no folder that holds an open file
  std::ifstream in(path);
  std::string line;
  ASSERT_TRUE(static_cast<bool>(std::getline(in, line)));
  EXPECT_EQ("[warning] zoraku 1.0.0a1028 f.cpp:119 #105: a=b", line);
}
