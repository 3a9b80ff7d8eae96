/*
 * Checks how compareVersion judges a caller's version range against the installed one, and what it
 * traces when it refuses that range. The verdict comes back through the status argument, while a
 * tTraceCapture alive during the call collects the trace calls for later inspection. The answer
 * set through tCheckAnswer decides how far a refusal is traced: with 1 it runs through seven
 * calls, with 0 it ends after evalCheck. The status is expected to be the same kind of error
 * either way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zoraku/version.h>

#include "support/log_capture.h"
#include "support/status.h"

using nZORAK100::compareVersion;
using nZORAK100::tKWVersion;
using nZORAK100::tStatus;

namespace {

// The low digits carry the stage and build: 0x01004404 prints as 1.0.0a1028, since 0x404 is 1028
// and the 0x4000 above it shows as "a". In 0x0230C000 the 0xC000 shows as "f", which gives
// 2.3.0f0.
const unsigned long kCurrent = 0x0230C000;
const unsigned long kOldest = 0x01004404;

// Forces the trace library's check answer for a scope.
class tCheckAnswer {
 public:
  explicit tCheckAnswer(int answer) { nBRASK100::braskSetCheckAnswer(answer); }
  // Sets -1 and not the answer that was in force before, so an inner instance does not bring back
  // the answer of an outer one.
  ~tCheckAnswer() { nBRASK100::braskSetCheckAnswer(-1); }
};

// Keeps the order of the calls, so a single comparison checks both which operations ran and their
// sequence.
std::vector<std::string> operationsOf(const ztest::tTraceCapture& capture) {
  std::vector<std::string> operations;
  for (const ztest::tCapturedTrace& call : capture.calls) operations.push_back(call.operation);
  return operations;
}

}  // namespace

TEST(VersionTest, GettersAnswerTheConstantsAndLeaveTheStatusAlone) {
  // Covers zero, a positive warning and two negative errors, so a getter that cleared or replaced
  // any of these would be noticed.
  for (tStatus before : {tStatus(0), tStatus(5), tStatus(-1), tStatus(-50204)}) {
    tStatus status = before;
    EXPECT_EQ(kCurrent, static_cast<unsigned long>(nZORAK100::getCurrentVersion(status)));
    EXPECT_EQ(kOldest, static_cast<unsigned long>(nZORAK100::getOldestCompatibleVersion(status)));
    EXPECT_STATUS(before, status);
  }
  char text[tKWVersion::kTextSize];
  tStatus status = 0;
  EXPECT_STREQ("2.3.0f0", nZORAK100::getCurrentVersion(status).toString(text));
}

TEST(VersionTest, VerdictsAndMergeFollowTheTable) {
  struct tCase {
    // The upper end stands first, as in compareVersion's own argument order.
    unsigned long upper, lower;
    tStatus before, after;
    bool traced;
  };
  const tStatus kInvalid = nZORAK100::kStatusVersionRangeInvalid;
  const tStatus kTooNew = nZORAK100::kStatusVersionTooNew;
  const tStatus kTooOld = nZORAK100::kStatusVersionTooOld;
  // A range passes when it overlaps the installed one: its upper end is at least kOldest and its
  // lower end at most kCurrent. Inversion is judged before either bound, and a negative status on
  // entry skips the judgement altogether.
  const tCase cases[] = {
      {kCurrent, kCurrent, 0, 0, false},            // the current version itself
      {kOldest, kOldest, 0, 0, false},              // the oldest compatible version itself
      {0x03000000, 0x00000001, 0, 0, false},        // a range around the installed one
      {0x01004403, 0x01000000, 0, kTooNew, true},   // one below the oldest
      {0x03000000, 0x0230C001, 0, kTooOld, true},   // one above the current
      {0x01000000, 0x02000000, 0, kInvalid, true},  // inverted, lower end installed
      {0x01000000, 0x01000001, 0, kInvalid, true},  // inverted and too new: inversion first
      {0x0230C000, 0x0230C001, 0, kInvalid, true},  // inverted by one
      {0x80000000, 0x0230C001, 0, kTooOld, true},   // top bit: above everything, unsigned
      {0x80000000, 0x01004404, 0, 0, false},        // top bit on the upper end only
      {0x7FFFFFFF, 0x80000000, 0, kInvalid, true},  // top bit on the lower end: inverted
      {kCurrent, kOldest, 5, 5, false},             // a warning survives success
      {0x01004403, 0x01000000, 5, kTooNew, true},   // an error replaces a warning
      {0x01000000, 0x02000000, -1, -1, false},      // an error on entry: nothing at all
      {kCurrent, kOldest, -1, -1, false},
      {0x01004403, 0x01000000, kTooOld, kTooOld, false},
  };
  tCheckAnswer answer(1);
  for (const tCase& c : cases) {
    // The cast gives both list elements one type; a bare nullptr beside a string literal would
    // leave the loop's element type undeducible.
    for (const char* name : {static_cast<const char*>(nullptr), "caller"}) {
      SCOPED_TRACE(::testing::Message()
                   << std::hex << "upper 0x" << c.upper << " lower 0x" << c.lower << std::dec
                   << " status " << c.before << (name != nullptr ? " named" : ""));
      // Created anew for each pass, so the count below belongs to one compareVersion call.
      ztest::tTraceCapture capture;
      tStatus status = c.before;
      compareVersion(tKWVersion(c.upper), tKWVersion(c.lower), status, name);
      EXPECT_STATUS(c.after, status);
      EXPECT_EQ(c.traced ? 7u : 0u, capture.calls.size());
    }
  }
}

TEST(VersionTest, FailedCheckTracesTheDocumentedSequence) {
  struct tCase {
    const char* name;
    // The unnamed and the named wording are traced from different lines of the version source.
    // Code moved there shifts these numbers, and the suppressed check test below expects the same
    // pair.
    unsigned long line;
    const char* message;
  };
  const tCase cases[] = {
      {nullptr, 107,
       "version check failed with status = -50253. The calling component desires the range "
       "1.0.0d0 - 1.0.0a1027 however the installed range is 1.0.0a1028 - 2.3.0f0"},
      {"probe", 119,
       "version check failed with status = -50253. Component 'probe' desires the range "
       "1.0.0d0 - 1.0.0a1027 however the installed range is 1.0.0a1028 - 2.3.0f0"},
  };
  tCheckAnswer answer(1);
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(no name)");
    ztest::tTraceCapture capture;
    tStatus status = 0;
    compareVersion(tKWVersion(0x01004403), tKWVersion(0x01000000), status, c.name);
    EXPECT_STATUS(nZORAK100::kStatusVersionTooNew, status);

    const std::vector<std::string> expected = {
        "evalCheck", "notificationAction", "continuationAction", "getInstance", "putPrefix", "putf",
        "endl"};
    // Has to be fatal, because the checks below index calls up to 6.
    ASSERT_EQ(expected, operationsOf(capture));
    const std::vector<ztest::tCapturedTrace>& calls = capture.calls;
    for (size_t i : {0u, 1u, 2u}) {
      EXPECT_EQ("warning", calls[i].category) << calls[i].operation;
      EXPECT_EQ("zoraku", calls[i].component) << calls[i].operation;
      EXPECT_EQ(kCurrent, calls[i].version) << calls[i].operation;
      EXPECT_EQ(c.line, calls[i].line) << calls[i].operation;
      EXPECT_EQ(ZORAKU_TEST_VERSION_SOURCE, calls[i].file) << calls[i].operation;
    }
    EXPECT_EQ("CHECK(tavStatusIsNonfatal(status))", calls[1].text);
    EXPECT_EQ("", calls[3].text);  // the default stream: a null name

    const ztest::tCapturedTrace& prefix = calls[4];
    // Prefix, message and line end must all go to the stream that getInstance returned, or the
    // output would not form one line.
    EXPECT_EQ(calls[3].stream, prefix.stream);
    EXPECT_EQ("zoraku", prefix.component);
    EXPECT_EQ(kCurrent, prefix.version);
    EXPECT_EQ(c.line, prefix.line);
    EXPECT_EQ(ZORAKU_TEST_VERSION_SOURCE, prefix.file);
    EXPECT_EQ(105u, prefix.number);
    EXPECT_EQ(0u, prefix.traceType);

    EXPECT_EQ(c.message, calls[5].text);
    EXPECT_EQ(calls[3].stream, calls[5].stream);
    EXPECT_EQ(calls[3].stream, calls[6].stream);
    // Searched for and not compared whole, because the finished line also holds the prefix.
    EXPECT_NE(std::string::npos, calls[6].text.find(c.message)) << calls[6].text;
    // The line as the trace library writes it names the source relative to the root.
    EXPECT_NE(std::string::npos, calls[6].text.find(ZORAKU_TEST_VERSION_SOURCE)) << calls[6].text;
    EXPECT_EQ(std::string::npos, calls[6].text.find(ZORAKU_TEST_BUILD_ROOT)) << calls[6].text;
  }
}

TEST(VersionTest, TextsNameTheCallersEndsInOrder) {
  // Lower end first, then upper, in the caller's half; oldest then current in the installed.
  tCheckAnswer answer(1);
  ztest::tTraceCapture capture;
  tStatus status = 0;
  // The upper end is passed first but printed last. The lower end 0x0230C005 lies five above the
  // installed 0x0230C000, so the verdict is "too old" even though the upper end is far higher.
  compareVersion(tKWVersion(0x03000000), tKWVersion(0x0230C005), status, "tool");
  EXPECT_STATUS(nZORAK100::kStatusVersionTooOld, status);
  ASSERT_EQ(7u, capture.calls.size());
  EXPECT_EQ(
      "version check failed with status = -50252. Component 'tool' desires the range "
      "2.3.0f5 - 3.0.0d0 however the installed range is 1.0.0a1028 - 2.3.0f0",
      capture.calls[5].text);
}

// An answer of 0 silences only the output: the caller still gets the error, here for an inverted
// range.
TEST(VersionTest, SuppressedCheckStopsAfterEvalCheckButKeepsTheError) {
  tCheckAnswer answer(0);
  for (const char* name : {static_cast<const char*>(nullptr), "caller"}) {
    ztest::tTraceCapture capture;
    tStatus status = 0;
    compareVersion(tKWVersion(0x01000000), tKWVersion(0x02000000), status, name);
    EXPECT_STATUS(nZORAK100::kStatusVersionRangeInvalid, status);
    ASSERT_EQ(std::vector<std::string>{"evalCheck"}, operationsOf(capture));
    EXPECT_EQ(name != nullptr ? 119u : 107u, capture.calls[0].line);
  }
}
