// The time-stamp counter measured against the precise timebase, and CPUID's enumeration.
//
// Each sample reads the counter, the timebase and the counter again. The timebase reading
// happened somewhere inside that bracket; where exactly is the same for every sample as long
// as the thread was not disturbed, so a constant offset drops out of the fitted slope. A
// bracket much wider than the narrowest seen means an interruption, and that sample is
// dropped. The least-squares slope over every kept sample of the window is far less sensitive
// to the counter's and the timebase's step sizes than the two end points alone would be.
#include "frequency.h"

#include <cpuid.h>
#include <x86intrin.h>

#include <taviru/timebase.h>

namespace nZORAK {
namespace nFrequency {

namespace {

struct tSample {
  uint64_t before;
  uint64_t timebase;
  uint64_t after;
};

inline tSample takeSample(const nTAVIRU100::tTimerTimebasePrecise& timebase) {
  tSample s;
  s.before = __rdtsc();
  s.timebase = timebase.getCounterValue(nullptr);
  s.after = __rdtsc();
  return s;
}

// The acceptance limit for a bracket, given the narrowest so far.
inline uint64_t acceptedWidth(uint64_t narrowest) { return narrowest + narrowest / 2 + 16; }

}  // namespace

bool tscFrequencyByMeasurement(uint32_t microseconds, uint64_t& frequency) {
  const nTAVIRU100::tTimerTimebasePrecise timebase;
  uint64_t timebaseFrequency = nTAVIRU100::tTimerTimebasePrecise::getFrequency();
  if (timebaseFrequency == 0) return false;
  uint64_t window = timebaseFrequency / 1000000u * microseconds +
                    timebaseFrequency % 1000000u * microseconds / 1000000u;
  if (window == 0) window = 1;

  uint64_t narrowest = ~uint64_t(0);
  for (int i = 0; i < 32; ++i) {
    tSample s = takeSample(timebase);
    if (s.after - s.before < narrowest) narrowest = s.after - s.before;
  }

  // Sums of the kept samples, relative to the first one so that doubles hold them exactly
  // enough: x is the timebase, y the bracket's middle.
  tSample first = takeSample(timebase);
  double n = 0, sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
  uint64_t elapsed = 0;
  // A timebase that stands still or jumps far ends the measurement without an answer.
  uint32_t dither = 0x9E3779B9u;
  for (uint32_t budget = 10000000; elapsed < window || n < 16; --budget) {
    if (budget == 0) return false;
    // A pause of varying length keeps the samples from locking onto the counters' steps.
    dither = dither * 1664525u + 1013904223u;
    for (uint32_t spin = dither >> 29; spin != 0; --spin) __builtin_ia32_pause();
    tSample s = takeSample(timebase);
    uint64_t width = s.after - s.before;
    if (width < narrowest) narrowest = width;
    elapsed = s.timebase - first.timebase;
    if (elapsed > 1000 * window) return false;
    if (width > acceptedWidth(narrowest)) continue;
    double x = static_cast<double>(elapsed);
    double y = static_cast<double>(s.before + width / 2 - first.before);
    n += 1;
    sumX += x;
    sumY += y;
    sumXX += x * x;
    sumXY += x * y;
  }
  double spread = n * sumXX - sumX * sumX;
  if (spread <= 0) return false;
  double countsPerTick = (n * sumXY - sumX * sumY) / spread;
  double perSecond = countsPerTick * static_cast<double>(timebaseFrequency);
  if (!(perSecond >= 1.0) || perSecond >= 1.8e19) return false;
  frequency = static_cast<uint64_t>(perSecond + 0.5);
  return true;
}

bool runsUnderHypervisor() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (ecx & (1u << 31)) != 0;
}

bool tscFrequencyFromCpuid(uint64_t& frequency) {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_max(0, nullptr) < 0x15) return false;
  __cpuid(0x15, eax, ebx, ecx, edx);
  // eax: denominator, ebx: numerator of the TSC / crystal ratio; ecx: crystal hertz.
  if (eax == 0 || ebx == 0 || ecx == 0) return false;
  frequency = (static_cast<uint64_t>(ecx) * ebx + eax / 2) / eax;
  return true;
}

}  // namespace nFrequency
}  // namespace nZORAK
