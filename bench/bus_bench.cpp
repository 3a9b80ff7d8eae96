// Register access through the bus interface against the raw access it wraps, in the same run:
//   read32 / write32, address form, through an iBus*   vs   a volatile load / store
// The bus is a complete memory-mapped bus built through the device tree, and its address comes
// from getMappedAddress, as a driver does it. The iBus pointer is laundered through an empty asm
// on every iteration, so the compiler cannot see its dynamic type and must make the real
// indirect call. "ours" rows are followed by their baseline so the figures read side by side.
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <taviru/device.h>
#include <zoraku/bus.h>

namespace {

using nZORAK100::iBus;
using nZORAK100::tMemMappedBus;
using nZORAK100::tStatus;
using nZORAK100::u32;

const u32 kDeviceId = 0xBE7C0001;
const u32 kDeviceBusId = 0xBE7C0002;  // registered nowhere: the device's own bus stays bare

alignas(64) u32 gRegisters[16];

// Lends a fixed bus object and takes it back.
class tBenchDevice : public nTAVIRU100::iDevice {
 public:
  explicit tBenchDevice(iBus* bus) : bus_(bus) {}
  iBus* acquireBus(tStatus*) override { return bus_; }
  void releaseBus(iBus*& bus, tStatus*) override { bus = nullptr; }

 private:
  iBus* bus_;
};

struct tSetup {
  iBus* bus;
  void* registers;
};

const tSetup& setup() {
  static const tSetup made = [] {
    // The device's own bus: any iBus will do, the passed-on operations are not measured.
    static tMemMappedBus deviceBus(kDeviceBusId, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                   nullptr, 0, nullptr, 0, nullptr);
    static tBenchDevice device(&deviceBus);
    nTAVIRU100::tavDeviceRegister(kDeviceId, &device);
    tStatus status = 0;
    iBus* bus = new tMemMappedBus(kDeviceId, nullptr, 0, gRegisters, sizeof gRegisters, nullptr, 0,
                                  nullptr, 0, nullptr, 0, nullptr, 0, &status);
    void* registers = bus != nullptr
                          ? bus->getMappedAddress(nZORAK100::kBusAddressSpaceDefault, 0, 0, &status)
                          : nullptr;
    if (registers == nullptr) {
      fprintf(stderr, "bus_bench: no complete bus (status %ld)\n", static_cast<long>(status));
      exit(1);
    }
    return tSetup{bus, registers};
  }();
  return made;
}

// Hides where p came from: after this the compiler knows nothing of the object it points to.
template <typename T>
inline T* launder(T* p) {
  asm volatile("" : "+r"(p));
  return p;
}

void read32Bus(benchmark::State& state) {
  iBus* bus = setup().bus;
  void* registers = setup().registers;
  for (auto _ : state) {
    u32 value = launder(bus)->read32(registers, 8, nullptr);
    benchmark::DoNotOptimize(value);
  }
}

void read32Volatile(benchmark::State& state) {
  void* registers = setup().registers;
  for (auto _ : state) {
    u32 value =
        *reinterpret_cast<volatile u32*>(static_cast<unsigned char*>(launder(registers)) + 8);
    benchmark::DoNotOptimize(value);
  }
}

void write32Bus(benchmark::State& state) {
  iBus* bus = setup().bus;
  void* registers = setup().registers;
  u32 value = 0;
  for (auto _ : state) {
    launder(bus)->write32(registers, 12, value++, nullptr);
  }
}

void write32Volatile(benchmark::State& state) {
  void* registers = setup().registers;
  u32 value = 0;
  for (auto _ : state) {
    *reinterpret_cast<volatile u32*>(static_cast<unsigned char*>(launder(registers)) + 12) =
        value++;
  }
}

BENCHMARK(read32Bus)->Name("read32/ours");
BENCHMARK(read32Volatile)->Name("read32/volatile_load");
BENCHMARK(write32Bus)->Name("write32/ours");
BENCHMARK(write32Volatile)->Name("write32/volatile_store");

}  // namespace

BENCHMARK_MAIN();
