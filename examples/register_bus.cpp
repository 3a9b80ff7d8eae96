// A driver's view of its registers. The platform publishes the device in its device tree
// with the device's own bus object; the driver builds a memory-mapped bus over the register
// window it mapped and reads and writes registers through it.
#include <stdint.h>
#include <stdio.h>

#include <taviru/device.h>
#include <zoraku/bus.h>
#include <zoraku/status.h>

using namespace nZORAK100;

namespace {

// The platform's bus for the device: the memory-mapped bus hands it the operations that are
// not register accesses (configuration space, interrupts, DMA). This one serves only the
// configuration space's first register, the vendor and device identifiers.
class tPlatformBus : public iBus {
 public:
  tBusType getType() override { return tBusType(1); }
  u32 readConfiguration(u32 offset, tStatus*) override { return offset == 0 ? 0x7A2B1AF4u : 0; }
  void flushWrites(tStatus*) override {}
  u64 getPhysicalAddress(u32, u32, u32, tStatus* s) override { return refuse(s), u64(0); }
  void writeConfiguration(u32, u32, tStatus* s) override { refuse(s); }
  void* getNativeHandle(tStatus* s) override { return refuse(s), nullptr; }
  void resetDevice(tStatus* s) override { refuse(s); }
  void enableInterrupt(u32, tStatus* s) override { refuse(s); }
  void disableInterrupt(u32, tStatus* s) override { refuse(s); }
  void acknowledgeInterrupt(u32, tStatus* s) override { refuse(s); }
  void detachInterruptHandler(u32, tStatus* s) override { refuse(s); }
  void freeDmaBuffer(void*, tStatus* s) override { refuse(s); }
  void writeBlock(u32, u32, u32, const void*, u32, u32, tStatus* s) override { refuse(s); }
  void write8(u32, u32, u32, uint8_t, tStatus* s) override { refuse(s); }
  void write8(void*, u32, uint8_t, tStatus* s) override { refuse(s); }
  void write16(u32, u32, u32, uint16_t, tStatus* s) override { refuse(s); }
  void write16(void*, u32, uint16_t, tStatus* s) override { refuse(s); }
  void write32(u32, u32, u32, u32, tStatus* s) override { refuse(s); }
  void write32(void*, u32, u32, tStatus* s) override { refuse(s); }
  void write64(u32, u32, u32, u64, tStatus* s) override { refuse(s); }
  uint8_t read8(u32, u32, u32, tStatus* s) override { return refuse(s), 0; }
  uint8_t read8(void*, u32, tStatus* s) override { return refuse(s), 0; }
  uint16_t read16(u32, u32, u32, tStatus* s) override { return refuse(s), 0; }
  uint16_t read16(void*, u32, tStatus* s) override { return refuse(s), 0; }
  u32 read32(u32, u32, u32, u32, tStatus* s) override { return refuse(s), 0; }
  u32 read32(u32, u32, u32, tStatus* s) override { return refuse(s), 0; }
  u32 read32(void*, u32, tStatus* s) override { return refuse(s), 0; }
  u64 read64(u32, u32, u32, tStatus* s) override { return refuse(s), u64(0); }
  u32 getPendingInterrupts(tStatus* s) override { return refuse(s), 0; }
  void* allocateDmaBuffer(u32, u32, u32, u64*, tStatus* s) override { return refuse(s), nullptr; }
  void* getMappedAddress(u32, u32, u32, tStatus* s) override { return refuse(s), nullptr; }
  u32 readBlock(u32, u32, u32, void*, u32, u32, tStatus* s) override { return refuse(s), 0; }
  u32 attachInterruptHandler(u32, tBusInterruptHandler, void*, u32, tStatus* s) override {
    return refuse(s), 0;
  }
  u32 waitForInterrupt(u32, u32, u32, tStatus* s) override { return refuse(s), 0; }
  u32 startDmaTransfer(u32, void*, u32, u32, u32, tStatus* s) override { return refuse(s), 0; }
  u32 waitForDmaTransfer(u32, u32, tStatus* s) override { return refuse(s), 0; }
  u32 getDmaChannelCount(tStatus*) override { return 0; }
  u32 getInterruptLineCount() override { return 0; }
  void setInterruptPolicy(u32, u32, u32, tStatus* s) override { refuse(s); }
  void syncDmaBuffer(void*, u32, u32, tStatus* s) override { refuse(s); }

 private:
  static void refuse(tStatus* status) {
    if (status != nullptr) setStatusError(*status, kStatusUnsupported);
  }
};

// The device node: lends its bus to one driver at a time.
class tDeviceNode : public nTAVIRU100::iDevice {
 public:
  iBus* acquireBus(tStatus*) override { return &bus_; }
  void releaseBus(iBus*& bus, tStatus*) override { bus = nullptr; }

 private:
  tPlatformBus bus_;
};

const u32 kDeviceId = 0x0100;

}  // namespace

int main() {
  // The platform's part: publish the device.
  tDeviceNode node;
  nTAVIRU100::tavDeviceRegister(kDeviceId, &node);

  // The driver's part. Stand-in for the register window the driver mapped: 64 bytes.
  volatile u32 window[16] = {};
  tStatus status = 0;
  iBus* bus = new tMemMappedBus(kDeviceId, const_cast<u32*>(window), sizeof window, nullptr, 0,
                                nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &status);
  if (bus == nullptr || status < 0) {
    printf("no bus: %s\n", bus == nullptr ? "out of memory" : getStatusName(status));
    return 1;
  }
  printf("identifiers: %08lX\n", static_cast<unsigned long>(bus->readConfiguration(0, &status)));

  // Translate the window once, then use the fast address forms.
  void* registers = bus->getMappedAddress(kBusAddressSpaceWindow, 1, 0, &status);
  if (registers == nullptr) {
    printf("no registers: %s\n", getStatusName(status));
    return 1;
  }
  bus->write32(registers, 0x10, 0xC0FFEE, &status);
  printf("register 0x10: %lX\n", static_cast<unsigned long>(bus->read32(registers, 0x10, &status)));
  printf("window word 4: %lX\n", static_cast<unsigned long>(window[4]));
  printf("status: %ld\n", static_cast<long>(status));

  delete bus;  // gives the device's bus back
  nTAVIRU100::tavDeviceUnregister(kDeviceId);
  return status < 0 ? 1 : 0;
}
