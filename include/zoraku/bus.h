/// @file
/// Register access for device drivers: the bus interface and the memory-mapped bus.
///
/// iBus is an abstract interface of 41 virtual operations whose order is part of the binary
/// interface: modules built against this header call every operation through the vtable, so
/// operations are never reordered, removed or inserted (the destructor stands 39th; the two
/// operations after it were appended). tMemMappedBus is the library's implementation: register
/// windows that its creator has already mapped into the process, plus five operations that it
/// passes on to the device's own bus object, borrowed from the platform's device tree.
///
/// Register accesses come in two forms:
///   window form   (kind, index, offset[, value], status): an address-space kind, a window
///                 index and a byte offset. The memory-mapped bus answers these with fixed
///                 results: writes do nothing, reads give all bits set, no status is touched.
///   address form  (address, offset[, value], status): an address from getMappedAddress plus a
///                 byte offset. Exactly one access of the value's width, volatile, in the
///                 processor's byte order, never split, combined or left out. The status is
///                 neither read nor written, so the fast path costs one indirect call and one
///                 memory access. The address plus offset must be aligned to the width, as
///                 device registers are; the bus checks neither alignment nor window bounds.
///
/// Statuses follow the library's chaining rule (zoraku/status.h). Where an operation takes a
/// status pointer it may be null: nothing is then tested or reported, the operation is
/// otherwise the same.
///
/// Address-space kinds understood by getMappedAddress:
///   kBusAddressSpaceDefault (0)  window 2, whatever the index
///   kBusAddressSpaceWindow  (3)  the window numbered by the index, 1 to 6
/// Any other kind is kStatusUnsupported.
///
/// Build note: iBus and tMemMappedBus follow the C++ ABI of the build. In the GNU ABI (POSIX
/// and the mingw Windows build) the virtual destructor takes two vtable slots; in the Microsoft
/// ABI (the win32-msvc build, the one Visual C++ callers speak) it takes one, so the 41
/// operations sit in slots 0 to 40 in the numbered order (that ABI lays overloads out in reverse,
/// so there the header declares them in reverse). Callers compiled with this header and a
/// toolchain of the same ABI agree on the layout of both classes and on every slot.
///
/// @code
/// nZORAK100::tStatus status = 0;
/// nZORAK100::iBus* bus = new nZORAK100::tMemMappedBus(deviceId, bar0, bar0Size, bar1, bar1Size,
///     nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &status);
/// if (bus == nullptr) return;  // out of memory: nothing was asked of the platform
/// // Translate once, then use the fast address forms.
/// void* regs = bus->getMappedAddress(nZORAK100::kBusAddressSpaceDefault, 0, 0, &status);
/// if (regs != nullptr) {  // window 2; an incomplete bus fails here
///   nZORAK100::u32 id = bus->read32(regs, 0x00, nullptr);
///   bus->write32(regs, 0x10, 1, nullptr);
/// }
/// delete bus;  // gives the device's bus back to the device node
/// @endcode
/// examples/register_bus.cpp is a whole program: a device registered with a bus of its own,
/// and a memory-mapped bus built, used and destroyed over it.
#ifndef ZORAKU_BUS_H
#define ZORAKU_BUS_H

#include <stddef.h>
#include <stdint.h>

#include <taviru/language.h>

// std::nothrow for the nothrow forms of iBus, where the compiler's library has <new> (every
// build but the Microsoft-ABI one, which has no C++ standard library).
/// @cond
#if defined(__has_include)
#if __has_include(<new>)
#include <new>
#define ZORAKU_BUS_STANDARD_NOTHROW 1
#endif
#endif
/// @endcond

#include <zoraku/status.h>
#include <zoraku/types.h>

namespace nTAVIRU100 {
class iDevice;
}

namespace nZORAK100 {

/// Address-space kind 0 of getMappedAddress: window 2, whatever the index.
const u32 kBusAddressSpaceDefault = 0;
/// Address-space kind 3 of getMappedAddress: the window numbered by the index, 1 to 6.
const u32 kBusAddressSpaceWindow = 3;

/// The kind of a bus object, as a 32-bit value. 0 is a memory-mapped bus; other values name the
/// native bus of a device's own bus object and are assigned by the platform.
class tBusType {
 public:
  /// Type 0, the memory-mapped bus.
  constexpr tBusType() noexcept : value_(0) {}
  /// The type numbered value.
  constexpr explicit tBusType(u32 value) noexcept : value_(value) {}
  /// The number.
  constexpr u32 getValue() const noexcept { return value_; }
  /// The same number.
  friend constexpr bool operator==(tBusType a, tBusType b) noexcept { return a.value_ == b.value_; }
  /// Different numbers.
  friend constexpr bool operator!=(tBusType a, tBusType b) noexcept { return a.value_ != b.value_; }

 private:
  u32 value_;
};

/// The type of tMemMappedBus.
const tBusType kBusTypeMemoryMapped(0);

/// Called by a bus on an interrupt of a line that a handler was attached to.
typedef void (*tBusInterruptHandler)(void* context, u32 line);

/// The abstract bus. Operations are numbered as they stand in the vtable; DMA directions are
/// 0 (to the device) and 1 (from the device); block widths are 1, 2, 4 or 8 bytes.
///
/// Objects of every class derived from iBus take their storage from the library's module
/// allocation: a failed new-expression yields null (the constructor does not run), and deleting
/// through an iBus pointer gives the block back where it came from, whichever module deletes.
///
/// The meanings below bind every implementation; what tMemMappedBus answers is told with each
/// of its operations. A status pointer may be null everywhere.
class iBus {
 public:
  /// size bytes of the module allocation; null when memory is exhausted.
  ZORAKU_API static void* operator new(size_t size) noexcept;
  /// Gives a block of operator new back to the module allocation.
  ZORAKU_API static void operator delete(void* block) noexcept;
  // The nothrow forms are the same as the plain ones, whose new already yields null: with the
  // library's tag on every build, with std::nothrow where <new> declares it.
  /// The same as operator new(size), for `new (nTAVIRU100::nLanguage::kNoThrow)`.
  static void* operator new(size_t size, nTAVIRU100::nLanguage::tNoThrow) noexcept {
    return operator new(size);
  }
  /// The same as operator delete(block).
  static void operator delete(void* block, nTAVIRU100::nLanguage::tNoThrow) noexcept {
    operator delete(block);
  }
#if defined(ZORAKU_BUS_STANDARD_NOTHROW)
  /// The same as operator new(size), for `new (std::nothrow)`.
  static void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return operator new(size);
  }
  /// The same as operator delete(block).
  static void operator delete(void* block, const std::nothrow_t&) noexcept {
    operator delete(block);
  }
#endif
  /// Construction in storage that the caller owns; such an object is destroyed, never deleted.
  static void* operator new(size_t, void* where) noexcept { return where; }
  /// The placement form's delete: does nothing.
  static void operator delete(void*, void*) noexcept {}

  /// 1. The kind of bus.
  virtual tBusType getType() = 0;
  /// 2. Completes writes that the bus may have buffered.
  virtual void flushWrites(tStatus* status) = 0;
  /// 3. A 32-bit register of the device's configuration space.
  virtual u32 readConfiguration(u32 offset, tStatus* status) = 0;
  /// 4. The physical (bus) address behind a window location, for programming DMA engines.
  virtual u64 getPhysicalAddress(u32 kind, u32 index, u32 offset, tStatus* status) = 0;
  /// 5. Writes a 32-bit register of the device's configuration space.
  virtual void writeConfiguration(u32 offset, u32 value, tStatus* status) = 0;
  /// 6. The operating system's handle of the device, null when there is none.
  virtual void* getNativeHandle(tStatus* status) = 0;
  /// 7. Resets the device.
  virtual void resetDevice(tStatus* status) = 0;
  // 8 to 12.
  /// 8. Enables the interrupts of line.
  virtual void enableInterrupt(u32 line, tStatus* status) = 0;
  /// 9. Disables the interrupts of line.
  virtual void disableInterrupt(u32 line, tStatus* status) = 0;
  /// 10. Acknowledges an interrupt of line.
  virtual void acknowledgeInterrupt(u32 line, tStatus* status) = 0;
  /// 11. Detaches the handler of a handle of attachInterruptHandler (33).
  virtual void detachInterruptHandler(u32 handle, tStatus* status) = 0;
  /// 12. Frees a buffer of allocateDmaBuffer (30).
  virtual void freeDmaBuffer(void* buffer, tStatus* status) = 0;
  /// 13. Writes count elements of width bytes from source, starting at a window location.
  virtual void writeBlock(u32 kind, u32 index, u32 offset, const void* source, u32 count, u32 width,
                          tStatus* status) = 0;
  // 14 to 20: register writes. The Microsoft ABI lays a group of overloads out in the reverse
  // order of their declaration, so there each group is declared last form first: in both
  // ABIs the window form then precedes the address form, as the table has them.
#if defined(_MSC_VER)
  virtual void write8(void* address, u32 offset, uint8_t value, tStatus* status) = 0;
  virtual void write8(u32 kind, u32 index, u32 offset, uint8_t value, tStatus* status) = 0;
  virtual void write16(void* address, u32 offset, uint16_t value, tStatus* status) = 0;
  virtual void write16(u32 kind, u32 index, u32 offset, uint16_t value, tStatus* status) = 0;
  virtual void write32(void* address, u32 offset, u32 value, tStatus* status) = 0;
  virtual void write32(u32 kind, u32 index, u32 offset, u32 value, tStatus* status) = 0;
#else
  /// 14. Writes an 8-bit register: window form.
  virtual void write8(u32 kind, u32 index, u32 offset, uint8_t value, tStatus* status) = 0;
  /// 15. Writes an 8-bit register: address form, one store at address + offset.
  virtual void write8(void* address, u32 offset, uint8_t value, tStatus* status) = 0;
  /// 16. Writes a 16-bit register: window form.
  virtual void write16(u32 kind, u32 index, u32 offset, uint16_t value, tStatus* status) = 0;
  /// 17. Writes a 16-bit register: address form, one store at address + offset.
  virtual void write16(void* address, u32 offset, uint16_t value, tStatus* status) = 0;
  /// 18. Writes a 32-bit register: window form.
  virtual void write32(u32 kind, u32 index, u32 offset, u32 value, tStatus* status) = 0;
  /// 19. Writes a 32-bit register: address form, one store at address + offset.
  virtual void write32(void* address, u32 offset, u32 value, tStatus* status) = 0;
#endif
  /// 20. Writes a 64-bit register: window form (there is no 64-bit address form).
  virtual void write64(u32 kind, u32 index, u32 offset, u64 value, tStatus* status) = 0;
  // 21 to 28: register reads. The five-argument read32 is the window form with access flags
  // that the bus defines (0 for a plain read). Overloads in reverse for the Microsoft ABI, as
  // above.
#if defined(_MSC_VER)
  virtual uint8_t read8(void* address, u32 offset, tStatus* status) = 0;
  virtual uint8_t read8(u32 kind, u32 index, u32 offset, tStatus* status) = 0;
  virtual uint16_t read16(void* address, u32 offset, tStatus* status) = 0;
  virtual uint16_t read16(u32 kind, u32 index, u32 offset, tStatus* status) = 0;
  virtual u32 read32(void* address, u32 offset, tStatus* status) = 0;
  virtual u32 read32(u32 kind, u32 index, u32 offset, tStatus* status) = 0;
  virtual u32 read32(u32 kind, u32 index, u32 offset, u32 accessFlags, tStatus* status) = 0;
#else
  /// 21. Reads an 8-bit register: window form.
  virtual uint8_t read8(u32 kind, u32 index, u32 offset, tStatus* status) = 0;
  /// 22. Reads an 8-bit register: address form, one load at address + offset.
  virtual uint8_t read8(void* address, u32 offset, tStatus* status) = 0;
  /// 23. Reads a 16-bit register: window form.
  virtual uint16_t read16(u32 kind, u32 index, u32 offset, tStatus* status) = 0;
  /// 24. Reads a 16-bit register: address form, one load at address + offset.
  virtual uint16_t read16(void* address, u32 offset, tStatus* status) = 0;
  /// 25. Reads a 32-bit register: window form with access flags that the bus defines (0 for a
  /// plain read).
  virtual u32 read32(u32 kind, u32 index, u32 offset, u32 accessFlags, tStatus* status) = 0;
  /// 26. Reads a 32-bit register: window form.
  virtual u32 read32(u32 kind, u32 index, u32 offset, tStatus* status) = 0;
  /// 27. Reads a 32-bit register: address form, one load at address + offset.
  virtual u32 read32(void* address, u32 offset, tStatus* status) = 0;
#endif
  /// 28. Reads a 64-bit register: window form (there is no 64-bit address form).
  virtual u64 read64(u32 kind, u32 index, u32 offset, tStatus* status) = 0;
  /// 29. A mask of the interrupt lines that are pending.
  virtual u32 getPendingInterrupts(tStatus* status) = 0;
  /// 30. A DMA buffer of size bytes, its bus address stored in *busAddress; null if none.
  virtual void* allocateDmaBuffer(u32 size, u32 alignment, u32 flags, u64* busAddress,
                                  tStatus* status) = 0;
  /// 31. The process address of a window location (see the kinds above). Null with
  ///     kStatusUnsupported for an unknown kind, with kStatusInvalidParameter for an absent
  ///     window or an index outside 1 to 6, and with the status unchanged when it is negative.
  virtual void* getMappedAddress(u32 kind, u32 index, u32 offset, tStatus* status) = 0;
  /// 32. Reads count elements of width bytes into destination; answers the elements read.
  virtual u32 readBlock(u32 kind, u32 index, u32 offset, void* destination, u32 count, u32 width,
                        tStatus* status) = 0;
  /// 33. Attaches handler to an interrupt line; answers a handle, 0 when none was attached.
  virtual u32 attachInterruptHandler(u32 line, tBusInterruptHandler handler, void* context,
                                     u32 flags, tStatus* status) = 0;
  /// 34. Waits until a line of lineMask interrupts; answers the lines seen, 0 on timeout.
  virtual u32 waitForInterrupt(u32 lineMask, u32 timeoutMilliseconds, u32 flags,
                               tStatus* status) = 0;
  /// 35. Starts a DMA transfer between buffer and the device; answers a transfer handle, 0
  ///     when none was started.
  virtual u32 startDmaTransfer(u32 channel, void* buffer, u32 size, u32 deviceOffset, u32 direction,
                               tStatus* status) = 0;
  /// 36. Waits for a transfer; answers the bytes moved.
  virtual u32 waitForDmaTransfer(u32 transfer, u32 timeoutMilliseconds, tStatus* status) = 0;
  // 37, 38.
  /// 37. The number of DMA channels.
  virtual u32 getDmaChannelCount(tStatus* status) = 0;
  /// 38. The number of interrupt lines.
  virtual u32 getInterruptLineCount() = 0;
  /// 39. Destroys the bus (in the GNU ABI this takes two vtable slots).
  virtual ~iBus() {}
  /// 40. Routes an interrupt line to the processors of processorMask at a priority.
  virtual void setInterruptPolicy(u32 line, u32 processorMask, u32 priority, tStatus* status) = 0;
  /// 41. Makes a DMA buffer's contents coherent for a transfer in direction.
  virtual void syncDmaBuffer(void* buffer, u32 size, u32 direction, tStatus* status) = 0;
};

/// A bus over up to six register windows that the creator has mapped into the process.
///
/// Construction borrows the device's own bus object from the platform's device tree and
/// records the windows only when every step succeeds; otherwise the bus is incomplete: every
/// window is absent (getMappedAddress fails with kStatusInvalidParameter), the address forms
/// still work, and the five passed-on operations (3 to 7) do nothing and answer 0 or null
/// when there is no device bus to pass them to. A caller uses only a complete bus; it can tell
/// one by a status that stayed non-negative and a getMappedAddress that succeeds.
///
/// The destructor gives the device bus back (releaseBus on the device node) whenever the
/// constructor obtained a device node, even when the node lent no bus.
///
/// Every operation it answers with a fixed result ignores its arguments and never touches the
/// status. The bus holds no lock and nothing that changes after construction.
class ZORAKU_API tMemMappedBus : public iBus {
 public:
  /// deviceId: the device's identifier in the device tree. base1/size1 to base6/size6: the
  /// register windows 1 to 6 (a null base is an absent window; sizes are recorded, not used).
  /// status may be null. A negative status asks nothing of the platform; no device tree leaves
  /// the status unchanged; a missing device node or device bus leaves the platform's error.
  ///
  /// The platform's errors: kTavStatusDeviceNotFound for an identifier nobody registered
  /// (tavDeviceRegister, `taviru/device.h`), or what the node's acquireBus stored.
  tMemMappedBus(u32 deviceId, void* base1, u32 size1, void* base2, u32 size2, void* base3,
                u32 size3, void* base4, u32 size4, void* base5, u32 size5, void* base6, u32 size6,
                tStatus* status);
  /// Gives the held bus back: releaseBus(heldBus, nullptr) on the device node, whenever the
  /// constructor recorded a node.
  ~tMemMappedBus() override;

  // The bus owns a loan from the device node: copies would give it back twice.
  /// Not copyable: the bus owns a loan from the device node.
  tMemMappedBus(const tMemMappedBus&) = delete;
  /// Not assignable: the bus owns a loan from the device node.
  tMemMappedBus& operator=(const tMemMappedBus&) = delete;

  /// kBusTypeMemoryMapped.
  tBusType getType() override;
  /// Does nothing.
  void flushWrites(tStatus* status) override;
  /// Passed on to the device bus, status included; 0 without one.
  u32 readConfiguration(u32 offset, tStatus* status) override;
  /// Passed on to the device bus, status included; 0 without one.
  u64 getPhysicalAddress(u32 kind, u32 index, u32 offset, tStatus* status) override;
  /// Passed on to the device bus, status included.
  void writeConfiguration(u32 offset, u32 value, tStatus* status) override;
  /// Passed on to the device bus, status included; null without one.
  void* getNativeHandle(tStatus* status) override;
  /// Passed on to the device bus, status included.
  void resetDevice(tStatus* status) override;
  /// Does nothing.
  void enableInterrupt(u32 line, tStatus* status) override;
  /// Does nothing.
  void disableInterrupt(u32 line, tStatus* status) override;
  /// Does nothing.
  void acknowledgeInterrupt(u32 line, tStatus* status) override;
  /// Does nothing.
  void detachInterruptHandler(u32 handle, tStatus* status) override;
  /// Does nothing.
  void freeDmaBuffer(void* buffer, tStatus* status) override;
  /// Does nothing.
  void writeBlock(u32 kind, u32 index, u32 offset, const void* source, u32 count, u32 width,
                  tStatus* status) override;
  /// Window form: does nothing.
  void write8(u32 kind, u32 index, u32 offset, uint8_t value, tStatus* status) override;
  /// One volatile byte store at address + offset; the status is neither read nor written.
  void write8(void* address, u32 offset, uint8_t value, tStatus* status) override;
  /// Window form: does nothing.
  void write16(u32 kind, u32 index, u32 offset, uint16_t value, tStatus* status) override;
  /// One volatile 16-bit store at address + offset; the status is neither read nor written.
  void write16(void* address, u32 offset, uint16_t value, tStatus* status) override;
  /// Window form: does nothing.
  void write32(u32 kind, u32 index, u32 offset, u32 value, tStatus* status) override;
  /// One volatile 32-bit store at address + offset; the status is neither read nor written.
  void write32(void* address, u32 offset, u32 value, tStatus* status) override;
  /// Window form: does nothing.
  void write64(u32 kind, u32 index, u32 offset, u64 value, tStatus* status) override;
  /// Window form: 0xFF.
  uint8_t read8(u32 kind, u32 index, u32 offset, tStatus* status) override;
  /// One volatile byte load at address + offset; the status is neither read nor written.
  uint8_t read8(void* address, u32 offset, tStatus* status) override;
  /// Window form: 0xFFFF.
  uint16_t read16(u32 kind, u32 index, u32 offset, tStatus* status) override;
  /// One volatile 16-bit load at address + offset; the status is neither read nor written.
  uint16_t read16(void* address, u32 offset, tStatus* status) override;
  /// Window form: 0xFFFFFFFF.
  u32 read32(u32 kind, u32 index, u32 offset, u32 accessFlags, tStatus* status) override;
  /// Window form: 0xFFFFFFFF.
  u32 read32(u32 kind, u32 index, u32 offset, tStatus* status) override;
  /// One volatile 32-bit load at address + offset; the status is neither read nor written.
  u32 read32(void* address, u32 offset, tStatus* status) override;
  /// Window form: all 64 bits set.
  u64 read64(u32 kind, u32 index, u32 offset, tStatus* status) override;
  /// 0.
  u32 getPendingInterrupts(tStatus* status) override;
  /// Null; *busAddress is not touched.
  void* allocateDmaBuffer(u32 size, u32 alignment, u32 flags, u64* busAddress,
                          tStatus* status) override;
  /// Window 2 for kind 0, window index for kind 3: base + offset (the offset is not checked against
  /// the size). Statuses as iBus::getMappedAddress.
  void* getMappedAddress(u32 kind, u32 index, u32 offset, tStatus* status) override;
  /// 0; nothing is written.
  u32 readBlock(u32 kind, u32 index, u32 offset, void* destination, u32 count, u32 width,
                tStatus* status) override;
  /// 0: no handler is attached.
  u32 attachInterruptHandler(u32 line, tBusInterruptHandler handler, void* context, u32 flags,
                             tStatus* status) override;
  /// 0 at once.
  u32 waitForInterrupt(u32 lineMask, u32 timeoutMilliseconds, u32 flags, tStatus* status) override;
  /// 0: no transfer is started.
  u32 startDmaTransfer(u32 channel, void* buffer, u32 size, u32 deviceOffset, u32 direction,
                       tStatus* status) override;
  /// 0 at once.
  u32 waitForDmaTransfer(u32 transfer, u32 timeoutMilliseconds, tStatus* status) override;
  /// 0.
  u32 getDmaChannelCount(tStatus* status) override;
  /// 0.
  u32 getInterruptLineCount() override;
  /// Does nothing.
  void setInterruptPolicy(u32 line, u32 processorMask, u32 priority, tStatus* status) override;
  /// Does nothing.
  void syncDmaBuffer(void* buffer, u32 size, u32 direction, tStatus* status) override;

 private:
  struct tWindow {
    void* base;  // null: the window is absent
    u32 size;    // bytes; recorded with the base, consulted by no operation
  };
  enum { kWindowCount = 6 };

  iBus* heldBus_;                  // the device's own bus, lent by the node
  nTAVIRU100::iDevice* device_;    // not owned: never released
  tWindow windows_[kWindowCount];  // windows 1 to 6
};

}  // namespace nZORAK100

#endif
