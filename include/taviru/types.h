/// @file
/// Integer vocabulary of the platform: exact widths that match the Windows interface.
#ifndef TAVIRU_TYPES_H
#define TAVIRU_TYPES_H

#include <stddef.h>
#include <stdint.h>

#include <taviru/language.h>

/// The platform layer `taviru`: types, memory, the component loader, the precise timebase,
/// the device tree, version text and event logging. The library `zoraku` and every module of
/// the platform are built on it.
namespace nTAVIRU100 {

// On Windows the interface is written in long / unsigned long (32 bits there); elsewhere the
// same widths are spelled with the fixed-width types so that LP64 does not widen them.
#if defined(_WIN32)
typedef long i32;
typedef unsigned long u32;
#else
/// A signed 32-bit integer: `long` on Windows (where the interface says `long`), `int32_t`
/// elsewhere, so that LP64 does not widen it.
typedef int32_t i32;
/// An unsigned 32-bit integer: `unsigned long` on Windows, `uint32_t` elsewhere.
typedef uint32_t u32;
#endif

/// A status: 0 is success, positive a warning, negative an error.
///
/// Operations that take a status follow the chaining rule: a negative status on entry makes
/// them do nothing; an error replaces 0 or a warning and never overwrites an error already
/// there (tavStatusSetError()).
typedef i32 tStatus;

/// The platform's 8-byte value: the native 64-bit integer, low half first in memory.
/// Converts implicitly both ways so that it reads like a built-in integer.
///
/// Trivially copyable and exactly 8 bytes, so it passes through the binary interface as the
/// platform's 64-bit value type.
/// @code
/// nTAVIRU100::u64 value = uint64_t(0x100000002);
/// uint64_t native = value;  // 0x100000002
/// // value.low() == 2, value.high() == 1
/// @endcode
class u64 {
 public:
  /// Uninitialised, as a built-in integer is.
  u64() = default;
  /// Holds value.
  constexpr u64(uint64_t value) noexcept : value_(value) {}
  /// The value held.
  constexpr operator uint64_t() const noexcept { return value_; }

  /// The low 32 bits.
  constexpr uint32_t low() const noexcept { return static_cast<uint32_t>(value_); }
  /// The high 32 bits.
  constexpr uint32_t high() const noexcept { return static_cast<uint32_t>(value_ >> 32); }

 private:
  uint64_t value_;
};

static_assert(sizeof(i32) == 4 && sizeof(u32) == 4, "i32/u32 must be 32 bits");
static_assert(sizeof(u64) == 8, "u64 must be 8 bytes");
static_assert(nLanguage::tIsTriviallyCopyable<u64>::value, "u64 must be trivially copyable");

/// Stores error in status following the chaining rule: an error replaces 0 or a warning and
/// never overwrites an error that is already there. A null status takes nothing.
/// @code
/// nTAVIRU100::tStatus status = 0;
/// nTAVIRU100::tavStatusSetError(&status, -51003);  // status is -51003
/// nTAVIRU100::tavStatusSetError(&status, -51001);  // still -51003: the first error stays
/// @endcode
inline void tavStatusSetError(tStatus* status, tStatus error) noexcept {
  if (status != nullptr && *status >= 0) *status = error;
}

/// True for an error (a negative status).
inline bool tavStatusIsFatal(tStatus status) noexcept { return status < 0; }
/// True for success or a warning (a status of 0 or more).
inline bool tavStatusIsNonfatal(tStatus status) noexcept { return status >= 0; }

}  // namespace nTAVIRU100

#endif
