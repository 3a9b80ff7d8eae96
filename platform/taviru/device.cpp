// The device tree: a process-wide table of registered device nodes.
#include <taviru/device.h>
#include <taviru/log.h>
#include <taviru/status.h>

#include <atomic>
#include <mutex>
#include <stdlib.h>

namespace nTAVIRU100 {
namespace {

struct tEntry {
  u32 id;
  iDevice* device;
};

std::mutex gLock;
tEntry* gEntries = nullptr;
size_t gCount = 0;
size_t gCapacity = 0;
std::atomic<bool> gPresent{true};

class tDeviceTree final : public iDeviceTree {
 public:
  iDevice* getDevice(u32 deviceId, tStatus* status) override {
    if (status != nullptr && *status < 0) return nullptr;
    {
      std::lock_guard<std::mutex> hold(gLock);
      for (size_t i = 0; i < gCount; ++i) {
        if (gEntries[i].id == deviceId) return gEntries[i].device;
      }
    }
    tavStatusSetError(status, kTavStatusDeviceNotFound);
    return nullptr;
  }
};

tDeviceTree gTree;

}  // namespace

iDeviceTree* iDeviceTree::getDeviceTree() {
  return gPresent.load(std::memory_order_acquire) ? &gTree : nullptr;
}

void tavDeviceRegister(u32 deviceId, iDevice* device) {
  if (device == nullptr) {
    tavDeviceUnregister(deviceId);
    return;
  }
  std::lock_guard<std::mutex> hold(gLock);
  for (size_t i = 0; i < gCount; ++i) {
    if (gEntries[i].id == deviceId) {
      gEntries[i].device = device;
      return;
    }
  }
  if (gCount == gCapacity) {
    size_t grown = gCapacity != 0 ? gCapacity * 2 : 16;
    tEntry* entries = static_cast<tEntry*>(realloc(gEntries, grown * sizeof(tEntry)));
    if (entries == nullptr) kwHalt();  // a driver that cannot publish its device cannot work
    gEntries = entries;
    gCapacity = grown;
  }
  gEntries[gCount++] = tEntry{deviceId, device};
}

void tavDeviceUnregister(u32 deviceId) {
  std::lock_guard<std::mutex> hold(gLock);
  for (size_t i = 0; i < gCount; ++i) {
    if (gEntries[i].id == deviceId) {
      gEntries[i] = gEntries[--gCount];
      return;
    }
  }
}

void tavDeviceTreeSetPresent(bool present) { gPresent.store(present, std::memory_order_release); }

}  // namespace nTAVIRU100
