// The memory-mapped bus: register windows mapped by the creator, plus five operations passed
// on to the device's own bus object, borrowed from the device tree for the bus's lifetime.
#include <zoraku/bus.h>

#include <taviru/device.h>

namespace nZORAK100 {

using nTAVIRU100::iDevice;
using nTAVIRU100::iDeviceTree;

namespace {

// One access of T's width at address + offset: volatile, so it is never combined with
// another, split or left out.
template <typename T>
inline volatile T* registerAt(void* address, u32 offset) {
  return reinterpret_cast<volatile T*>(static_cast<unsigned char*>(address) + offset);
}

}  // namespace

tMemMappedBus::tMemMappedBus(u32 deviceId, void* base1, u32 size1, void* base2, u32 size2,
                             void* base3, u32 size3, void* base4, u32 size4, void* base5, u32 size5,
                             void* base6, u32 size6, tStatus* status)
    : heldBus_(nullptr), device_(nullptr), windows_() {
  tStatus local = 0;
  if (status == nullptr) status = &local;
  if (*status < 0) return;

  // Each step goes on only when the previous one yielded an object; the status set by the
  // tree or the node is theirs to report and is not consulted in between.
  iDeviceTree* tree = iDeviceTree::getDeviceTree();
  if (tree == nullptr) return;
  device_ = tree->getDevice(deviceId, status);
  if (device_ == nullptr) return;
  heldBus_ = device_->acquireBus(status);
  if (heldBus_ == nullptr) return;

  void* const bases[kWindowCount] = {base1, base2, base3, base4, base5, base6};
  const u32 sizes[kWindowCount] = {size1, size2, size3, size4, size5, size6};
  for (int i = 0; i < kWindowCount; ++i) {
    windows_[i].base = bases[i];
    windows_[i].size = sizes[i];
  }
}

tMemMappedBus::~tMemMappedBus() {
  // Also when the node lent no bus: the node may have set up state for the attempt.
  if (device_ != nullptr) device_->releaseBus(heldBus_, nullptr);
}

void* tMemMappedBus::getMappedAddress(u32 kind, u32 index, u32 offset, tStatus* status) {
  tStatus local = 0;
  if (status == nullptr) status = &local;
  if (*status < 0) return nullptr;

  const tWindow* window;
  if (kind == kBusAddressSpaceDefault) {
    window = &windows_[1];
  } else if (kind == kBusAddressSpaceWindow) {
    // Only the six windows exist: any other index would read past them.
    if (index < 1 || index > kWindowCount) {
      setStatusError(*status, kStatusInvalidParameter);
      return nullptr;
    }
    window = &windows_[index - 1];
  } else {
    setStatusError(*status, kStatusUnsupported);
    return nullptr;
  }
  if (window->base == nullptr) {
    setStatusError(*status, kStatusInvalidParameter);
    return nullptr;
  }
  return static_cast<unsigned char*>(window->base) + offset;
}

// ---- Passed on to the device's own bus ------------------------------------------------------
// An incomplete bus may hold none: then nothing happens and the answer is 0 or null.

u32 tMemMappedBus::readConfiguration(u32 offset, tStatus* status) {
  return heldBus_ != nullptr ? heldBus_->readConfiguration(offset, status) : 0;
}

u64 tMemMappedBus::getPhysicalAddress(u32 kind, u32 index, u32 offset, tStatus* status) {
  return heldBus_ != nullptr ? heldBus_->getPhysicalAddress(kind, index, offset, status) : u64(0);
}

void tMemMappedBus::writeConfiguration(u32 offset, u32 value, tStatus* status) {
  if (heldBus_ != nullptr) heldBus_->writeConfiguration(offset, value, status);
}

void* tMemMappedBus::getNativeHandle(tStatus* status) {
  return heldBus_ != nullptr ? heldBus_->getNativeHandle(status) : nullptr;
}

void tMemMappedBus::resetDevice(tStatus* status) {
  if (heldBus_ != nullptr) heldBus_->resetDevice(status);
}

// ---- Address forms: one access, no status, no state ----------------------------------------

void tMemMappedBus::write8(void* address, u32 offset, uint8_t value, tStatus*) {
  *registerAt<uint8_t>(address, offset) = value;
}

void tMemMappedBus::write16(void* address, u32 offset, uint16_t value, tStatus*) {
  *registerAt<uint16_t>(address, offset) = value;
}

void tMemMappedBus::write32(void* address, u32 offset, u32 value, tStatus*) {
  *registerAt<u32>(address, offset) = value;
}

uint8_t tMemMappedBus::read8(void* address, u32 offset, tStatus*) {
  return *registerAt<uint8_t>(address, offset);
}

uint16_t tMemMappedBus::read16(void* address, u32 offset, tStatus*) {
  return *registerAt<uint16_t>(address, offset);
}

u32 tMemMappedBus::read32(void* address, u32 offset, tStatus*) {
  return *registerAt<u32>(address, offset);
}

// ---- Window forms: fixed answers, status untouched -------------------------------------------

void tMemMappedBus::write8(u32, u32, u32, uint8_t, tStatus*) {}
void tMemMappedBus::write16(u32, u32, u32, uint16_t, tStatus*) {}
void tMemMappedBus::write32(u32, u32, u32, u32, tStatus*) {}
void tMemMappedBus::write64(u32, u32, u32, u64, tStatus*) {}
uint8_t tMemMappedBus::read8(u32, u32, u32, tStatus*) { return 0xFF; }
uint16_t tMemMappedBus::read16(u32, u32, u32, tStatus*) { return 0xFFFF; }
u32 tMemMappedBus::read32(u32, u32, u32, u32, tStatus*) { return 0xFFFFFFFFu; }
u32 tMemMappedBus::read32(u32, u32, u32, tStatus*) { return 0xFFFFFFFFu; }
u64 tMemMappedBus::read64(u32, u32, u32, tStatus*) { return u64(~uint64_t(0)); }

// ---- Services a memory-mapped bus does not offer ---------------------------------------------

tBusType tMemMappedBus::getType() { return kBusTypeMemoryMapped; }
void tMemMappedBus::flushWrites(tStatus*) {}
void tMemMappedBus::enableInterrupt(u32, tStatus*) {}
void tMemMappedBus::disableInterrupt(u32, tStatus*) {}
void tMemMappedBus::acknowledgeInterrupt(u32, tStatus*) {}
void tMemMappedBus::detachInterruptHandler(u32, tStatus*) {}
void tMemMappedBus::freeDmaBuffer(void*, tStatus*) {}
void tMemMappedBus::writeBlock(u32, u32, u32, const void*, u32, u32, tStatus*) {}
u32 tMemMappedBus::getPendingInterrupts(tStatus*) { return 0; }
void* tMemMappedBus::allocateDmaBuffer(u32, u32, u32, u64*, tStatus*) { return nullptr; }
u32 tMemMappedBus::readBlock(u32, u32, u32, void*, u32, u32, tStatus*) { return 0; }
u32 tMemMappedBus::attachInterruptHandler(u32, tBusInterruptHandler, void*, u32, tStatus*) {
  return 0;
}
u32 tMemMappedBus::waitForInterrupt(u32, u32, u32, tStatus*) { return 0; }
u32 tMemMappedBus::startDmaTransfer(u32, void*, u32, u32, u32, tStatus*) { return 0; }
u32 tMemMappedBus::waitForDmaTransfer(u32, u32, tStatus*) { return 0; }
u32 tMemMappedBus::getDmaChannelCount(tStatus*) { return 0; }
u32 tMemMappedBus::getInterruptLineCount() { return 0; }
void tMemMappedBus::setInterruptPolicy(u32, u32, u32, tStatus*) {}
void tMemMappedBus::syncDmaBuffer(void*, u32, u32, tStatus*) {}

}  // namespace nZORAK100
