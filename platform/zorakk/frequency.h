// How the component finds the frequencies it answers (internal).
#ifndef ZORAKK_FREQUENCY_H
#define ZORAKK_FREQUENCY_H

#include <stdint.h>

namespace nZORAK {
namespace nFrequency {

// The time-stamp counter's counts per second from an exact source of this OS (Linux: the
// kernel's conversion in a perf-event page); false where there is none.
bool tscFrequencyFromOs(uint64_t& frequency);

// Whether CPUID reports a hypervisor. A guest's kernel keeps its clock by the hypervisor's
// means, so it publishes no counter conversion, and asking costs a perf event.
bool runsUnderHypervisor();

// The same from CPUID leaf 0x15 (crystal clock times the TSC ratio); false where the
// processor does not enumerate it.
bool tscFrequencyFromCpuid(uint64_t& frequency);

// The time-stamp counter measured against the precise timebase for about microseconds:
// readings of the timebase are bracketed by two counter readings, wide brackets (the thread
// was interrupted) are dropped, and a line is fitted through the rest. False when the
// timebase did not advance.
bool tscFrequencyByMeasurement(uint32_t microseconds, uint64_t& frequency);

}  // namespace nFrequency
}  // namespace nZORAK

#endif
