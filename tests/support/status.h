// Status assertions that print the constant's name beside its value.
#ifndef ZORAKU_TESTS_SUPPORT_STATUS_H
#define ZORAKU_TESTS_SUPPORT_STATUS_H

#include <string>

#include <gtest/gtest.h>
#include <zoraku/status.h>

namespace ztest {

// The name is put in front only when getStatusName knows the value; a null name leaves just the
// number, so a status of -1234 without a name prints as "(-1234)".
inline std::string statusText(long status) {
  const char* name = nZORAK100::getStatusName(static_cast<nZORAK100::tStatus>(status));
  return (name != nullptr ? std::string(name) + " " : std::string()) + "(" +
         std::to_string(status) + ")";
}

inline ::testing::AssertionResult statusEquals(const char* expectedExpr, const char* actualExpr,
                                               long expected, long actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << actualExpr << " is " << statusText(actual) << ", expected " << expectedExpr << " = "
         << statusText(expected);
}

}  // namespace ztest

// The PRED_FORMAT2 forms hand statusEquals the source text of both arguments along with their
// values. EXPECT_STATUS lets the test go on; ASSERT_STATUS returns from the enclosing function,
// which must therefore return void.
#define EXPECT_STATUS(expected, actual) EXPECT_PRED_FORMAT2(ztest::statusEquals, expected, actual)
#define ASSERT_STATUS(expected, actual) ASSERT_PRED_FORMAT2(ztest::statusEquals, expected, actual)

#endif
