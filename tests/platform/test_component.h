// The interface of the test component's one class, "test::Counter".
#ifndef ZORAKU_TESTS_PLATFORM_TEST_COMPONENT_H
#define ZORAKU_TESTS_PLATFORM_TEST_COMPONENT_H

namespace ztest {

class tCounter {
 public:
  virtual ~tCounter() {}
  virtual int next() = 0;
};

}  // namespace ztest

#endif
