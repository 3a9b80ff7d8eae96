// UTF-8 and UTF-16, both ways, with a stated rule for input that is not well-formed.
//
// Broken input is, in UTF-8, a byte that does not begin a well-formed sequence (an overlong
// form, the three-byte form of a surrogate, a point above U+10FFFF, a sequence cut short, a
// stray continuation byte) and, in UTF-16, a lone surrogate. A broken byte or unit always
// stands alone: the conversion goes on at the next one. What becomes of it is the caller's
// choice of tBrokenInput, named at every call.
//
// Header only, no allocation and no C++ standard library: the library (every flavour), its
// companions and the tool share it. Unit is any integer type holding UTF-16 units (tWChar,
// char16_t, wchar_t on Windows).
#ifndef ZORAKU_SRC_SUPPORT_UTF_H
#define ZORAKU_SRC_SUPPORT_UTF_H

#include <stddef.h>
#include <stdint.h>

namespace nZORAK100 {
namespace nUtf {

enum tBrokenInput {
  // Stop before it; the conversion answers how far it read.
  kStopAtBroken,
  // U+FFFD in its place.
  kReplaceBroken,
  // Lone surrogates kept: to UTF-8 a lone surrogate is written in its three-byte form, and
  // from UTF-8 that form is read back as the surrogate (any other broken byte becomes U+FFFD),
  // so every UTF-16 text survives the round trip through UTF-8.
  kKeepSurrogates,
  // Broken bytes escaped: from UTF-8 the broken byte b becomes the lone surrogate U+DC00 + b
  // (U+DC80..U+DCFF), and to UTF-8 such a lone surrogate becomes its byte again (any other
  // lone surrogate is written in its three-byte form), so every byte string survives the
  // round trip through UTF-16. JSON shows such a unit as the escape \udcXX.
  kEscapeBrokenBytes,
};

const uint32_t kReplacementCharacter = 0xFFFD;

inline bool isHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool isLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
inline bool isSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
// The lone surrogate that stands for a broken byte under kEscapeBrokenBytes.
inline bool isEscapedByte(uint32_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// The well-formed UTF-8 sequence at text (size > 0 bytes there): its length, 1 to 4, with its
// code point in *point; 0 when the bytes there are broken. surrogates: the three-byte form of
// a surrogate counts as well-formed too.
inline size_t readUtf8(const uint8_t* text, size_t size, uint32_t* point, bool surrogates = false) {
  uint32_t lead = text[0];
  if (lead < 0x80) {
    *point = lead;
    return 1;
  }
  // The lead byte fixes the length and the range of the second byte, which alone rules out
  // overlong forms, surrogates and points above U+10FFFF (Unicode's table of well-formed
  // byte sequences).
  size_t length;
  uint32_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED && !surrogates) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (size < length || text[1] < low || text[1] > high) return 0;
  uint32_t value = ((lead & (0x7F >> length)) << 6) | (text[1] & 0x3F);
  for (size_t k = 2; k < length; ++k) {
    if ((text[k] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (text[k] & 0x3F);
  }
  *point = value;
  return length;
}

// The code point at units (count > 0 units there), a surrogate pair read as one: the units it
// takes, 1 or 2; 0 for a lone surrogate, which *point then holds.
template <class Unit>
inline size_t readUtf16(const Unit* units, size_t count, uint32_t* point) {
  uint32_t unit = static_cast<uint16_t>(units[0]);
  *point = unit;
  if (!isSurrogate(unit)) return 1;
  if (isHighSurrogate(unit) && count > 1) {
    uint32_t next = static_cast<uint16_t>(units[1]);
    if (isLowSurrogate(next)) {
      *point = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
      return 2;
    }
  }
  return 0;
}

// One code point of UTF-8 under the rule for broken input: the bytes it takes (a broken byte
// alone); 0 only where kStopAtBroken stops.
inline size_t decodeUtf8(const uint8_t* text, size_t size, uint32_t* point, tBrokenInput broken) {
  size_t length = readUtf8(text, size, point, broken == kKeepSurrogates);
  if (length != 0 || broken == kStopAtBroken) return length;
  *point = broken == kEscapeBrokenBytes ? 0xDC00 + text[0] : kReplacementCharacter;
  return 1;
}

// One code point of UTF-16 under the rule for broken input: the units it takes; 0 only where
// kStopAtBroken stops. A lone surrogate kept or escaped comes back as itself.
template <class Unit>
inline size_t decodeUtf16(const Unit* units, size_t count, uint32_t* point, tBrokenInput broken) {
  size_t taken = readUtf16(units, count, point);
  if (taken != 0 || broken == kStopAtBroken) return taken;
  if (broken == kReplaceBroken) *point = kReplacementCharacter;
  return 1;
}

// The UTF-8 bytes of a code point, or of a lone surrogate in its three-byte form, into out
// (room for 4): their count.
inline size_t encodeUtf8(uint32_t point, uint8_t* out) {
  if (point < 0x80) {
    out[0] = static_cast<uint8_t>(point);
    return 1;
  }
  if (point < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | (point >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (point & 0x3F));
    return 2;
  }
  if (point < 0x10000) {
    out[0] = static_cast<uint8_t>(0xE0 | (point >> 12));
    out[1] = static_cast<uint8_t>(0x80 | ((point >> 6) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (point & 0x3F));
    return 3;
  }
  out[0] = static_cast<uint8_t>(0xF0 | (point >> 18));
  out[1] = static_cast<uint8_t>(0x80 | ((point >> 12) & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | ((point >> 6) & 0x3F));
  out[3] = static_cast<uint8_t>(0x80 | (point & 0x3F));
  return 4;
}

// The UTF-16 units of a code point into out (room for 2): their count.
template <class Unit>
inline size_t encodeUtf16(uint32_t point, Unit* out) {
  if (point < 0x10000) {
    out[0] = static_cast<Unit>(point);
    return 1;
  }
  out[0] = static_cast<Unit>(0xD800 + ((point - 0x10000) >> 10));
  out[1] = static_cast<Unit>(0xDC00 + ((point - 0x10000) & 0x3FF));
  return 2;
}

// How far a whole-text conversion got: the input units it read (all of them, unless
// kStopAtBroken stopped before a broken one) and the output units that what it read takes.
struct tConverted {
  size_t read;
  size_t written;
};

// The loop of both whole-text conversions: decode reads one code point at in (left > 0 units
// there) and answers the units it took (0 to stop); encode writes the point's output units
// into a buffer of 4 and answers their count.
template <class In, class Out, class Decode, class Encode>
inline tConverted convertText(const In* in, size_t count, Out* out, size_t room, Decode decode,
                              Encode encode) {
  tConverted converted = {0, 0};
  while (converted.read < count) {
    uint32_t point;
    size_t taken = decode(in + converted.read, count - converted.read, &point);
    if (taken == 0) break;
    converted.read += taken;
    Out units[4];
    size_t length = encode(point, units);
    for (size_t k = 0; k < length; ++k, ++converted.written) {
      if (out != nullptr && converted.written < room) out[converted.written] = units[k];
    }
  }
  return converted;
}

// UTF-16 to UTF-8. Writes the first room bytes of the result to out (out may be null, to
// count); written is the length of the whole result, whatever room was.
template <class Unit>
inline tConverted utf8FromUtf16(const Unit* units, size_t count, uint8_t* out, size_t room,
                                tBrokenInput broken) {
  auto decode = [broken](const Unit* at, size_t left, uint32_t* point) {
    return decodeUtf16(at, left, point, broken);
  };
  auto encode = [broken](uint32_t point, uint8_t* bytes) -> size_t {
    if (broken != kEscapeBrokenBytes || !isEscapedByte(point)) return encodeUtf8(point, bytes);
    bytes[0] = static_cast<uint8_t>(point - 0xDC00);
    return 1;
  };
  return convertText(units, count, out, room, decode, encode);
}

// UTF-8 to UTF-16, in the same way. The result never takes more units than the text has
// bytes.
template <class Unit>
inline tConverted utf16FromUtf8(const uint8_t* text, size_t size, Unit* out, size_t room,
                                tBrokenInput broken) {
  auto decode = [broken](const uint8_t* at, size_t left, uint32_t* point) {
    return decodeUtf8(at, left, point, broken);
  };
  return convertText(text, size, out, room, decode, encodeUtf16<Unit>);
}

}  // namespace nUtf
}  // namespace nZORAK100

#endif
