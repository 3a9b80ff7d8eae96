// The processor's time-stamp counter, read inline: the normal cycle counter's reading is one
// instruction and never goes through the OS seam's tables.
#ifndef ZORAKU_SRC_OS_CLOCK_H
#define ZORAKU_SRC_OS_CLOCK_H

#include <stdint.h>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#error "the cycle counter reads the x86 time-stamp counter; this processor has none"
#endif

namespace nZORAK100 {
namespace nOs {

inline uint64_t readTimeStampCounter() { return __rdtsc(); }

}  // namespace nOs
}  // namespace nZORAK100

#endif
