// The seeded pseudo-random generator.
//
// One generator per thread, shared by every tRandom on that thread. It is the linear
// congruential generator of the Windows C runtime's srand/rand (multiplier 214013, increment
// 2531011, bits 16..30 of the state), so a seed gives the same sequence there and here, on
// every target; the C library's own rand differs between systems and is not per thread
// everywhere.
#include <zoraku/numeric.h>

namespace nZORAK100 {
namespace {

// A thread that never seeded draws the sequence for seed 1, as the C runtime's rand does.
thread_local uint32_t threadState = 1;

inline void seedThreadGenerator(uint32_t seed) { threadState = seed; }

inline uint32_t nextThreadValue() {
  threadState = threadState * 214013u + 2531011u;
  return (threadState >> 16) & 0x7FFFu;
}

}  // namespace

const u32 tRandom::MAX_RAND;

tRandom::tRandom() : seed_(1) { seedThreadGenerator(seed_); }

tRandom::tRandom(u32 seed) : seed_(seed) { seedThreadGenerator(seed_); }

tRandom::tRandom(const tRandom& other) : seed_(other.seed_) { seedThreadGenerator(seed_); }

tRandom& tRandom::operator=(const tRandom& other) {
  // Self-assignment re-seeds too: the sequence restarts from this object's seed.
  seed_ = other.seed_;
  seedThreadGenerator(seed_);
  return *this;
}

tRandom::~tRandom() {}

void tRandom::setSeed(u32 seed) {
  seed_ = seed;
  seedThreadGenerator(seed_);
}

u32 tRandom::operator()() { return nextThreadValue(); }

}  // namespace nZORAK100
