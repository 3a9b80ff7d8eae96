// A device for the device tree whose own bus object counts every call by operation number,
// so a test sees exactly what a memory-mapped bus asks of the platform and passes on.
#ifndef ZORAKU_TESTS_BUS_FAKE_DEVICE_H
#define ZORAKU_TESTS_BUS_FAKE_DEVICE_H

#include <taviru/device.h>
#include <taviru/status.h>
#include <zoraku/bus.h>

namespace ztest {

using nZORAK100::iBus;
using nZORAK100::tBusInterruptHandler;
using nZORAK100::tBusType;
using nZORAK100::tStatus;
using nZORAK100::u32;
using nZORAK100::u64;

// The device's own bus. calls[n] counts operation n (1 to 41; 39, the destructor, is not
// counted). The passed-on operations 3 to 7 record their arguments and answer what the test
// programmed.
class tCountingBus : public iBus {
 public:
  int calls[42] = {};
  int totalCalls() const {
    int total = 0;
    for (int n : calls) total += n;
    return total;
  }

  // Arguments of the last passed-on call.
  u32 argKind = 0, argIndex = 0, argOffset = 0, argValue = 0;
  tStatus* argStatus = nullptr;
  // Answers of the passed-on operations.
  u32 configuration = 0;
  u64 physicalAddress = 0;
  void* nativeHandle = nullptr;
  // Stored in the caller's status by operations 3 to 7 when not 0.
  tStatus errorToStore = 0;

  tBusType getType() override { return count(1), tBusType(0x5A5A); }
  void flushWrites(tStatus*) override { count(2); }
  u32 readConfiguration(u32 offset, tStatus* status) override {
    count(3);
    record(0, 0, offset, 0, status);
    return configuration;
  }
  u64 getPhysicalAddress(u32 kind, u32 index, u32 offset, tStatus* status) override {
    count(4);
    record(kind, index, offset, 0, status);
    return physicalAddress;
  }
  void writeConfiguration(u32 offset, u32 value, tStatus* status) override {
    count(5);
    record(0, 0, offset, value, status);
  }
  void* getNativeHandle(tStatus* status) override {
    count(6);
    record(0, 0, 0, 0, status);
    return nativeHandle;
  }
  void resetDevice(tStatus* status) override {
    count(7);
    record(0, 0, 0, 0, status);
  }
  void enableInterrupt(u32, tStatus*) override { count(8); }
  void disableInterrupt(u32, tStatus*) override { count(9); }
  void acknowledgeInterrupt(u32, tStatus*) override { count(10); }
  void detachInterruptHandler(u32, tStatus*) override { count(11); }
  void freeDmaBuffer(void*, tStatus*) override { count(12); }
  void writeBlock(u32, u32, u32, const void*, u32, u32, tStatus*) override { count(13); }
  void write8(u32, u32, u32, uint8_t, tStatus*) override { count(14); }
  void write8(void*, u32, uint8_t, tStatus*) override { count(15); }
  void write16(u32, u32, u32, uint16_t, tStatus*) override { count(16); }
  void write16(void*, u32, uint16_t, tStatus*) override { count(17); }
  void write32(u32, u32, u32, u32, tStatus*) override { count(18); }
  void write32(void*, u32, u32, tStatus*) override { count(19); }
  void write64(u32, u32, u32, u64, tStatus*) override { count(20); }
  uint8_t read8(u32, u32, u32, tStatus*) override { return count(21), 1; }
  uint8_t read8(void*, u32, tStatus*) override { return count(22), 1; }
  uint16_t read16(u32, u32, u32, tStatus*) override { return count(23), 1; }
  uint16_t read16(void*, u32, tStatus*) override { return count(24), 1; }
  u32 read32(u32, u32, u32, u32, tStatus*) override { return count(25), 1; }
  u32 read32(u32, u32, u32, tStatus*) override { return count(26), 1; }
  u32 read32(void*, u32, tStatus*) override { return count(27), 1; }
  u64 read64(u32, u32, u32, tStatus*) override { return count(28), 1; }
  u32 getPendingInterrupts(tStatus*) override { return count(29), 1; }
  void* allocateDmaBuffer(u32, u32, u32, u64*, tStatus*) override { return count(30), this; }
  void* getMappedAddress(u32, u32, u32, tStatus*) override { return count(31), this; }
  u32 readBlock(u32, u32, u32, void*, u32, u32, tStatus*) override { return count(32), 1; }
  u32 attachInterruptHandler(u32, tBusInterruptHandler, void*, u32, tStatus*) override {
    return count(33), 1;
  }
  u32 waitForInterrupt(u32, u32, u32, tStatus*) override { return count(34), 1; }
  u32 startDmaTransfer(u32, void*, u32, u32, u32, tStatus*) override { return count(35), 1; }
  u32 waitForDmaTransfer(u32, u32, tStatus*) override { return count(36), 1; }
  u32 getDmaChannelCount(tStatus*) override { return count(37), 1; }
  u32 getInterruptLineCount() override { return count(38), 1; }
  void setInterruptPolicy(u32, u32, u32, tStatus*) override { count(40); }
  void syncDmaBuffer(void*, u32, u32, tStatus*) override { count(41); }

 private:
  void count(int operation) { ++calls[operation]; }
  void record(u32 kind, u32 index, u32 offset, u32 value, tStatus* status) {
    argKind = kind;
    argIndex = index;
    argOffset = offset;
    argValue = value;
    argStatus = status;
    if (errorToStore != 0) nTAVIRU100::tavStatusSetError(status, errorToStore);
  }
};

// A device node that lends `bus` (an error in the status when it is null) and records what
// the memory-mapped bus asks of it.
class tFakeDevice : public nTAVIRU100::iDevice {
 public:
  iBus* bus = nullptr;

  int acquireCalls = 0;
  tStatus* acquireStatus = nullptr;
  tStatus statusAtAcquire = 0;

  int releaseCalls = 0;
  iBus** releaseField = nullptr;  // where the reference passed to releaseBus points
  iBus* releasedBus = nullptr;
  tStatus* releaseStatus = reinterpret_cast<tStatus*>(1);

  iBus* acquireBus(tStatus* status) override {
    ++acquireCalls;
    acquireStatus = status;
    statusAtAcquire = status != nullptr ? *status : 0;
    if (bus == nullptr) nTAVIRU100::tavStatusSetError(status, nTAVIRU100::kTavStatusBusUnavailable);
    return bus;
  }
  void releaseBus(iBus*& held, tStatus* status) override {
    ++releaseCalls;
    releaseField = &held;
    releasedBus = held;
    releaseStatus = status;
    held = nullptr;
  }
};

// Registers a device under an identifier for the life of the scope.
class tRegisteredDevice {
 public:
  tRegisteredDevice(u32 id, nTAVIRU100::iDevice* device) : id_(id) {
    nTAVIRU100::tavDeviceRegister(id, device);
  }
  ~tRegisteredDevice() { nTAVIRU100::tavDeviceUnregister(id_); }
  tRegisteredDevice(const tRegisteredDevice&) = delete;
  tRegisteredDevice& operator=(const tRegisteredDevice&) = delete;

 private:
  u32 id_;
};

// Makes the platform answer without a device tree for the life of the scope.
class tNoDeviceTree {
 public:
  tNoDeviceTree() { nTAVIRU100::tavDeviceTreeSetPresent(false); }
  ~tNoDeviceTree() { nTAVIRU100::tavDeviceTreeSetPresent(true); }
  tNoDeviceTree(const tNoDeviceTree&) = delete;
  tNoDeviceTree& operator=(const tNoDeviceTree&) = delete;
};

}  // namespace ztest

#endif
