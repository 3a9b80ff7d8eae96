// The bus interface as other modules see it: the vtable slot of every operation, and storage
// that comes from and goes back to the module allocation, whichever module news or deletes.
#include <zoraku/bus.h>

#include <stdint.h>
#include <string.h>

#include <new>

#include <gtest/gtest.h>

#include "bus/fake_device.h"
#include "support/alloc_fail.h"
#include "support/status.h"

namespace {

using namespace nZORAK100;
using ztest::tCountingBus;
using ztest::tFakeDevice;
using ztest::tRegisteredDevice;

// The storage fixture registers its fake device under this identifier and hands the same value to
// the tMemMappedBus constructors. The two must agree, because the release counts checked below
// need a device that was found and asked for its bus.
const u32 kDeviceId = 0x00B05B05;

// The vtable slot that a pointer to a virtual member names, in the GNU C++ ABI: the pointer
// word holds 1 + the slot's byte offset.
template <typename F>
long slotOf(F member) {
  // Mirrors the two words of a GNU member pointer. The bytes are copied in with memcpy because a
  // member pointer cannot be cast to an integer.
  struct {
    uintptr_t pointer;
    ptrdiff_t adjustment;
  } representation;
  static_assert(sizeof(member) == sizeof(representation), "GNU ABI member pointer");
  memcpy(&representation, &member, sizeof representation);
  if ((representation.pointer & 1) == 0) return -1;  // not virtual
  // With 8-byte pointers, slot 13 lies at byte offset 104, so the pointer word holds 105 and (105
  // - 1) / 8 gives 13 back.
  return static_cast<long>((representation.pointer - 1) / sizeof(void*));
}

// Operation n stands in slot n - 1; the destructor (39th) takes two slots, so 40 and 41
// follow it in slots 40 and 41.
long slotOfOperation(int n) { return n <= 38 ? n - 1 : n; }

TEST(BusInterfaceTest, EveryOperationStandsInItsSlot) {
  typedef tStatus* S;
  struct tCase {
    int operation;
    long slot;
  };
  // Overloaded names need the static_cast, since the address of write8 alone is ambiguous; the
  // cast also ties each signature to its number, so two swapped overloads would show. Operation 39
  // has no row because C++ does not allow taking the address of a destructor.
  const tCase cases[] = {
      {1, slotOf(&iBus::getType)},
      {2, slotOf(&iBus::flushWrites)},
      {3, slotOf(&iBus::readConfiguration)},
      {4, slotOf(&iBus::getPhysicalAddress)},
      {5, slotOf(&iBus::writeConfiguration)},
      {6, slotOf(&iBus::getNativeHandle)},
      {7, slotOf(&iBus::resetDevice)},
      {8, slotOf(&iBus::enableInterrupt)},
      {9, slotOf(&iBus::disableInterrupt)},
      {10, slotOf(&iBus::acknowledgeInterrupt)},
      {11, slotOf(&iBus::detachInterruptHandler)},
      {12, slotOf(&iBus::freeDmaBuffer)},
      {13, slotOf(&iBus::writeBlock)},
      {14, slotOf(static_cast<void (iBus::*)(u32, u32, u32, uint8_t, S)>(&iBus::write8))},
      {15, slotOf(static_cast<void (iBus::*)(void*, u32, uint8_t, S)>(&iBus::write8))},
      {16, slotOf(static_cast<void (iBus::*)(u32, u32, u32, uint16_t, S)>(&iBus::write16))},
      {17, slotOf(static_cast<void (iBus::*)(void*, u32, uint16_t, S)>(&iBus::write16))},
      {18, slotOf(static_cast<void (iBus::*)(u32, u32, u32, u32, S)>(&iBus::write32))},
      {19, slotOf(static_cast<void (iBus::*)(void*, u32, u32, S)>(&iBus::write32))},
      {20, slotOf(&iBus::write64)},
      {21, slotOf(static_cast<uint8_t (iBus::*)(u32, u32, u32, S)>(&iBus::read8))},
      {22, slotOf(static_cast<uint8_t (iBus::*)(void*, u32, S)>(&iBus::read8))},
      {23, slotOf(static_cast<uint16_t (iBus::*)(u32, u32, u32, S)>(&iBus::read16))},
      {24, slotOf(static_cast<uint16_t (iBus::*)(void*, u32, S)>(&iBus::read16))},
      {25, slotOf(static_cast<u32 (iBus::*)(u32, u32, u32, u32, S)>(&iBus::read32))},
      {26, slotOf(static_cast<u32 (iBus::*)(u32, u32, u32, S)>(&iBus::read32))},
      {27, slotOf(static_cast<u32 (iBus::*)(void*, u32, S)>(&iBus::read32))},
      {28, slotOf(&iBus::read64)},
      {29, slotOf(&iBus::getPendingInterrupts)},
      {30, slotOf(&iBus::allocateDmaBuffer)},
      {31, slotOf(&iBus::getMappedAddress)},
      {32, slotOf(&iBus::readBlock)},
      {33, slotOf(&iBus::attachInterruptHandler)},
      {34, slotOf(&iBus::waitForInterrupt)},
      {35, slotOf(&iBus::startDmaTransfer)},
      {36, slotOf(&iBus::waitForDmaTransfer)},
      {37, slotOf(&iBus::getDmaChannelCount)},
      {38, slotOf(&iBus::getInterruptLineCount)},
      {40, slotOf(&iBus::setInterruptPolicy)},
      {41, slotOf(&iBus::syncDmaBuffer)},
  };
  for (const tCase& c : cases) {
    // For example, operation 38 must be in slot 37 but operation 40 in slot 40, since the
    // destructor's two slots lie between them.
    EXPECT_EQ(slotOfOperation(c.operation), c.slot) << "operation " << c.operation;
  }
}

// Calls through the slots of a vtable built elsewhere (the counting bus of this module) reach
// the operation of that number; the destructor in slots 38 and 39 is what a delete runs.
TEST(BusInterfaceTest, CallsThroughTheInterfaceReachTheNumberedOperation) {
  tCountingBus counting;
  iBus* bus = &counting;
  tStatus status = 0;
  unsigned char byte = 0;
  bus->getType();
  bus->write8(&byte, 0, 1, &status);
  // The three read32 overloads differ in argument count: five arguments reach operation 25, four
  // reach 26 and three reach 27.
  bus->read32(0, 0, 0, 0, &status);
  bus->read32(0, 0, 0, &status);
  bus->read32(&byte, 0, &status);
  bus->getMappedAddress(0, 0, 0, &status);
  bus->getInterruptLineCount();
  bus->setInterruptPolicy(0, 0, 0, &status);
  bus->syncDmaBuffer(nullptr, 0, 0, &status);
  for (int n : {1, 15, 25, 26, 27, 31, 38, 40, 41}) EXPECT_EQ(1, counting.calls[n]) << n;
  // Nine calls were made and nine counters stand at 1, so a total of 9 shows that no call landed
  // on a further operation.
  EXPECT_EQ(9, counting.totalCalls());
}

// ---- Storage --------------------------------------------------------------------------------

class BusStorageTest : public ::testing::Test {
 protected:
  tCountingBus heldBus;
  tFakeDevice device;
  // Declared after the device so that it is destroyed first: the identifier is unregistered while
  // the device it points to still exists.
  tRegisteredDevice registration{kDeviceId, &device};
  alignas(8) unsigned char window[32] = {};

  void SetUp() override { device.bus = &heldBus; }

  tMemMappedBus* make(tStatus* status) {
    return new tMemMappedBus(kDeviceId, nullptr, 0, window, sizeof window, nullptr, 0, nullptr, 0,
                             nullptr, 0, nullptr, 0, status);
  }
};

TEST_F(BusStorageTest, DeleteThroughTheInterfaceGivesTheBlockBack) {
  // Counts are compared with a value taken at the start, so blocks that are already live do not
  // disturb the test.
  const size_t before = ztest::liveBlocks();
  const uint64_t callsBefore = nTAVIRU100::tavMemAllocationCalls();
  tStatus status = 0;
  iBus* bus = make(&status);
  ASSERT_NE(nullptr, bus);
  EXPECT_EQ(before + 1, ztest::liveBlocks());
  EXPECT_EQ(callsBefore + 1, nTAVIRU100::tavMemAllocationCalls());
  EXPECT_EQ(window + 4, bus->getMappedAddress(kBusAddressSpaceDefault, 0, 4, &status));
  // The static type is iBus, so both the destructor that returns the borrowed bus and the release
  // of the block are reached through the virtual destructor.
  delete bus;
  EXPECT_EQ(before, ztest::liveBlocks());
  EXPECT_EQ(1, device.releaseCalls);
}

TEST_F(BusStorageTest, BusesOfOtherModulesUseTheModuleAllocationToo) {
  const size_t before = ztest::liveBlocks();
  // tCountingBus declares no allocation operators itself, yet its block must appear in the
  // module's live count and leave it on delete.
  iBus* bus = new tCountingBus;
  ASSERT_NE(nullptr, bus);
  EXPECT_EQ(before + 1, ztest::liveBlocks());
  delete bus;
  EXPECT_EQ(before, ztest::liveBlocks());
}

TEST_F(BusStorageTest, FailedAllocationYieldsNullAndRunsNoConstructor) {
  const size_t before = ztest::liveBlocks();
  tStatus status = 0;
  {
    ztest::tFailAllocation fail(1);
    EXPECT_EQ(nullptr, make(&status));
    EXPECT_EQ(1u, fail.injected());
  }
  {
    ztest::tFailAllocation fail(1);
    EXPECT_EQ(nullptr,
              new (std::nothrow) tMemMappedBus(kDeviceId, window, 4, nullptr, 0, nullptr, 0,
                                               nullptr, 0, nullptr, 0, nullptr, 0, &status));
    EXPECT_EQ(1u, fail.injected());
  }
  {
    ztest::tFailAllocation fail(1);
    EXPECT_EQ(nullptr, new (nTAVIRU100::nLanguage::kNoThrow)
                           tMemMappedBus(kDeviceId, window, 4, nullptr, 0, nullptr, 0, nullptr, 0,
                                         nullptr, 0, nullptr, 0, &status));
    EXPECT_EQ(1u, fail.injected());
  }
  EXPECT_STATUS(0, status);
  EXPECT_EQ(0, device.acquireCalls);
  EXPECT_EQ(before, ztest::liveBlocks());

  // The next allocation succeeds again.
  iBus* bus = make(&status);
  ASSERT_NE(nullptr, bus);
  EXPECT_EQ(1, device.acquireCalls);
  delete bus;
  EXPECT_EQ(before, ztest::liveBlocks());
}

TEST_F(BusStorageTest, PlacementInCallerStorageAllocatesNothing) {
  const size_t before = ztest::liveBlocks();
  alignas(tMemMappedBus) unsigned char storage[sizeof(tMemMappedBus)];
  tMemMappedBus* bus =
      new (storage) tMemMappedBus(kDeviceId, nullptr, 0, window, sizeof window, nullptr, 0, nullptr,
                                  0, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(static_cast<void*>(storage), static_cast<void*>(bus));
  EXPECT_EQ(before, ztest::liveBlocks());
  EXPECT_EQ(window, bus->getMappedAddress(kBusAddressSpaceWindow, 2, 0, nullptr));
  bus->~tMemMappedBus();
  EXPECT_EQ(1, device.releaseCalls);
  EXPECT_EQ(before, ztest::liveBlocks());
}

// The fields, in order: held bus, device node, six windows of base and size.
TEST(BusLayoutTest, MemMappedBusHoldsItsFieldsAfterTheVtablePointer) {
  struct tWindow {
    void* base;
    u32 size;
  };
  // With 8-byte pointers a window takes 16 bytes, 4 of them padding, so the object has 3 * 8 + 6 *
  // 16 = 120 bytes. An added field or a reordered base and size pair would change what other
  // modules expect.
  EXPECT_EQ(3 * sizeof(void*) + 6 * sizeof(tWindow), sizeof(tMemMappedBus));
  EXPECT_EQ(sizeof(void*), sizeof(iBus));
}

}  // namespace
