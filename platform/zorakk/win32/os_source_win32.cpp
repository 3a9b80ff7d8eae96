// Windows publishes no exact time-stamp counter frequency that this component could read;
// CPUID or a measurement answers instead.
#include "frequency.h"

namespace nZORAK {
namespace nFrequency {

bool tscFrequencyFromOs(uint64_t&) { return false; }

}  // namespace nFrequency
}  // namespace nZORAK
