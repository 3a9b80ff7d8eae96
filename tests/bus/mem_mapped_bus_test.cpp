// The memory-mapped bus, through the shared library as a driver uses it: construction through
// the device tree, window translation, register accesses, passed-on operations, destruction.
#include <zoraku/bus.h>

#include <stdint.h>
#include <string.h>

#include <memory>

#include <gtest/gtest.h>
#include <taviru/status.h>

#include "bus/fake_device.h"
#include "support/status.h"

namespace {

using namespace nZORAK100;
using ztest::tCountingBus;
using ztest::tFakeDevice;
using ztest::tNoDeviceTree;
using ztest::tRegisteredDevice;

// The fixture registers its device under this identifier, while kUnknownDeviceId is left
// unregistered to reach the path where no device node is found.
const u32 kDeviceId = 0x00C0FFEE;
const u32 kUnknownDeviceId = 0x0BADF00D;
// A positive status counts as a warning: operations go on despite it and leave it in place unless
// they have an error to store. A negative one stops construction and address translation.
const tStatus kWarning = 7;

struct tBusDeleter {
  void operator()(iBus* bus) const { delete bus; }
};
typedef std::unique_ptr<iBus, tBusDeleter> tBusPtr;

// Six windows: 1, 2, 3 and 6 ordinary; 4 with a null base but a size; 5 with a base and size 0.
class MemMappedBusTest : public ::testing::Test {
 protected:
  // Row w - 1 backs window w, so window 2 is memory[1]. The alignment keeps register accesses at
  // natural offsets aligned.
  alignas(8) unsigned char memory[6][64] = {};
  tCountingBus heldBus;
  tFakeDevice device;
  // Last of the members, so it is destroyed first and unregisters the device before the device and
  // its held bus go away.
  tRegisteredDevice registration{kDeviceId, &device};

  void SetUp() override { device.bus = &heldBus; }

  void* base(u32 window) {
    if (window == 4) return nullptr;
    return memory[window - 1];
  }
  // Windows 4 and 5 separate the two possible tests for an absent window: 4 has a size of 128
  // without a base, 5 has a base with size 0. The translation test shows that the base decides.
  u32 size(u32 window) { return window == 4 ? 128 : window == 5 ? 0 : 64; }

  tBusPtr make(u32 deviceId, tStatus* status) {
    return tBusPtr(new tMemMappedBus(deviceId, base(1), size(1), base(2), size(2), base(3), size(3),
                                     base(4), size(4), base(5), size(5), base(6), size(6), status));
  }
};

// ---- Construction through the device tree ---------------------------------------------------

TEST_F(MemMappedBusTest, CompleteConstructionBorrowsTheDeviceBusAndGivesItBackOnce) {
  tStatus status = kWarning;
  tBusPtr bus = make(kDeviceId, &status);
  ASSERT_NE(bus, nullptr);
  EXPECT_STATUS(kWarning, status);
  EXPECT_EQ(1, device.acquireCalls);
  // The node receives the caller's own status pointer, not a copy, so an error it stores reaches
  // the caller directly.
  EXPECT_EQ(&status, device.acquireStatus);
  EXPECT_EQ(kWarning, device.statusAtAcquire);
  EXPECT_EQ(0, device.releaseCalls);
  EXPECT_EQ(0, heldBus.totalCalls());

  const unsigned char* object = reinterpret_cast<const unsigned char*>(bus.get());
  bus.reset();
  EXPECT_EQ(1, device.acquireCalls);
  ASSERT_EQ(1, device.releaseCalls);
  // The fake node copies the held pointer before clearing the field, which is why the lent bus can
  // still be compared here.
  EXPECT_EQ(&heldBus, device.releasedBus);
  // The destructor has no caller status to offer and passes null. The fake starts this field at a
  // non-null marker, so null here proves that the call set it.
  EXPECT_EQ(nullptr, device.releaseStatus);
  // A reference to the bus's own field (the first after the vtable pointer), so that the node
  // can clear it.
  EXPECT_EQ(static_cast<const void*>(object + sizeof(void*)),
            static_cast<const void*>(device.releaseField));
  EXPECT_EQ(0, heldBus.totalCalls());
}

TEST_F(MemMappedBusTest, NullStatusIsReplacedByALocalOne) {
  tBusPtr bus = make(kDeviceId, nullptr);
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(1, device.acquireCalls);
  // The pointer is compared but never dereferenced, since the local status it named ended with the
  // constructor. Its value at the time of the call was copied into statusAtAcquire.
  EXPECT_NE(nullptr, device.acquireStatus);
  EXPECT_EQ(0, device.statusAtAcquire);
  EXPECT_EQ(memory[1] + 4, bus->getMappedAddress(kBusAddressSpaceDefault, 0, 4, nullptr));
}

// Every way construction can stop, what the status then holds, and what the destructor asks.
TEST_F(MemMappedBusTest, IncompleteConstructionPaths) {
  struct tCase {
    const char* name;
    tStatus initial;
    bool treePresent;
    u32 deviceId;
    bool nodeLendsBus;
    tStatus expectedStatus;
    int expectedAcquires;
    int expectedReleases;
  };
  const tCase cases[] = {
      {"negative status", -3, true, kDeviceId, true, -3, 0, 0},
      {"negative status, no bus", kStatusNotFound, true, kDeviceId, false, kStatusNotFound, 0, 0},
      {"no device tree", 0, false, kDeviceId, true, 0, 0, 0},
      {"no device tree, warning", kWarning, false, kDeviceId, true, kWarning, 0, 0},
      {"no device node", 0, true, kUnknownDeviceId, true, nTAVIRU100::kTavStatusDeviceNotFound, 0,
       0},
      {"no device node, warning", kWarning, true, kUnknownDeviceId, true,
       nTAVIRU100::kTavStatusDeviceNotFound, 0, 0},
      {"no device bus", 0, true, kDeviceId, false, nTAVIRU100::kTavStatusBusUnavailable, 1, 1},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    device = tFakeDevice();
    device.bus = c.nodeLendsBus ? &heldBus : nullptr;
    tStatus status = c.initial;
    tBusPtr bus;
    {
      std::unique_ptr<tNoDeviceTree> noTree(c.treePresent ? nullptr : new tNoDeviceTree);
      bus = make(c.deviceId, &status);
    }
    ASSERT_NE(bus, nullptr);
    EXPECT_STATUS(c.expectedStatus, status);
    EXPECT_EQ(c.expectedAcquires, device.acquireCalls);

    // No window is recorded: every window is absent, whatever was passed.
    for (u32 index = 1; index <= 6; ++index) {
      tStatus probe = 0;
      EXPECT_EQ(nullptr, bus->getMappedAddress(kBusAddressSpaceWindow, index, 0, &probe));
      EXPECT_STATUS(kStatusInvalidParameter, probe);
    }
    tStatus probe = 0;
    EXPECT_EQ(nullptr, bus->getMappedAddress(kBusAddressSpaceDefault, 0, 0, &probe));
    EXPECT_STATUS(kStatusInvalidParameter, probe);

    bus.reset();
    EXPECT_EQ(c.expectedReleases, device.releaseCalls);
    if (c.expectedReleases != 0) {
      EXPECT_EQ(nullptr, device.releasedBus);
      EXPECT_EQ(nullptr, device.releaseStatus);
    }
    EXPECT_EQ(0, heldBus.totalCalls());
  }
}

TEST_F(MemMappedBusTest, IncompleteConstructionWithNullStatusLosesTheError) {
  device.bus = nullptr;
  tBusPtr bus = make(kDeviceId, nullptr);
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(1, device.acquireCalls);
  EXPECT_NE(nullptr, device.acquireStatus);
  // With no status to read, a null address for a window that was passed with a valid base is how
  // the caller can notice the incomplete bus.
  EXPECT_EQ(nullptr, bus->getMappedAddress(kBusAddressSpaceWindow, 1, 0, nullptr));
  bus.reset();
  EXPECT_EQ(1, device.releaseCalls);
}

// ---- Window translation ---------------------------------------------------------------------

TEST_F(MemMappedBusTest, GetMappedAddressSelectsWindowsByKind) {
  struct tCase {
    u32 kind, index, offset;
    int window;  // 0: no address
    tStatus error;
  };
  const tCase cases[] = {
      {0, 0, 0x10, 2, 0},
      {0, 7, 0x04, 2, 0},  // the index is not used
      {0, 0xFFFFFFFF, 0, 2, 0},
      {3, 2, 0x10, 2, 0},
      {3, 1, 0x08, 1, 0},
      {3, 3, 0x3C, 3, 0},
      {3, 6, 0x00, 6, 0},
      {3, 6, 0x1000, 6, 0},                      // the offset is not checked against the size
      {3, 5, 0x0C, 5, 0},                        // size 0 still translates
      {3, 4, 0x00, 0, kStatusInvalidParameter},  // null base, size 128
      {3, 0, 0x00, 0, kStatusInvalidParameter},
      {3, 7, 0x00, 0, kStatusInvalidParameter},
      {3, 0xFFFFFFFF, 0, 0, kStatusInvalidParameter},
      {1, 1, 0x00, 0, kStatusUnsupported},
      {2, 2, 0x00, 0, kStatusUnsupported},
      {4, 1, 0x00, 0, kStatusUnsupported},
      {0xFFFFFFFF, 3, 0, 0, kStatusUnsupported},
  };
  tBusPtr bus = make(kDeviceId, nullptr);
  ASSERT_NE(bus, nullptr);
  for (const tCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "kind " << c.kind << " index " << c.index << " offset " << c.offset);
    void* expected = c.window != 0 ? memory[c.window - 1] + c.offset : nullptr;
    for (tStatus initial : {tStatus(0), kWarning}) {
      tStatus status = initial;
      EXPECT_EQ(expected, bus->getMappedAddress(c.kind, c.index, c.offset, &status));
      EXPECT_STATUS(c.error != 0 ? c.error : initial, status);
    }
    EXPECT_EQ(expected, bus->getMappedAddress(c.kind, c.index, c.offset, nullptr));
    tStatus failed = kStatusNotFound;
    EXPECT_EQ(nullptr, bus->getMappedAddress(c.kind, c.index, c.offset, &failed));
    EXPECT_STATUS(kStatusNotFound, failed);
  }
  EXPECT_EQ(0, heldBus.totalCalls());
}

// ---- Register accesses ----------------------------------------------------------------------

// The address forms use no state: the same on a complete and on an incomplete bus, whatever
// status they are given.
TEST_F(MemMappedBusTest, AddressFormsAccessMemoryInNativeOrder) {
  for (bool complete : {true, false}) {
    SCOPED_TRACE(complete ? "complete bus" : "incomplete bus");
    tBusPtr bus;
    {
      // A bus built without a device tree records no windows and holds no device bus, which makes
      // it the incomplete object for this loop.
      std::unique_ptr<tNoDeviceTree> noTree(complete ? nullptr : new tNoDeviceTree);
      bus = make(kDeviceId, nullptr);
    }
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(complete, bus->getMappedAddress(kBusAddressSpaceDefault, 0, 0, nullptr) != nullptr);
    for (tStatus given : {tStatus(0), kWarning, tStatus(-1), kStatusInvalidParameter}) {
      for (tStatus* status : {&given, static_cast<tStatus*>(nullptr)}) {
        const tStatus before = given;
        alignas(8) unsigned char buffer[16];
        memset(buffer, 0xAA, sizeof buffer);
        // The base lies 4 bytes into the buffer, so offsets 1, 2 and 4 write bytes 5, 6 to 7 and 8
        // to 11. The 0xAA bytes around them reveal an access that is too wide or misplaced.
        void* address = buffer + 4;

        bus->write8(address, 1, 0x5C, status);
        bus->write16(address, 2, 0xBEEF, status);
        bus->write32(address, 4, 0x11223344u, status);
        // The expected bytes are in little-endian order: 0xBEEF is stored as EF BE.
        const unsigned char expected[16] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x5C, 0xEF, 0xBE,
                                            0x44, 0x33, 0x22, 0x11, 0xAA, 0xAA, 0xAA, 0xAA};
        EXPECT_EQ(0, memcmp(expected, buffer, sizeof buffer));

        EXPECT_EQ(0x5C, bus->read8(address, 1, status));
        EXPECT_EQ(0xAA, bus->read8(address, 0, status));
        EXPECT_EQ(0xBEEF, bus->read16(address, 2, status));
        EXPECT_EQ(0x11223344u, bus->read32(address, 4, status));
        // Reads across the earlier writes: bytes 4 to 7 hold AA 5C EF BE, which gives 0xBEEF5CAA
        // and includes the one byte that was never written.
        EXPECT_EQ(0xBEEF5CAAu, bus->read32(address, 0, status));
        // Even a negative status neither blocks the access nor changes, unlike in
        // getMappedAddress, so a caller must test it before using the address forms.
        EXPECT_EQ(before, given);
      }
    }
  }
  EXPECT_EQ(0, heldBus.totalCalls());
}

TEST_F(MemMappedBusTest, AddressFormsReachTheWindowsThroughTranslatedAddresses) {
  tBusPtr bus = make(kDeviceId, nullptr);
  ASSERT_NE(bus, nullptr);
  // The intended order for a driver: translate the window once, check the address for null, then
  // add register offsets in the address forms.
  void* registers = bus->getMappedAddress(kBusAddressSpaceDefault, 0, 0, nullptr);
  ASSERT_EQ(memory[1], registers);
  bus->write32(registers, 0x20, 0xCAFEF00Du, nullptr);
  u32 stored;
  memcpy(&stored, memory[1] + 0x20, sizeof stored);
  EXPECT_EQ(0xCAFEF00Du, stored);
  memory[1][0x30] = 0x9E;
  EXPECT_EQ(0x9E, bus->read8(registers, 0x30, nullptr));
}

TEST_F(MemMappedBusTest, WindowFormsAnswerFixedResultsAndTouchNothing) {
  tBusPtr bus = make(kDeviceId, nullptr);
  ASSERT_NE(bus, nullptr);
  // The pattern differs both from the all-ones answers and from the values written below, so a
  // read or write that reached a window would show.
  for (auto& window : memory) memset(window, 0x3C, sizeof window);
  for (tStatus initial : {tStatus(0), kWarning, kStatusUnsupported}) {
    for (u32 kind : {0u, 1u, 3u}) {
      // The indexes include 4, whose base is null, and 9, which is out of range. The window forms
      // report no error for either, so all ones cannot be told from a failed access by the status.
      for (u32 index : {0u, 1u, 2u, 4u, 9u}) {
        tStatus status = initial;
        EXPECT_EQ(0xFFu, bus->read8(kind, index, 0, &status));
        EXPECT_EQ(0xFFFFu, bus->read16(kind, index, 0, &status));
        EXPECT_EQ(0xFFFFFFFFu, bus->read32(kind, index, 0, &status));
        EXPECT_EQ(0xFFFFFFFFu, bus->read32(kind, index, 0, 0, &status));
        EXPECT_EQ(~uint64_t(0), uint64_t(bus->read64(kind, index, 0, &status)));
        bus->write8(kind, index, 0, 0x01, &status);
        bus->write16(kind, index, 2, 0x0102, &status);
        bus->write32(kind, index, 4, 0x01020304u, &status);
        bus->write64(kind, index, 8, u64(0x0102030405060708ull), &status);
        EXPECT_STATUS(initial, status);
      }
    }
  }
  EXPECT_EQ(0xFFu, bus->read8(0, 0, 0, nullptr));
  EXPECT_EQ(0xFFFFFFFFu, bus->read32(3, 1, 0, nullptr));
  for (auto& window : memory) {
    for (unsigned char byte : window) ASSERT_EQ(0x3C, byte);
  }
  EXPECT_EQ(0, heldBus.totalCalls());
}

// ---- Passed-on operations -------------------------------------------------------------------

TEST_F(MemMappedBusTest, OperationsThreeToSevenArePassedOnWithArgumentsAndResults) {
  tBusPtr bus = make(kDeviceId, nullptr);
  ASSERT_NE(bus, nullptr);
  // Distinct non-zero answers show that each result comes from the device bus and not from a
  // default.
  heldBus.configuration = 0x8086ABCDu;
  heldBus.physicalAddress = u64(0xFEDC000012340000ull);
  heldBus.nativeHandle = &heldBus.calls;

  // The status goes on unchanged, also when it is negative: testing it is the device bus's job.
  tStatus status = -9;
  EXPECT_EQ(0x8086ABCDu, bus->readConfiguration(0x40, &status));
  EXPECT_EQ(1, heldBus.calls[3]);
  EXPECT_EQ(0x40u, heldBus.argOffset);
  EXPECT_EQ(&status, heldBus.argStatus);

  EXPECT_EQ(0xFEDC000012340000ull, uint64_t(bus->getPhysicalAddress(3, 5, 0x18, &status)));
  EXPECT_EQ(1, heldBus.calls[4]);
  EXPECT_EQ(3u, heldBus.argKind);
  EXPECT_EQ(5u, heldBus.argIndex);
  EXPECT_EQ(0x18u, heldBus.argOffset);
  EXPECT_EQ(&status, heldBus.argStatus);

  // Null is passed on as null here, whereas the constructor puts a local status in its place. A
  // device bus must therefore cope with a null status.
  bus->writeConfiguration(0x44, 0x00000107u, nullptr);
  EXPECT_EQ(1, heldBus.calls[5]);
  EXPECT_EQ(0x44u, heldBus.argOffset);
  EXPECT_EQ(0x107u, heldBus.argValue);
  EXPECT_EQ(nullptr, heldBus.argStatus);

  EXPECT_EQ(static_cast<void*>(&heldBus.calls), bus->getNativeHandle(&status));
  EXPECT_EQ(1, heldBus.calls[6]);
  EXPECT_EQ(&status, heldBus.argStatus);

  bus->resetDevice(&status);
  EXPECT_EQ(1, heldBus.calls[7]);
  EXPECT_EQ(&status, heldBus.argStatus);

  EXPECT_EQ(5, heldBus.totalCalls());
  EXPECT_STATUS(-9, status);
}

TEST_F(MemMappedBusTest, PassedOnOperationsCarryTheDeviceBusErrors) {
  tBusPtr bus = make(kDeviceId, nullptr);
  ASSERT_NE(bus, nullptr);
  heldBus.errorToStore = nTAVIRU100::kTavStatusBusUnavailable;
  tStatus status = 0;
  // The result is the held bus's programmed configuration, still 0 in this test; the error travels
  // separately through the status pointer.
  EXPECT_EQ(0u, bus->readConfiguration(0, &status));
  EXPECT_STATUS(nTAVIRU100::kTavStatusBusUnavailable, status);
}

TEST_F(MemMappedBusTest, PassedOnOperationsOnABusWithoutDeviceBusDoNothing) {
  device.bus = nullptr;
  // These answers are non-zero although nobody lends this bus, so the zeros and null below cannot
  // have come from it.
  heldBus.configuration = 1;
  heldBus.physicalAddress = u64(1);
  heldBus.nativeHandle = &heldBus;
  tStatus status = 0;
  tBusPtr bus = make(kDeviceId, &status);
  ASSERT_NE(bus, nullptr);
  for (tStatus initial : {tStatus(0), kWarning}) {
    // Overwrites the error that construction stored, so that the check after the calls concerns
    // the passed-on operations alone.
    status = initial;
    EXPECT_EQ(0u, bus->readConfiguration(0x40, &status));
    EXPECT_EQ(0u, uint64_t(bus->getPhysicalAddress(3, 1, 0, &status)));
    bus->writeConfiguration(0x44, 1, &status);
    EXPECT_EQ(nullptr, bus->getNativeHandle(&status));
    bus->resetDevice(&status);
    // Without a device bus the operations give zero results and no error, so a configuration value
    // of 0 does not by itself prove that the device was read.
    EXPECT_STATUS(initial, status);
  }
  EXPECT_EQ(0u, bus->readConfiguration(0, nullptr));
  EXPECT_EQ(0, heldBus.totalCalls());
}

// ---- Services the memory-mapped bus does not offer ------------------------------------------

TEST_F(MemMappedBusTest, OtherOperationsDoNothingAndAnswerZero) {
  tBusPtr bus = make(kDeviceId, nullptr);
  ASSERT_NE(bus, nullptr);
  for (auto& window : memory) memset(window, 0x3C, sizeof window);
  unsigned char block[16];
  memset(block, 0x77, sizeof block);
  // Serves as a marker: allocateDmaBuffer returns null and leaves this output untouched, so
  // callers must look at the returned pointer before using the address.
  u64 busAddress(0x1234);
  for (tStatus initial : {tStatus(0), kWarning, tStatus(-2)}) {
    tStatus status = initial;
    EXPECT_EQ(kBusTypeMemoryMapped, bus->getType());
    EXPECT_EQ(0u, bus->getType().getValue());
    bus->flushWrites(&status);
    bus->enableInterrupt(1, &status);
    bus->disableInterrupt(1, &status);
    bus->acknowledgeInterrupt(1, &status);
    bus->detachInterruptHandler(1, &status);
    // The block is a local array, which can be passed because this operation does nothing with its
    // argument on a memory-mapped bus.
    bus->freeDmaBuffer(block, &status);
    bus->writeBlock(3, 1, 0, block, 4, 4, &status);
    EXPECT_EQ(0u, bus->getPendingInterrupts(&status));
    EXPECT_EQ(nullptr, bus->allocateDmaBuffer(4096, 64, 0, &busAddress, &status));
    EXPECT_EQ(0u, bus->readBlock(3, 1, 0, block, 4, 4, &status));
    EXPECT_EQ(0u, bus->attachInterruptHandler(1, nullptr, nullptr, 0, &status));
    EXPECT_EQ(0u, bus->waitForInterrupt(1, 10, 0, &status));
    EXPECT_EQ(0u, bus->startDmaTransfer(0, block, sizeof block, 0, 0, &status));
    EXPECT_EQ(0u, bus->waitForDmaTransfer(1, 10, &status));
    EXPECT_EQ(0u, bus->getDmaChannelCount(&status));
    EXPECT_EQ(0u, bus->getInterruptLineCount());
    bus->setInterruptPolicy(1, 1, 0, &status);
    bus->syncDmaBuffer(block, sizeof block, 1, &status);
    // Unsupported services do not report themselves through the status. A caller recognises them
    // by the zero or null result, and where nothing is returned there is no sign at all.
    EXPECT_STATUS(initial, status);
  }
  // Checks both directions of the block operations: readBlock did not fill the buffer, and the
  // windows below show that writeBlock did not copy it out.
  for (unsigned char byte : block) EXPECT_EQ(0x77, byte);
  EXPECT_EQ(0x1234u, uint64_t(busAddress));
  for (auto& window : memory) {
    for (unsigned char byte : window) ASSERT_EQ(0x3C, byte);
  }
  EXPECT_EQ(0, heldBus.totalCalls());
}

// ---- Objects the caller owns ----------------------------------------------------------------

TEST_F(MemMappedBusTest, AutomaticObjectIsUsableAndGivesTheBusBack) {
  {
    tStatus status = 0;
    // The class also works as an automatic object, without the module allocation; leaving the
    // inner scope runs the destructor and returns the bus.
    tMemMappedBus bus(kDeviceId, base(1), size(1), base(2), size(2), base(3), size(3), base(4),
                      size(4), base(5), size(5), base(6), size(6), &status);
    EXPECT_STATUS(0, status);
    void* registers = bus.getMappedAddress(kBusAddressSpaceWindow, 6, 8, &status);
    EXPECT_EQ(memory[5] + 8, registers);
    bus.write16(registers, 0, 0x1234, nullptr);
    EXPECT_EQ(0x1234, bus.read16(registers, 0, nullptr));
    // The same location has just been read as 0x1234 through its address, but the window form
    // gives its fixed all-ones answer without looking at memory.
    EXPECT_EQ(0xFFFFu, bus.read16(3, 6, 8, nullptr));
    EXPECT_EQ(0u, bus.readConfiguration(0, nullptr));
    EXPECT_EQ(0, device.releaseCalls);
  }
  EXPECT_EQ(1, device.releaseCalls);
  EXPECT_EQ(&heldBus, device.releasedBus);
}

}  // namespace
