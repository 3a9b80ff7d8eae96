// The cycle counters' calibration, white-box: every call the calibration makes, on each path,
// against a component of the test's own; then the same paths through the real component.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <taviru/loader.h>
#include <taviru/status.h>
#include <zorakk/socket.h>
#include <zoraku/status.h>
#include <zoraku/timing.h>

#include "os/seam.h"
#include "support/env.h"
#include "timing/calibration_calls.h"
#include "timing/cycle_counter_access.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fstream>
#endif

namespace {

using nTAVIRU100::iLib;
using nTAVIRU100::tStatus;
using nZORAK100::tCPUCycleCounter;
using nZORAK100::nOs::tOsOverride;
using nZORAK100::nTimingDetail::calibrationCalls;
using nZORAK100::nTimingDetail::tCalibrationCalls;
using nZORAK100::nTimingDetail::tCycleCounterAccess;

// What the fake component is told to do, and what it saw.
struct tScript {
  bool loadFails = false;
  bool createFails = false;
  // When false, control leaves the output buffer and the count untouched, so the caller reads back
  // whatever it put there itself.
  bool controlAnswers = true;
  // A nonzero value here or in controlStores is written to the caller's status although the call
  // otherwise succeeds. With 0 the status is not touched at all, so an earlier value survives.
  tStatus loadStores = 0;
  tStatus controlStores = 0;
  uint64_t answer = 0;
  std::vector<std::string> calls;
  std::vector<const tStatus*> statuses;  // the status pointers of libLoad, createObject, control
};
// The replaced calls are plain functions without a context argument, so the fakes find their
// script here. It is set only while a Calibration fixture lives, and the fakes use it without a
// null check.
tScript* gScript = nullptr;

std::string text(const char* s) { return s != nullptr ? s : "(null)"; }

// Records every argument of control as one line of text, so that a test can compare the whole call
// with a single string.
class tFakeSocket final : public nZORAK::iSocket {
 public:
  void control(const void* input, nZORAK::u32 inputSize, void* output, nZORAK::u32 outputSize,
               nZORAK::u32* count, nZORAK::u32 code, nZORAK::u32 reserved,
               tStatus* status) override {
    char line[160];
    // The casts to unsigned long match %lu whatever integer type u32 is. Pointers are logged only
    // as null or set, since their values change from run to run.
    std::snprintf(line, sizeof line,
                  "control input=%s size=%lu output=%s size=%lu count=%s code=%lu reserved=%lu",
                  input == nullptr ? "null" : "set", static_cast<unsigned long>(inputSize),
                  output == nullptr ? "null" : "set", static_cast<unsigned long>(outputSize),
                  count == nullptr ? "null" : "set", static_cast<unsigned long>(code),
                  static_cast<unsigned long>(reserved));
    gScript->calls.push_back(line);
    gScript->statuses.push_back(status);
    if (gScript->controlAnswers) {
      unsigned char* bytes = static_cast<unsigned char*>(output);
      // The answer goes out low byte first: 3000000000 is 0xB2D05E00 and is stored as 00 5E D0 B2
      // followed by four zero bytes.
      for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(gScript->answer >> (8 * i));
      *count = 8;
    }
    // Stored apart from the answer, so one call can deliver a full buffer and an error together.
    if (gScript->controlStores != 0) *status = gScript->controlStores;
  }
};

class tFakeLib final : public iLib {
 public:
  void* createObject(const char* className, nTAVIRU100::u32 arg0, nTAVIRU100::u32 arg1,
                     tStatus* status) override {
    gScript->calls.push_back("createObject " + text(className) + " " + std::to_string(arg0) + " " +
                             std::to_string(arg1));
    gScript->statuses.push_back(status);
    if (gScript->createFails) {
      *status = nTAVIRU100::kTavStatusClassNotFound;
      return nullptr;
    }
    // The cast comes before the conversion to void*, so the pointer carries the address of the
    // iSocket part. destroyObject compares against the same cast to recognise its own object.
    return static_cast<nZORAK::iSocket*>(&socket_);
  }
  void destroyObject(void** object, tStatus* status) override {
    bool ours = object != nullptr && *object == static_cast<nZORAK::iSocket*>(&socket_);
    gScript->calls.push_back(std::string("destroyObject ") + (ours ? "socket" : "other") +
                             (status == nullptr ? " status=null" : " status=set"));
    if (object != nullptr) *object = nullptr;
  }

 private:
  tFakeSocket socket_;
};
tFakeLib gFakeLib;

iLib* fakeLibLoad(const iLib::tParamLoad& record, tStatus* status) {
  gScript->calls.push_back("libLoad " + std::to_string(record.version) + " " + text(record.url) +
                           " " + std::to_string(record.flags));
  gScript->statuses.push_back(status);
  // A failing load overwrites this value with kTavStatusComponentNotFound just below, so
  // loadStores matters only for a load that succeeds.
  if (gScript->loadStores != 0) *status = gScript->loadStores;
  if (gScript->loadFails) {
    *status = nTAVIRU100::kTavStatusComponentNotFound;
    return nullptr;
  }
  return &gFakeLib;
}

void fakeLibUnload(iLib* lib, tStatus* status) {
  gScript->calls.push_back(std::string("libUnload ") + (lib == &gFakeLib ? "fake" : "other") +
                           (status == nullptr ? " status=null" : " status=set"));
}

// Swaps the two loader entry points for the fakes. The object and the socket need no swap, because
// the calibration gets them through the library that fakeLibLoad returns.
class Calibration : public ::testing::Test {
 protected:
  // guard_ is constructed from the call table before the body overwrites its entries, so it sees
  // the table as it was.
  Calibration() : guard_(calibrationCalls()) {
    gScript = &script;
    calibrationCalls().libLoad = fakeLibLoad;
    calibrationCalls().libUnload = fakeLibUnload;
  }
  ~Calibration() override { gScript = nullptr; }

  // Every status pointer the calibration handed out points into the counter itself.
  void expectStatusesInside(const tCPUCycleCounter& counter) {
    // Compares addresses as bytes against the half-open range the counter object occupies. The
    // counter must still be alive here; the pointers are only compared, never read.
    const char* begin = reinterpret_cast<const char*>(&counter);
    for (const tStatus* s : script.statuses) {
      const char* at = reinterpret_cast<const char*>(s);
      EXPECT_TRUE(at >= begin && at < begin + sizeof(tCPUCycleCounter));
      EXPECT_EQ(script.statuses[0], s) << "one status for the whole calibration";
    }
  }

  // Fill this in before constructing a counter: the calibration runs inside the construction, and
  // later changes have no effect on it.
  tScript script;

 private:
  tOsOverride<tCalibrationCalls> guard_;
};

// These lines must equal the fakes' text to the letter. Both release calls pass a null status, so
// releasing cannot overwrite the status the calibration has collected.
const char kLoad[] = "libLoad 1 tavktp://localhost/zorakk 0";
const char kCreate[] = "createObject nZORAK::Socket 0 0";
const char kDestroy[] = "destroyObject socket status=null";
const char kUnload[] = "libUnload fake status=null";

std::string controlLine(int code) {
  return "control input=null size=0 output=set size=8 count=set code=" + std::to_string(code) +
         " reserved=0";
}

TEST_F(Calibration, EachKindAsksItsCodeAndReleasesEverything) {
  struct {
    unsigned safer;
    int code;
    unsigned preciseTimebase;
  } kinds[] = {{0, 1, 0}, {1, 2, 1}, {7, 2, 1}};
  // A safer value of 0 asks code 1, and both 1 and 7 ask code 2. The 7 shows that any nonzero
  // value counts as safer and that isPreciseTimebase still reports 1, not the value passed in.
  for (const auto& kind : kinds) {
    // Assigning in place empties the recorded calls of the previous kind while gScript keeps
    // pointing at the same object.
    script = tScript();
    script.answer = 3000000000ull;
    tCycleCounterAccess::tTestCounter counter(kind.safer);
    std::vector<std::string> expected = {kLoad, kCreate, controlLine(kind.code), kDestroy, kUnload};
    EXPECT_EQ(expected, script.calls) << "safer " << kind.safer;
    EXPECT_EQ(3000000000ull, counter->getFrequency());
    EXPECT_EQ(0, counter->getCalibrationStatus());
    EXPECT_EQ(kind.preciseTimebase, counter->isPreciseTimebase());
    EXPECT_EQ(1u, tCycleCounterAccess::constantWord(*counter));
    // Factor i is the frequency divided by 10^(12 - i), rounded: index 3 gives 3000000000 / 10^9 =
    // 3, and index 12 is the frequency itself.
    EXPECT_EQ(3u, tCycleCounterAccess::factors(*counter)[3]);
    EXPECT_EQ(3000000000u, tCycleCounterAccess::factors(*counter)[12]);
    expectStatusesInside(*counter);
  }
}

TEST_F(Calibration, WithoutAComponentNothingIsAskedAndTheTableIsZero) {
  script.loadFails = true;
  tCycleCounterAccess::tTestCounter counter(0);
  // The load is the only call: with no library returned there is nothing to create, destroy or
  // unload.
  EXPECT_EQ(std::vector<std::string>{kLoad}, script.calls);
  EXPECT_EQ(nTAVIRU100::kTavStatusComponentNotFound, counter->getCalibrationStatus());
  EXPECT_EQ(0u, counter->getFrequency());
  for (int i = 0; i < 13; ++i) EXPECT_EQ(0u, tCycleCounterAccess::factors(*counter)[i]);
  // An all-zero table stays usable.
  EXPECT_EQ(1u, counter->convertToCycles(5, nZORAK100::kTimerTimeUnitSeconds));
  // Milliseconds start at digit 9 and a zero factor never exceeds the count, so the walk begins at
  // digit 12. There the remainder 1 meets factor 0, which adds 10 and clears it; the three lower
  // digits each multiply by ten, giving 10000.
  EXPECT_EQ(10000u,
            counter->convertFromCycles(nZORAK100::u64(1), nZORAK100::kTimerTimeUnitMilliseconds));
}

TEST_F(Calibration, WithoutAnObjectTheComponentIsStillUnloaded) {
  script.createFails = true;
  tCycleCounterAccess::tTestCounter counter(0);
  // No destroyObject appears because no object was handed out, yet the library was loaded and has
  // to be given back.
  std::vector<std::string> expected = {kLoad, kCreate, kUnload};
  EXPECT_EQ(expected, script.calls);
  EXPECT_EQ(nTAVIRU100::kTavStatusClassNotFound, counter->getCalibrationStatus());
  EXPECT_EQ(0u, counter->getFrequency());
}

TEST_F(Calibration, AControlErrorStillDeliversWhatTheBufferHolds) {
  script.answer = 2394000000ull;
  script.controlStores = -1234;
  tCycleCounterAccess::tTestCounter counter(0);
  std::vector<std::string> expected = {kLoad, kCreate, controlLine(1), kDestroy, kUnload};
  EXPECT_EQ(expected, script.calls);
  EXPECT_EQ(-1234, counter->getCalibrationStatus());
  EXPECT_EQ(2394000000ull, counter->getFrequency());
  // 2394000000 / 10^7 is 239.4, which rounds to 239: the factors are filled from the delivered
  // frequency despite the error status.
  EXPECT_EQ(239u, tCycleCounterAccess::factors(*counter)[5]);
}

// The buffer starts zeroed: an error without an answer gives frequency 0, never stack contents.
TEST_F(Calibration, AControlErrorWithoutAnAnswerGivesFrequencyZero) {
  script.controlAnswers = false;
  script.controlStores = -77;
  tCycleCounterAccess::tTestCounter counter(0);
  EXPECT_EQ(-77, counter->getCalibrationStatus());
  EXPECT_EQ(0u, counter->getFrequency());
}

TEST_F(Calibration, AWarningOnTheWayIsKept) {
  // The load stores 5 but still returns a library, so the sequence runs through all five calls. No
  // later fake stores a status here, so the 5 must still be there at the end.
  script.loadStores = 5;
  script.answer = 1000;
  tCycleCounterAccess::tTestCounter counter(1);
  EXPECT_EQ(5, counter->getCalibrationStatus());
  EXPECT_EQ(1000u, counter->getFrequency());
  EXPECT_EQ(5u, script.calls.size());
}

// The module's own two instances, calibrated by the real component at start-up.
TEST(ModuleCounters, AreTheNormalAndTheSaferInstance) {
  const tCPUCycleCounter* normal = nZORAK100::getCPUCycleCounter();
  const tCPUCycleCounter* safer = nZORAK100::getSaferCPUCycleCounter();
  EXPECT_EQ(normal, nZORAK100::gCPUCycleCounter);
  EXPECT_NE(normal, safer);
  EXPECT_EQ(0u, normal->isPreciseTimebase());
  EXPECT_EQ(1u, safer->isPreciseTimebase());
  EXPECT_EQ(0, normal->getCalibrationStatus());
  EXPECT_EQ(0, safer->getCalibrationStatus());
  // The real frequency depends on the machine, so only a loose lower bound can be checked.
  EXPECT_GT(normal->getFrequency(), 1000000u);
  // The safer counter has to agree exactly with the precise timebase it is calibrated for, so this
  // is an equality.
  EXPECT_EQ(nTAVIRU100::tTimerTimebasePrecise::getFrequency(), safer->getFrequency());
}

// The three reading functions convert one counter to three units: a unit mixed up would be
// a factor of 1000 away. (Counts move on between the calls, hence the 1% margin.)
TEST(ModuleCounters, ReadingFunctionsConvertTheNormalCounter) {
  double ns = static_cast<double>(readCPUCounterValue_u64_ns());
  double us = static_cast<double>(readCPUCounterValue_u64_us());
  double ms = static_cast<double>(readCPUCounterValue_u64_ms());
  // An assertion that stops the test, because ns is the divisor in both ratios below.
  ASSERT_GT(ns, 0.0);
  EXPECT_NEAR(1.0, us * 1e3 / ns, 0.01);
  EXPECT_NEAR(1.0, ms * 1e6 / ns, 0.01);
}

#if !defined(_WIN32)
// Each line of /proc/self/maps describes one mapping of this process and ends in the file's path,
// so a loaded library shows up by its file name.
bool componentMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libzorakk.so") != std::string::npos) return true;
  }
  return false;
}
#else
// GetModuleHandleA neither loads the module nor adds a reference, so asking does not change the
// answer.
bool componentMapped() { return GetModuleHandleA("zorakk.dll") != nullptr; }
#endif

// The same paths through the real component, steered by its environment overrides.
TEST(RealComponent, OverridesReachTheCalibrationAndNothingStaysLoaded) {
  // Both variables are set before any counter is built and hold for the whole test. The two
  // frequencies differ, so a counter that asked for the wrong one would show it.
  ztest::tScopedEnvironment tsc("ZORAKK_TSC_FREQUENCY", "3000000000");
  ztest::tScopedEnvironment timebase("ZORAKK_TIMEBASE_FREQUENCY", "2500000000");
  {
    tCycleCounterAccess::tTestCounter normal(0);
    tCycleCounterAccess::tTestCounter safer(1);
    EXPECT_EQ(3000000000ull, normal->getFrequency());
    EXPECT_EQ(2500000000ull, safer->getFrequency());
    EXPECT_EQ(0, normal->getCalibrationStatus());
    // 2500000000 / 10^8 = 25, so the factors follow the override too.
    EXPECT_EQ(25u, tCycleCounterAccess::factors(*safer)[4]);
  }
  // Checked after the block, when both counters have been calibrated and destroyed: each load must
  // have been matched by an unload.
  EXPECT_FALSE(componentMapped());
  {
    ztest::tScopedEnvironment status("ZORAKK_CONTROL_STATUS", "-1234");
    tCycleCounterAccess::tTestCounter normal(0);
    EXPECT_EQ(-1234, normal->getCalibrationStatus());
    EXPECT_EQ(3000000000ull, normal->getFrequency());
  }
  {
    // The value before the colon selects the control code: the safer counter asks code 2 and gets
    // status 9, while the normal one asks code 1 and keeps 0.
    ztest::tScopedEnvironment status("ZORAKK_CONTROL_STATUS", "2:9");
    tCycleCounterAccess::tTestCounter normal(0);
    tCycleCounterAccess::tTestCounter safer(1);
    EXPECT_EQ(0, normal->getCalibrationStatus());
    EXPECT_EQ(9, safer->getCalibrationStatus());
  }
  {
    ztest::tScopedEnvironment create("ZORAKK_CREATE_STATUS", "-4321");
    tCycleCounterAccess::tTestCounter normal(0);
    EXPECT_EQ(-4321, normal->getCalibrationStatus());
    // The frequency override is still set, but without an object control is never called, so the
    // frequency stays 0.
    EXPECT_EQ(0u, normal->getFrequency());
  }
  // Repeated here because the blocks above went through the error paths, which must unload the
  // component as well.
  EXPECT_FALSE(componentMapped());
}

}  // namespace
