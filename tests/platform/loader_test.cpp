/*
 * Loads component libraries by URL through libLoad and checks creation, destruction, unloading and
 * the status given for each refusal. The load helper wraps a URL in the parameter record. Objects
 * come from the test component and are used through ztest::tCounter, the interface both sides
 * share. An object has to be destroyed before its library is unloaded, because its code lives
 * there.
 */
#include <gtest/gtest.h>

#include <taviru/loader.h>
#include <taviru/status.h>

#include "test_component.h"

using namespace nTAVIRU100;

namespace {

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
  // The component turned a tCounter pointer into void*, so the cast back must name that same type.
  ztest::tCounter* counter = static_cast<ztest::tCounter*>(object);
  EXPECT_EQ(1, counter->next());
  EXPECT_EQ(2, counter->next());

  // Takes the address of the pointer so that it can clear it.
  lib->destroyObject(&object, nullptr);
  EXPECT_EQ(nullptr, object);
  lib->destroyObject(&object, nullptr);  // a second release of a cleared pointer does nothing
  libUnload(lib, nullptr);
  EXPECT_EQ(0, status);
}

TEST(LoaderTest, UnknownClassGivesNullAndError) {
  tStatus status = 0;
  iLib* lib = load("tavktp://localhost/taviru_test_component", &status);
  ASSERT_NE(nullptr, lib);
  EXPECT_EQ(nullptr, lib->createObject("test::Nothing", 0, 0, &status));
  EXPECT_EQ(kTavStatusClassNotFound, status);
  libUnload(lib, nullptr);
}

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
    // Starts from 0 for each row, as an error left from the row before would stop the next load.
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
  status = -9;
  EXPECT_EQ(nullptr, lib->createObject("test::Counter", 0, 0, &status));
  EXPECT_EQ(-9, status);
  libUnload(lib, nullptr);

  EXPECT_EQ(nullptr, load("tavktp://localhost/no_such_component", nullptr));  // null status
}
