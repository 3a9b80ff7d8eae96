// The two calibrated cycle counters: calibration through the component zorakk, the module's
// instances, the counters' conversion operations and the reading functions, and the dispatch
// of convertFromCycles among its paths (cycle_conversion.h names them).
#include <zoraku/timing.h>

#include <string.h>

#include <taviru/language.h>
#include <taviru/loader.h>
#include <zorakk/socket.h>

#include "frame/load_order.h"
#include "timing/calibration_calls.h"
#include "timing/conversion_chains.h"
#include "timing/cycle_conversion.h"
#include "timing/cycle_counter_access.h"

namespace nZORAK100 {
namespace nTimingDetail {
namespace {

// The normal counter's lookup, filled by its calibration (zeroed static storage before).
tCounterLookup sNormalLookup;

// The dispatch of convertFromCycles, the one place that picks a path:
//   1. units 1 to 3 (ns, us, ms) on a counter that has a lookup: the lookup, inline, so that
//      the operations and the reading functions stay small leaves while it answers;
//   2. everything else out of line (restFromCycles): what the lookup declines, the other
//      units, and counters without a lookup:
//      - units 0 to 4: the target's chain (conversion_chains.h) on a shaped table, otherwise
//        the plain digit loop;
//      - minutes and hours: the seconds as above, then ceil(ceil(c / f12) / n) =
//        ceil(c / (n * f12)), the exact count of whole units, rounded up;
//      - any other unit: 1 for a nonzero count, 0 for 0.
// Step 2 is compiled three ways: for a counter (fromCyclesRest, which takes the counter alone,
// as i386 has few registers to spare), for each reading function (readNormalRest, which knows
// the normal counter and its unit and takes only the count), and for a table and plan of
// one's own (fromCycles, for tests).
inline __attribute__((always_inline)) uint64_t chainOrPlain(const u32* factors, tStoredPlan plan,
                                                            uint64_t cycles, uint32_t unit) {
  if (plan.kind() != tConversionPlan::kChain) return fromCyclesPlain(factors, cycles, unit);
  return chainByUnit<tTargetChain>(factors, plan, cycles, unit);
}

inline __attribute__((always_inline)) uint64_t restFromCycles(const u32* factors, tStoredPlan plan,
                                                              uint64_t cycles, uint32_t unit) {
  if (unit <= kSecondsUnit) return chainOrPlain(factors, plan, cycles, unit);
  if (unit == kMinutesUnit || unit == kHoursUnit) {
    uint64_t seconds = chainOrPlain(factors, plan, cycles, kSecondsUnit);
    uint64_t perUnit = unit == kMinutesUnit ? 60 : 3600;
    return seconds / perUnit + (seconds % perUnit != 0 ? 1 : 0);
  }
  return cycles != 0 ? 1 : 0;
}

// The count last: on i386 the counter and the unit then travel in registers.
__attribute__((noinline)) uint64_t fromCyclesRest(const tCPUCycleCounter& counter, uint32_t unit,
                                                  uint64_t cycles) {
  return restFromCycles(tCycleCounterAccess::factors(counter), tCycleCounterAccess::plan(counter),
                        cycles, unit);
}

template <uint32_t kUnit>
__attribute__((noinline)) uint64_t readNormalRest(uint64_t cycles) {
  const tCPUCycleCounter& normal = tCycleCounterAccess::normal();
  return restFromCycles(tCycleCounterAccess::factors(normal), tCycleCounterAccess::plan(normal),
                        cycles, kUnit);
}

// Step 1: true with the result when the lookup answers.
inline __attribute__((always_inline)) bool lookupFirst(tStoredPlan plan, uint64_t cycles,
                                                       uint32_t unit, uint64_t& result) {
  const tCounterLookup* lookup = plan.lookup();
  return lookup != nullptr && unit - 1 <= 2 && lookupByUnit(*lookup, cycles, unit, result);
}

inline __attribute__((always_inline)) uint64_t dispatchFromCycles(const tCPUCycleCounter& counter,
                                                                  uint64_t cycles, uint32_t unit) {
  uint64_t result;
  if (lookupFirst(tCycleCounterAccess::plan(counter), cycles, unit, result)) return result;
  return fromCyclesRest(counter, unit, cycles);
}

}  // namespace

uint64_t sumCycles(const u32 factors[kFactorCount], uint64_t value, uint32_t unit) {
  if (value == 0 || unit > kHoursUnit) return 0;
  uint64_t perSecond = factors[12];
  if (unit == kMinutesUnit) return value * 60 * perSecond;
  if (unit == kHoursUnit) return value * 3600 * perSecond;

  // Digit positions from 13 - 3u upward lie beyond the table: each counts exactly as
  // digit * 10^(position - 12) seconds, together high * 10 seconds.
  uint64_t beyond = kDecimal[13 - 3 * unit];
  uint64_t sum = (value / beyond) * 10 * perSecond;
  uint64_t rest = value % beyond;
  for (uint32_t i = 3 * unit; rest != 0; ++i) {
    uint32_t digit = static_cast<uint32_t>(rest % 10);
    rest /= 10;
    if (digit == 0) continue;
    sum += static_cast<uint64_t>(factors[i]) * digit;
    if (factors[i] == 0 && i < 11) sum += factors[i + 1];
  }
  return sum;
}

uint64_t fromCycles(const u32 factors[kFactorCount], tStoredPlan plan, uint64_t cycles,
                    uint32_t unit) {
  uint64_t result;
  if (lookupFirst(plan, cycles, unit, result)) return result;
  return restFromCycles(factors, plan, cycles, unit);
}

tCalibrationCalls& calibrationCalls() {
  static tCalibrationCalls calls = {&nTAVIRU100::libLoad, &nTAVIRU100::libUnload};
  return calls;
}

void tCycleCounterAccess::calibrate(tCPUCycleCounter& counter, u32 safer) {
  counter.constantWord_ = 1;
  counter.calibrationStatus_ = 0;
  counter.frequency_ = 0;
  counter.timebaseFlag_ = safer != 0 ? 1 : 0;
  u32 code =
      safer != 0 ? nZORAK::kSocketControlTimebaseFrequency : nZORAK::kSocketControlTscFrequency;

  tStatus* status = &counter.calibrationStatus_;
  nTAVIRU100::iLib::tParamLoad record = {1, ZORAKK_COMPONENT_URL, 0};
  nTAVIRU100::iLib* lib = calibrationCalls().libLoad(record, status);
  if (lib != nullptr) {
    void* object = lib->createObject(ZORAKK_SOCKET_CLASS_NAME, 0, 0, status);
    if (object != nullptr) {
      // Zeroed, so that a control call that reports an error without answering leaves a
      // frequency of 0 rather than whatever the stack held.
      unsigned char answer[8] = {};
      u32 count = 0;
      static_cast<nZORAK::iSocket*>(object)->control(nullptr, 0, answer, sizeof answer, &count,
                                                     code, 0, status);
      uint64_t frequency = 0;
      for (int i = 7; i >= 0; --i) frequency = (frequency << 8) | answer[i];
      counter.frequency_ = frequency;
      lib->destroyObject(&object, nullptr);
    }
    calibrationCalls().libUnload(lib, nullptr);
  }
  // Only the module's normal counter reads through the lookup; a counter made in place by a
  // test gets its own afterwards (tTestCounter).
  fill(counter, counter.frequency_,
       &counter == &tCPUCycleCounter::sNormal ? &sNormalLookup : nullptr);
}

void tCycleCounterAccess::retune(tCPUCycleCounter& counter, uint64_t frequency) {
  fill(counter, frequency, plan(counter).lookupStorage());
}

void tCycleCounterAccess::attachLookup(tCPUCycleCounter& counter, tCounterLookup* storage) {
  fill(counter, counter.frequency_, storage);
}

void tCycleCounterAccess::fill(tCPUCycleCounter& counter, uint64_t frequency,
                               tCounterLookup* storage) {
  static_assert(sizeof(tConversionPlan) <= sizeof(counter.plan_),
                "the plan must fit the counter's plan storage");
  counter.frequency_ = frequency;
  fillFactors(frequency, counter.factors_);
  tConversionPlan fresh;
  preparePlan(counter.factors_, fresh);
  fresh.lookupStorage = storage;
  fresh.lookup =
      storage != nullptr && prepareLookup(counter.factors_, *storage) ? storage : nullptr;
  memcpy(counter.plan_, &fresh, sizeof fresh);
}

}  // namespace nTimingDetail

using nTimingDetail::tCycleCounterAccess;

// Static initialisation: the normal instance, then the safer one, ahead of the module's load
// hook (frame/load_order.h).
tCPUCycleCounter tCPUCycleCounter::sNormal ZORAKU_COUNTER_INIT_ORDER;
tCPUCycleCounter tCPUCycleCounter::sSafer ZORAKU_COUNTER_INIT_ORDER(1);

tCPUCycleCounter::tCPUCycleCounter() { tCycleCounterAccess::calibrate(*this, 0); }

tCPUCycleCounter::tCPUCycleCounter(u32 safer) { tCycleCounterAccess::calibrate(*this, safer); }

tCPUCycleCounter::~tCPUCycleCounter() {}

u32 tCPUCycleCounter::convertToCycles(u32 value, tTimerTimeUnit unit) const {
  if (value == 0) return 0;
  u32 sum = static_cast<u32>(nTimingDetail::sumCycles(factors_, value, unit));
  return sum != 0 ? sum : 1;
}

u64 tCPUCycleCounter::convertToCycles(u64 value, tTimerTimeUnit unit) const {
  if (value == 0) return 0;
  uint64_t sum = nTimingDetail::sumCycles(factors_, value, unit);
  return sum != 0 ? sum : 1;
}

u32 tCPUCycleCounter::convertFromCycles(u32 cycles, tTimerTimeUnit unit) const {
  return static_cast<u32>(nTimingDetail::dispatchFromCycles(*this, cycles, unit));
}

u64 tCPUCycleCounter::convertFromCycles(u64 cycles, tTimerTimeUnit unit) const {
  return nTimingDetail::dispatchFromCycles(*this, cycles, unit);
}

const tCPUCycleCounter* getCPUCycleCounter() { return &tCycleCounterAccess::normal(); }

const tCPUCycleCounter* getSaferCPUCycleCounter() { return &tCycleCounterAccess::safer(); }

const tCPUCycleCounter* const gCPUCycleCounter = &tCycleCounterAccess::normal();

namespace nTimingDetail {
namespace {

// The normal counter's timebase flag is 0 by its construction: it reads the time-stamp counter
// directly. With no call to return from, the reading functions need no stack: a store there
// could alias the loads of the counter's data in a process whose stack lies at such an offset.
template <uint32_t kUnit>
inline uint64_t readNormalIn() {
  uint64_t cycles = nOs::readTimeStampCounter();
  uint64_t result;
  tStoredPlan plan = tCycleCounterAccess::plan(tCycleCounterAccess::normal());
  if (lookupFirst(plan, cycles, kUnit, result)) return result;
  return readNormalRest<kUnit>(cycles);
}

}  // namespace
}  // namespace nTimingDetail
}  // namespace nZORAK100

extern "C" {
uint64_t readCPUCounterValue_u64_ms() {
  return nZORAK100::nTimingDetail::readNormalIn<nZORAK100::kTimerTimeUnitMilliseconds>();
}
uint64_t readCPUCounterValue_u64_us() {
  return nZORAK100::nTimingDetail::readNormalIn<nZORAK100::kTimerTimeUnitMicroseconds>();
}
uint64_t readCPUCounterValue_u64_ns() {
  return nZORAK100::nTimingDetail::readNormalIn<nZORAK100::kTimerTimeUnitNanoseconds>();
}
}
