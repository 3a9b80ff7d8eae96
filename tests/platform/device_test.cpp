/*
 * Registers fake devices under numbers and looks them up through the device tree, then checks what
 * a lookup gives after replacement, removal, an earlier error or with the tree absent. The
 * registrations and the tree's presence outlive a test, so each test undoes its own.
 */
#include <gtest/gtest.h>

#include <taviru/device.h>
#include <taviru/status.h>

using namespace nTAVIRU100;

namespace {

class tFakeDevice : public iDevice {
 public:
  nZORAK100::iBus* acquireBus(tStatus*) override {
    ++acquired;
    return nullptr;
  }
  void releaseBus(nZORAK100::iBus*& bus, tStatus*) override {
    ++released;
    bus = nullptr;
  }
  int acquired = 0;
  int released = 0;
};

}  // namespace

TEST(DeviceTreeTest, RegisteredDevicesAreFound) {
  tFakeDevice first, second;
  tavDeviceRegister(7, &first);
  tavDeviceRegister(8, &second);
  iDeviceTree* tree = iDeviceTree::getDeviceTree();
  ASSERT_NE(nullptr, tree);
  tStatus status = 0;
  EXPECT_EQ(&first, tree->getDevice(7, &status));
  EXPECT_EQ(&second, tree->getDevice(8, &status));
  EXPECT_EQ(0, status);

  tavDeviceRegister(7, &second);  // a new registration replaces the old one
  EXPECT_EQ(&second, tree->getDevice(7, &status));

  tavDeviceUnregister(7);
  EXPECT_EQ(nullptr, tree->getDevice(7, &status));
  EXPECT_EQ(kTavStatusDeviceNotFound, status);
  // The devices are locals, so their registrations must go before the test returns.
  tavDeviceUnregister(8);
}

TEST(DeviceTreeTest, NegativeStatusAndAbsentTree) {
  tFakeDevice device;
  tavDeviceRegister(9, &device);
  tStatus status = -1;
  // Device 9 is registered, so the null comes from the error already in status.
  EXPECT_EQ(nullptr, iDeviceTree::getDeviceTree()->getDevice(9, &status));
  EXPECT_EQ(-1, status);

  tavDeviceTreeSetPresent(false);
  EXPECT_EQ(nullptr, iDeviceTree::getDeviceTree());
  tavDeviceTreeSetPresent(true);
  EXPECT_NE(nullptr, iDeviceTree::getDeviceTree());
  tavDeviceUnregister(9);
}
