// The calibration component through the platform layer's loader: its control codes, its
// status rules and its environment overrides.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <taviru/loader.h>
#include <taviru/status.h>
#include <taviru/timebase.h>
#include <zorakk/socket.h>

#include "support/env.h"

#include <x86intrin.h>

namespace {

using nTAVIRU100::tStatus;
using nZORAK::iSocket;

// Loads the calibration component, makes its socket object and sends it control requests. The
// fixture owns the library and the object for one test, and ask wraps a request so that a test
// sees the answer, the byte count and the status together, with marker values wherever nothing was
// written. Settings go in through environment variables held by scoped objects, which are set up
// before the request they are meant to affect. The last test uses no fixture, because it needs
// object creation to fail.
class Component : public ::testing::Test {
 protected:
  void SetUp() override {
    nTAVIRU100::iLib::tParamLoad record = {1, ZORAKK_COMPONENT_URL, 0};
    tStatus status = 0;
    lib_ = nTAVIRU100::libLoad(record, &status);
    ASSERT_NE(nullptr, lib_) << "status " << status;
    object_ = lib_->createObject(ZORAKK_SOCKET_CLASS_NAME, 0, 0, &status);
    ASSERT_NE(nullptr, object_) << "status " << status;
    ASSERT_EQ(0, status);
  }
  // gtest runs this even after SetUp failed, so the library may be missing. The object goes before
  // the unload, while the library it came from is still loaded.
  void TearDown() override {
    if (lib_ != nullptr) {
      lib_->destroyObject(&object_, nullptr);
      nTAVIRU100::libUnload(lib_, nullptr);
    }
  }

  // object_ is a void pointer, so the cast is right only because SetUp asked for the socket class
  // by name.
  iSocket* socket() { return static_cast<iSocket*>(object_); }

  // One request: the 8-byte answer (or the marker when nothing was written) and the status.
  struct tAnswer {
    uint64_t value;
    nTAVIRU100::u32 count;
    tStatus status;
  };
  // A request starts from marks: 0xEE in the buffer and 99 in the count. An answer that was not
  // written therefore reads as kUntouched, and a size below 8 still leaves eight defined bytes to
  // read.
  tAnswer ask(nTAVIRU100::u32 code, tStatus status = 0, nTAVIRU100::u32 size = 8) {
    unsigned char bytes[16];
    std::memset(bytes, 0xEE, sizeof bytes);
    tAnswer answer = {0, 99, status};
    socket()->control(nullptr, 0, bytes, size, &answer.count, code, 0, &answer.status);
    // Builds the value from the highest byte down, so bytes[0] ends up lowest: 0x10 0x27 followed
    // by zeros gives 10000.
    for (int i = 7; i >= 0; --i) answer.value = (answer.value << 8) | bytes[i];
    return answer;
  }

  nTAVIRU100::iLib* lib_ = nullptr;
  void* object_ = nullptr;
};

const uint64_t kUntouched = 0xEEEEEEEEEEEEEEEEull;

TEST_F(Component, AnswersTheTimebaseFrequencyExactly) {
  tAnswer answer = ask(nZORAK::kSocketControlTimebaseFrequency);
  EXPECT_EQ(0, answer.status);
  EXPECT_EQ(8u, answer.count);
  EXPECT_EQ(static_cast<uint64_t>(nTAVIRU100::tTimerTimebasePrecise::getFrequency()), answer.value);
}

// The measured frequency against the test's own comparison over 50 ms: a broken formula is
// far off, while noise on a busy machine stays well inside 1%.
TEST_F(Component, MeasuresTheTimeStampCounterAgainstTheTimebase) {
  // Forces the measured path, so that an exact source cannot answer instead.
  ztest::tScopedEnvironment source("ZORAKK_TSC_SOURCE", "measure");
  const nTAVIRU100::tTimerTimebasePrecise timebase;
  uint64_t rate = nTAVIRU100::tTimerTimebasePrecise::getFrequency();
  // Both counters are read in the same order at each end, so the small gap between the two reads
  // largely cancels. The request runs inside this window, and the loop after it only waits out
  // what is left of the 50 ms.
  uint64_t t0 = timebase.getCounterValue(nullptr), c0 = __rdtsc();
  tAnswer answer = ask(nZORAK::kSocketControlTscFrequency);
  uint64_t t1 = t0;
  while (t1 - t0 < rate / 20) t1 = timebase.getCounterValue(nullptr);
  uint64_t c1 = __rdtsc();
  // Counter ticks times the timebase rate over timebase ticks: 150,000,000 ticks against
  // 50,000,000 at a rate of 1,000,000,000 give 3,000,000,000 per second.
  double reference =
      static_cast<double>(c1 - c0) * static_cast<double>(rate) / static_cast<double>(t1 - t0);
  ASSERT_EQ(0, answer.status);
  EXPECT_NEAR(1.0, static_cast<double>(answer.value) / reference, 0.01);
}

TEST_F(Component, RefusesUnknownCodesAndShortOutputsWithoutWriting) {
  // Codes 0 and 3 sit just outside 1 and 2, which are answered, and size 7 is one byte short of
  // the answer.
  struct {
    nTAVIRU100::u32 code;
    nTAVIRU100::u32 size;
    tStatus expected;
  } cases[] = {
      {0, 8, nZORAK::kZorakkStatusUnknownControl},
      {3, 8, nZORAK::kZorakkStatusUnknownControl},
      {nZORAK::kSocketControlTimebaseFrequency, 7, nZORAK::kZorakkStatusOutputTooSmall},
      {nZORAK::kSocketControlTscFrequency, 0, nZORAK::kZorakkStatusOutputTooSmall},
  };
  for (const auto& c : cases) {
    tAnswer answer = ask(c.code, 0, c.size);
    EXPECT_EQ(c.expected, answer.status) << "code " << c.code << " size " << c.size;
    EXPECT_EQ(kUntouched, answer.value);
    EXPECT_EQ(99u, answer.count);
  }
  // An error on entry: nothing happens at all.
  tAnswer answer = ask(nZORAK::kSocketControlTimebaseFrequency, -5);
  EXPECT_EQ(-5, answer.status);
  EXPECT_EQ(kUntouched, answer.value);
}

TEST_F(Component, FrequencyOverridesAnswerAsGiven) {
  ztest::tScopedEnvironment tsc("ZORAKK_TSC_FREQUENCY", "3000000000");
  ztest::tScopedEnvironment timebase("ZORAKK_TIMEBASE_FREQUENCY", "18446744073709551615");
  EXPECT_EQ(3000000000ull, ask(nZORAK::kSocketControlTscFrequency).value);
  EXPECT_EQ(~0ull, ask(nZORAK::kSocketControlTimebaseFrequency).value);
  // A frequency of 0 is refused as well: no counter may be calibrated to 0.
  for (nTAVIRU100::u32 code :
       {nZORAK::kSocketControlTscFrequency, nZORAK::kSocketControlTimebaseFrequency}) {
    for (const char* bad : {"3e9", "-1", "12x", "18446744073709551616", " 5", "0", "000"}) {
      ztest::tScopedEnvironment broken(code == nZORAK::kSocketControlTscFrequency
                                           ? "ZORAKK_TSC_FREQUENCY"
                                           : "ZORAKK_TIMEBASE_FREQUENCY",
                                       bad);
      tAnswer answer = ask(code);
      EXPECT_EQ(nZORAK::kZorakkStatusInvalidOverride, answer.status) << code << ": " << bad;
      EXPECT_EQ(kUntouched, answer.value) << code << ": " << bad;
    }
  }
}

// The requested status follows the chaining rule and still delivers the answer.
TEST_F(Component, StatusOverrideIsReportedBesideTheAnswer) {
  // A fixed frequency lets the counter request answer without a measurement.
  ztest::tScopedEnvironment tsc("ZORAKK_TSC_FREQUENCY", "1000");
  // An error replaces an earlier warning, so 3 becomes -1234, while a warning gives way to an
  // earlier one, so 6 over 3 stays 3. A setting with codes touches just the codes it names: "2:6"
  // leaves code 1 at 0.
  struct {
    const char* setting;
    nTAVIRU100::u32 code;
    tStatus before;
    tStatus after;
  } cases[] = {
      {"-1234", 1, 0, -1234}, {"-1234", 2, 3, -1234}, {"6", 1, 0, 6},   {"6", 1, 3, 3},
      {"1:-5,2:6", 1, 0, -5}, {"1:-5,2:6", 2, 0, 6},  {"2:6", 1, 0, 0},
  };
  for (const auto& c : cases) {
    ztest::tScopedEnvironment status("ZORAKK_CONTROL_STATUS", c.setting);
    tAnswer answer = ask(c.code, c.before);
    EXPECT_EQ(c.after, answer.status) << c.setting << " code " << c.code;
    EXPECT_NE(kUntouched, answer.value) << c.setting;
  }
  // In turn: no number, no status after the colon, a trailing comma, a wrong separator, no code.
  for (const char* bad : {"x", "1:", "1:2,", "1-2", ":3"}) {
    ztest::tScopedEnvironment status("ZORAKK_CONTROL_STATUS", bad);
    EXPECT_EQ(nZORAK::kZorakkStatusInvalidOverride, ask(1).status) << bad;
  }
}

TEST_F(Component, SourceSettingsAreChecked) {
  {
    ztest::tScopedEnvironment source("ZORAKK_TSC_SOURCE", "sundial");
    EXPECT_EQ(nZORAK::kZorakkStatusInvalidOverride, ask(1).status);
  }
  // Two of these are well-formed numbers, so the length is checked for its range as well as its
  // form.
  for (const char* length : {"99", "1000001", "ms"}) {
    ztest::tScopedEnvironment window("ZORAKK_MEASURE_MICROSECONDS", length);
    EXPECT_EQ(nZORAK::kZorakkStatusInvalidOverride, ask(1).status) << length;
  }
  // A forced exact source answers a plausible value where this machine has it, and says it
  // is absent otherwise.
  for (const char* exact : {"perf", "cpuid"}) {
    ztest::tScopedEnvironment source("ZORAKK_TSC_SOURCE", exact);
    tAnswer answer = ask(1);
    if (answer.status == 0) {
      // The floor only catches nonsense such as a wrong unit, since the true rate depends on the
      // machine.
      EXPECT_GT(answer.value, 100000000u) << exact;
    } else {
      EXPECT_EQ(nZORAK::kZorakkStatusSourceUnavailable, answer.status) << exact;
      EXPECT_EQ(kUntouched, answer.value) << exact;
    }
  }
}

TEST(ComponentObjects, OnlyTheSocketClassIsMade) {
  nTAVIRU100::iLib::tParamLoad record = {1, ZORAKK_COMPONENT_URL, 0};
  tStatus status = 0;
  nTAVIRU100::iLib* lib = nTAVIRU100::libLoad(record, &status);
  ASSERT_NE(nullptr, lib);
  // A refused creation returns null, so there is no object to destroy before the unload at the
  // end.
  EXPECT_EQ(nullptr, lib->createObject("nZORAK::Plug", 0, 0, &status));
  EXPECT_EQ(nTAVIRU100::kTavStatusClassNotFound, status);
  {
    ztest::tScopedEnvironment refuse("ZORAKK_CREATE_STATUS", "-4321");
    // Clears the error of the refusal before, so that the status checked next comes from this
    // call.
    status = 0;
    EXPECT_EQ(nullptr, lib->createObject(ZORAKK_SOCKET_CLASS_NAME, 0, 0, &status));
    EXPECT_EQ(-4321, status);
  }
  {
    // A positive status is a warning and cannot stand for a refusal, so the setting itself is
    // reported as invalid, and still no object is made.
    ztest::tScopedEnvironment refuse("ZORAKK_CREATE_STATUS", "4");
    status = 0;
    EXPECT_EQ(nullptr, lib->createObject(ZORAKK_SOCKET_CLASS_NAME, 0, 0, &status));
    EXPECT_EQ(nZORAK::kZorakkStatusInvalidOverride, status);
  }
  nTAVIRU100::libUnload(lib, nullptr);
}

}  // namespace
