/*
 * Checks a random generator whose position in the sequence belongs to the thread, while each
 * object only keeps a seed. Constructing, copying, assigning or calling setSeed restarts the
 * calling thread's sequence, and every object used on that thread then draws from it. Expected
 * values come from runtimeSequence, so the order of constructions and draws in a test decides
 * which element comes next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include <zoraku/numeric.h>

using nZORAK100::tRandom;

namespace {

// The Windows C runtime's rand sequence for a seed, written out independently.
std::vector<uint32_t> runtimeSequence(uint32_t seed, size_t count) {
  std::vector<uint32_t> values;
  uint64_t state = seed;
  for (size_t i = 0; i < count; ++i) {
    // With a state below 2^32 the product stays below 2^50, so 64 bits hold it before the
    // reduction. Seed 1 gives 214013 + 2531011 = 2745024, and 2745024 / 65536 is 41, the first
    // value.
    state = (state * 214013 + 2531011) % 4294967296ull;
    values.push_back(static_cast<uint32_t>(state / 65536 % 32768));
  }
  return values;
}

// The generator must come by reference: a copy would restart the thread's sequence at the stored
// seed.
std::vector<uint32_t> draw(tRandom& random, size_t count) {
  std::vector<uint32_t> values;
  for (size_t i = 0; i < count; ++i) values.push_back(random());
  return values;
}

}  // namespace

TEST(RandomTest, SeedOneStartsWithTheRuntimesValues) {
  tRandom random;
  const std::vector<uint32_t> expected = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  EXPECT_EQ(expected, draw(random, expected.size()));
  // The default object must behave as if seeded with 1, and constructing this one restarts the
  // sequence that the draws above moved on.
  tRandom explicitOne(1);
  EXPECT_EQ(expected, draw(explicitOne, expected.size()));
}

TEST(RandomTest, EverySeedGivesTheRuntimesSequenceWithinRange) {
  for (uint32_t seed : {0u, 1u, 2u, 12345u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    tRandom random(seed);
    const std::vector<uint32_t> values = draw(random, 5000);
    ASSERT_EQ(runtimeSequence(seed, values.size()), values) << "seed " << seed;
    for (uint32_t value : values) ASSERT_LE(value, tRandom::MAX_RAND);
  }
  // Binding a reference needs the constant to exist as an object, not just as a value.
  const nZORAK100::u32& max = tRandom::MAX_RAND;  // the exported constant itself
  EXPECT_EQ(32767u, max);
}

TEST(RandomTest, SetSeedRestartsLikeConstruction) {
  tRandom random(99);
  // Moves the sequence on, so that a setSeed without effect would be noticed.
  draw(random, 3);
  random.setSeed(777);
  EXPECT_EQ(runtimeSequence(777, 10), draw(random, 10));
  random.setSeed(777);
  EXPECT_EQ(runtimeSequence(777, 10), draw(random, 10));
}

TEST(RandomTest, ObjectsShareTheThreadsSequence) {
  tRandom first(5);
  tRandom second(5);
  const std::vector<uint32_t> expected = runtimeSequence(5, 4);
  // Constructing second restarted the sequence, and from here the two objects take turns on one
  // position.
  EXPECT_EQ(expected[0], first());
  EXPECT_EQ(expected[1], second());
  EXPECT_EQ(expected[2], first());
  EXPECT_EQ(expected[3], second());

  // Seeding through any object restarts the sequence for all of them.
  tRandom third(8);
  EXPECT_EQ(runtimeSequence(8, 1)[0], first());
}

TEST(RandomTest, CopyAndAssignmentReseedWithTheStoredSeed) {
  const std::vector<uint32_t> sequence = runtimeSequence(31, 3);
  tRandom original(31);
  draw(original, 5);
  tRandom copy(original);
  // The copy restarted the sequence at seed 31, not at the position reached after five draws, and
  // original sees that as well.
  EXPECT_EQ(sequence[0], original());
  EXPECT_EQ(sequence[1], copy());

  tRandom target(1000);
  draw(target, 2);
  tRandom& result = (target = original);
  EXPECT_EQ(&target, &result);
  EXPECT_EQ(sequence[0], target());
  // The assigned object keeps the other's seed, not its own.
  target.setSeed(2);
  // The temporary reseeds the thread with 3 and is gone at once. The assignment below must
  // therefore restore both the stored seed and the sequence, from copy's 31.
  tRandom(3);
  target = copy;
  EXPECT_EQ(sequence[0], target());

  draw(original, 4);
  tRandom& self = original;
  // Assigning an object to itself must restart the sequence too and not return early.
  original = self;
  EXPECT_EQ(sequence, draw(original, 3));
}

TEST(RandomTest, EachThreadHasItsOwnSequence) {
  tRandom here(1234);
  EXPECT_EQ(runtimeSequence(1234, 1)[0], here());

  std::vector<uint32_t> fromThread;
  std::thread other([&] {
    // This thread never seeded: the object made elsewhere draws the seed-1 sequence here.
    fromThread.push_back(here());
    fromThread.push_back(here());
    // Constructing an object here reseeds this thread only.
    tRandom seeded(99);
    fromThread.push_back(seeded());
  });
  // The join must come before fromThread is read, as the other thread writes to it without a lock.
  other.join();
  const std::vector<uint32_t> expected = {41, 18467, runtimeSequence(99, 1)[0]};
  EXPECT_EQ(expected, fromThread);
  // The other thread's draws and seeding left this thread's position alone.
  EXPECT_EQ(runtimeSequence(1234, 2)[1], here());
}
