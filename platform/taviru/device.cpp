// The device tree: a process-wide table of registered device nodes.
#include <taviru/device.h>
#include <taviru/log.h>
#include <taviru/status.h>

#include <stdlib.h>

#include "support/atomic.h"
#include "support/mutex.h"

namespace nTAVIRU100 {
namespace {

// The pointer is borrowed: the table never deletes a device, so whoever registers one must
// unregister it before it goes away.
struct tEntry {
  u32 id;
  iDevice* device;
};

nSync::tMutex gLock;
tEntry* gEntries = nullptr;
size_t gCount = 0;
size_t gCapacity = 0;
nSync::tAtomic<bool> gPresent{true};

class tDeviceTree final : public iDeviceTree {
 public:
  iDevice* getDevice(u32 deviceId, tStatus* status) override {
    if (status != nullptr && *status < 0) return nullptr;
    {
      nSync::tLockGuard hold(gLock);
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
  // Hiding the tree leaves the table as it is; entries can still be added and removed meanwhile.
  return gPresent.load(nSync::kAcquire) ? &gTree : nullptr;
}

void tavDeviceRegister(u32 deviceId, iDevice* device) {
  if (device == nullptr) {
    // Called before the lock below is taken, as tavDeviceUnregister takes gLock itself.
    tavDeviceUnregister(deviceId);
    return;
  }
  nSync::tLockGuard hold(gLock);
  for (size_t i = 0; i < gCount; ++i) {
    if (gEntries[i].id == deviceId) {
      // A repeated id replaces the device in place, so an id occurs at most once and the lookups
      // may stop at the first match.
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
  nSync::tLockGuard hold(gLock);
  for (size_t i = 0; i < gCount; ++i) {
    if (gEntries[i].id == deviceId) {
      // The last entry fills the gap, so order is not kept: removing id 1 from 1, 2, 3 leaves 3,
      // 2.
      gEntries[i] = gEntries[--gCount];
      return;
    }
  }
}

void tavDeviceTreeSetPresent(bool present) { gPresent.store(present, nSync::kRelease); }

}  // namespace nTAVIRU100
