// Integer vocabulary of the platform: exact widths that match the Windows interface.
#ifndef TAVIRU_TYPES_H
#define TAVIRU_TYPES_H

#include <stddef.h>
#include <stdint.h>

#include <taviru/language.h>

namespace nTAVIRU100 {

// On Windows the interface is written in long / unsigned long (32 bits there); elsewhere the
// same widths are spelled with the fixed-width types so that LP64 does not widen them.
#if defined(_WIN32)
typedef long i32;
typedef unsigned long u32;
#else
typedef int32_t i32;
typedef uint32_t u32;
#endif

// 0 is success, positive a warning, negative an error.
typedef i32 tStatus;

// The platform's 8-byte value: the native 64-bit integer, low half first in memory.
// Converts implicitly both ways so that it reads like a built-in integer.
class u64 {
 public:
  u64() = default;
  constexpr u64(uint64_t value) noexcept : value_(value) {}
  constexpr operator uint64_t() const noexcept { return value_; }

  constexpr uint32_t low() const noexcept { return static_cast<uint32_t>(value_); }
  constexpr uint32_t high() const noexcept { return static_cast<uint32_t>(value_ >> 32); }

 private:
  uint64_t value_;
};

static_assert(sizeof(i32) == 4 && sizeof(u32) == 4, "i32/u32 must be 32 bits");
static_assert(sizeof(u64) == 8, "u64 must be 8 bytes");
static_assert(nLanguage::tIsTriviallyCopyable<u64>::value, "u64 must be trivially copyable");

// Stores error in status following the chaining rule: an error replaces 0 or a warning and
// never overwrites an error that is already there. A null status takes nothing.
inline void tavStatusSetError(tStatus* status, tStatus error) noexcept {
  if (status != nullptr && *status >= 0) *status = error;
}

inline bool tavStatusIsFatal(tStatus status) noexcept { return status < 0; }
inline bool tavStatusIsNonfatal(tStatus status) noexcept { return status >= 0; }

}  // namespace nTAVIRU100

#endif
