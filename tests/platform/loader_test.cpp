/*
 * Exercises loading a component by URL, creating objects from it by class name, and releasing
 * both. The tests share one calling pattern: a status goes in with each call, an error already in
 * it stops the call, and a failure returns null and sets it. Objects are destroyed before their
 * library is unloaded. The last test looks at the log text of a failed load instead.
 */
#include <gtest/gtest.h>

#include <string>

#include <taviru/loader.h>
#include <taviru/status.h>

#include "support/env.h"
#include "test_component.h"

using namespace nTAVIRU100;

namespace {

// Hands status on as it is, so a test can put a warning, an error or a null pointer in front of
// the load.
iLib* load(const char* url, tStatus* status) {
  iLib::tParamLoad record = {1, url, 0};
  return libLoad(record, status);
}

}  // namespace

TEST(LoaderTest, LoadsCreatesDestroysAndUnloads) {
  tStatus status = 0;
  iLib* lib = load("tavktp://localhost/taviru_test_component", &status);
  ASSERT_NE(nullptr, lib) << "status " << status;
  EXPECT_EQ(0, status);

  void* object = lib->createObject("test::Counter", 0, 0, &status);
  ASSERT_NE(nullptr, object);
  // A cast from void* checks nothing: the class name given to createObject must be the one that
  // makes a tCounter.
  ztest::tCounter* counter = static_cast<ztest::tCounter*>(object);
  EXPECT_EQ(1, counter->next());
  EXPECT_EQ(2, counter->next());

  // Takes the address of the pointer so that it can clear it, which is what makes the second call
  // harmless.
  lib->destroyObject(&object, nullptr);
  EXPECT_EQ(nullptr, object);
  lib->destroyObject(&object, nullptr);  // a second release of a cleared pointer does nothing
  libUnload(lib, nullptr);
  // The release calls were given no status, so this value is the one createObject left.
  EXPECT_EQ(0, status);
}

TEST(LoaderTest, UnknownClassGivesNullAndError) {
  tStatus status = 0;
  iLib* lib = load("tavktp://localhost/taviru_test_component", &status);
  ASSERT_NE(nullptr, lib);
  EXPECT_EQ(nullptr, lib->createObject("test::Nothing", 0, 0, &status));
  EXPECT_EQ(kTavStatusClassNotFound, status);
  // A failed createObject does not release the library; the caller still has to unload it.
  libUnload(lib, nullptr);
}

// Several refused URLs name the component that loads elsewhere in these tests, so the refusal
// comes from the host, the scheme or the path and not from a missing file. An empty host gets past
// the URL check and ends in "not found", as localhost does.
TEST(LoaderTest, RefusedLoads) {
  struct tCase {
    const char* url;
    tStatus expected;
  } cases[] = {
      {"tavktp://localhost/no_such_component", kTavStatusComponentNotFound},
      {"tavktp:///no_such_component", kTavStatusComponentNotFound},
      {"tavktp://localhost/taviru_not_a_component", kTavStatusComponentInvalid},
      {"tavktp://otherhost/taviru_test_component", kTavStatusInvalidUrl},
      {"http://localhost/taviru_test_component", kTavStatusInvalidUrl},
      {"tavktp://localhost/../taviru_test_component", kTavStatusInvalidUrl},
      {"tavktp://localhost/sub/taviru_test_component", kTavStatusInvalidUrl},
      {"tavktp://localhost/", kTavStatusInvalidUrl},
      {"tavktp://localhost", kTavStatusInvalidUrl},
      {nullptr, kTavStatusInvalidUrl},
  };
  for (const tCase& c : cases) {
    // Must start at 0 for each case: an error left from the one before would stop the next load
    // and be returned in its place.
    tStatus status = 0;
    EXPECT_EQ(nullptr, load(c.url, &status)) << (c.url ? c.url : "(null)");
    EXPECT_EQ(c.expected, status) << (c.url ? c.url : "(null)");
  }
}

TEST(LoaderTest, StatusChaining) {
  tStatus status = -7;
  EXPECT_EQ(nullptr, load("tavktp://localhost/taviru_test_component", &status));
  EXPECT_EQ(-7, status);  // an error on entry: nothing is loaded, the error stays

  status = 3;  // a warning is replaced by the error
  EXPECT_EQ(nullptr, load("tavktp://localhost/no_such_component", &status));
  EXPECT_EQ(kTavStatusComponentNotFound, status);

  status = 3;  // and kept on success
  iLib* lib = load("tavktp://localhost/taviru_test_component", &status);
  ASSERT_NE(nullptr, lib);
  EXPECT_EQ(3, status);
  // createObject follows the same rule as the load: the class exists, yet the earlier error wins.
  status = -9;
  EXPECT_EQ(nullptr, lib->createObject("test::Counter", 0, 0, &status));
  EXPECT_EQ(-9, status);
  libUnload(lib, nullptr);

  EXPECT_EQ(nullptr, load("tavktp://localhost/no_such_component", nullptr));  // null status
}

// A component that cannot be found is named once in the log, with where the loader looked and
// what to do; the caller still gets only the status.
TEST(LoaderTest, AMissingComponentIsNamedOnceWithWhatToDo) {
#if defined(_WIN32)
  const char* const searchPath = "C:\\nowhere;C:\\else";
  const std::string file = "taviru_missing_probe.dll", platformLayer = "taviru.dll";
#else
  // Two folders, joined by the platform's own separator, show that the message quotes the variable
  // whole.
  const char* const searchPath = "/nowhere:/else";
  const std::string file = "libtaviru_missing_probe.so", platformLayer = "libtaviru.so";
#endif
  // With no log file set, the line goes to standard error, where the capture can see it.
  ztest::tScopedEnvironment noFile("TAVIRU_LOG_FILE", nullptr);
  ztest::tScopedEnvironment path("TAVIRU_COMPONENT_PATH", searchPath);
  testing::internal::CaptureStderr();
  // Both loads must fail with the status, though the log line is expected once.
  for (int i = 0; i < 2; ++i) {
    tStatus status = 0;
    EXPECT_EQ(nullptr, load("tavktp://localhost/taviru_missing_probe", &status));
    EXPECT_EQ(kTavStatusComponentNotFound, status);
  }
  const std::string written = testing::internal::GetCapturedStderr();
  const std::string lead =
      "taviru: component 'taviru_missing_probe' not found: no " + file + " in ";
  EXPECT_EQ(0u, written.find(lead)) << written;
  EXPECT_NE(std::string::npos,
            written.find(std::string(" (the platform layer's folder) and none in "
                                     "TAVIRU_COMPONENT_PATH (") +
                         searchPath + "); install it beside " + platformLayer +
                         ", or set TAVIRU_COMPONENT_PATH to the folder that holds it\n"))
      << written;
  // The first newline is also the last character, so there is exactly one line.
  EXPECT_EQ(written.find('\n') + 1, written.size()) << "one line for both loads: " << written;
}
