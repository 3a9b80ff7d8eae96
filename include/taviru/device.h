/// @file
/// The device tree: device nodes by 32-bit identifier, each able to lend its bus object.
///
/// Drivers (and tests) publish a device by registering an iDevice under its identifier with
/// tavDeviceRegister; iDeviceTree::getDevice then finds it. The tree never owns a node: the
/// registrant keeps it alive until tavDeviceUnregister.
#ifndef TAVIRU_DEVICE_H
#define TAVIRU_DEVICE_H

#include <taviru/export.h>
#include <taviru/types.h>

namespace nZORAK100 {
class iBus;
}

namespace nTAVIRU100 {

/// A device node, implemented by the driver or test that publishes the device. The platform
/// never deletes one (the destructor is protected).
///
/// The memory-mapped bus (`nZORAK100::tMemMappedBus`) borrows the node's bus with acquireBus
/// when it is constructed and gives it back with releaseBus when it is destroyed.
class iDevice {
 public:
  /// Lends the device's own bus object; null (an error in the status) when there is none.
  virtual nZORAK100::iBus* acquireBus(tStatus* status) = 0;
  /// Takes a lent bus back; the node may clear the caller's pointer.
  virtual void releaseBus(nZORAK100::iBus*& bus, tStatus* status) = 0;

 protected:
  ~iDevice() {}
};

/// The process's table of device nodes.
/// @code
/// nTAVIRU100::tStatus status = 0;
/// nTAVIRU100::iDeviceTree* tree = nTAVIRU100::iDeviceTree::getDeviceTree();
/// nTAVIRU100::iDevice* device = tree != nullptr ? tree->getDevice(7, &status) : nullptr;
/// // null with kTavStatusDeviceNotFound unless something registered device 7
/// @endcode
class iDeviceTree {
 public:
  /// The process's device tree, or null where the platform has none.
  static TAVIRU_API iDeviceTree* getDeviceTree();
  /// The node registered under deviceId; null and kTavStatusDeviceNotFound when there is none.
  /// A negative status on entry answers null and stores nothing. Safe on any thread.
  virtual iDevice* getDevice(u32 deviceId, tStatus* status) = 0;

 protected:
  ~iDeviceTree() {}
};

/// Publishes device under deviceId, replacing an earlier registration. Null unregisters.
/// Safe on any thread; the tree keeps the pointer, never the object.
TAVIRU_API void tavDeviceRegister(u32 deviceId, iDevice* device);
/// Removes the registration of deviceId; an identifier never registered is ignored.
TAVIRU_API void tavDeviceUnregister(u32 deviceId);

// ---- Testing control --------------------------------------------------------------------
/// Testing control: makes getDeviceTree answer null (present = false) as on a platform
/// without a device tree; true brings the tree back with its registrations.
TAVIRU_API void tavDeviceTreeSetPresent(bool present);

}  // namespace nTAVIRU100

#endif
