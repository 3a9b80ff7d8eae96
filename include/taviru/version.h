/// @file
/// Packed 32-bit versions and their text.
///
/// Packing, from the top: major (8 bits), minor (4), update (4), then the low half: the release
/// phase in its top 2 bits and the build number in the remaining 14 bits.
///
///     phase 0 'd' development, 1 'a' alpha, 2 'b' beta, 3 'f' final
///
/// Text: major.minor.update, the phase letter, the build number in decimal:
/// 0x0220C000 -> "2.2.0f0", 0x01004404 -> "1.0.0a1028". The longest text, "255.15.15f16383",
/// fits a 16-character buffer with its terminator.
/// Versions order by their packed value as unsigned 32-bit numbers.
#ifndef TAVIRU_VERSION_H
#define TAVIRU_VERSION_H

#include <taviru/export.h>
#include <taviru/types.h>

namespace nTAVIRU100 {

/// A packed 32-bit version (see the file's description for the fields and the text).
///
/// Constructible from its packed value and converting back to it, so versions compare and
/// order as unsigned 32-bit numbers.
/// @code
/// char text[nTAVIRU100::tKWVersion::kTextSize];
/// nTAVIRU100::tKWVersion version(0x0220C000);
/// version.toString(text);  // "2.2.0f0"; version.getMajor() == 2, getPhase() == 3
/// @endcode
class tKWVersion {
 public:
  /// The size of the buffer that toString() fills, terminator included.
  enum { kTextSize = 16 };

  /// Version 0 ("0.0.0d0").
  constexpr tKWVersion() noexcept : packed_(0) {}
  /// The version packed in packed.
  constexpr tKWVersion(u32 packed) noexcept : packed_(packed) {}
  /// The packed value.
  constexpr operator u32() const noexcept { return packed_; }

  /// Bits 31..24: the major version, 0 to 255.
  constexpr u32 getMajor() const noexcept { return packed_ >> 24; }
  /// Bits 23..20: the minor version, 0 to 15.
  constexpr u32 getMinor() const noexcept { return (packed_ >> 20) & 0xF; }
  /// Bits 19..16: the update, 0 to 15.
  constexpr u32 getUpdate() const noexcept { return (packed_ >> 16) & 0xF; }
  /// Bits 15..14: the release phase, 0 'd' development, 1 'a' alpha, 2 'b' beta, 3 'f' final.
  constexpr u32 getPhase() const noexcept { return (packed_ >> 14) & 0x3; }
  /// Bits 13..0: the build number, 0 to 16383.
  constexpr u32 getBuild() const noexcept { return packed_ & 0x3FFF; }

  /// Writes the text into buffer (kTextSize characters) and returns buffer.
  TAVIRU_API char* toString(char* buffer) const;

 private:
  u32 packed_;
};

}  // namespace nTAVIRU100

#endif
