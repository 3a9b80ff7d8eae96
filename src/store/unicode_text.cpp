// UTF-8 / UTF-16 conversion and name folding for the configuration store.
#include "store/unicode_text.h"

namespace nZORAK100 {
namespace nUnicode {

tConversion appendUtf8AsUtf16(const uint8_t* text, size_t length, tWString& out) {
  // UTF-16 never takes more units than UTF-8 takes bytes: make room once, write in place, and
  // cut the string to what was written.
  size_t start = out.size();
  if (length == 0) return kConverted;
  if (!out.resize(start + length)) return kOutOfMemory;
  tWChar* units = out.data() + start;
  size_t written = 0;
  tConversion result = kConverted;
  size_t i = 0;
  while (i < length) {
    uint32_t lead = text[i];
    if (lead < 0x80) {
      units[written++] = static_cast<tWChar>(lead);
      ++i;
      continue;
    }
    uint32_t point;
    size_t extra;
    uint32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
      point = lead & 0x1F;
      extra = 1;
      minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      point = lead & 0x0F;
      extra = 2;
      minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      point = lead & 0x07;
      extra = 3;
      minimum = 0x10000;
    } else {
      result = kInvalidInput;
      break;
    }
    if (extra > length - i - 1) {
      result = kInvalidInput;
      break;
    }
    bool continued = true;
    for (size_t k = 1; k <= extra; ++k) {
      uint32_t next = text[i + k];
      continued = continued && (next & 0xC0) == 0x80;
      point = (point << 6) | (next & 0x3F);
    }
    if (!continued || point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      result = kInvalidInput;
      break;
    }
    i += extra + 1;
    if (point < 0x10000) {
      units[written++] = static_cast<tWChar>(point);
    } else {
      point -= 0x10000;
      units[written++] = static_cast<tWChar>(0xD800 + (point >> 10));
      units[written++] = static_cast<tWChar>(0xDC00 + (point & 0x3FF));
    }
  }
  out.resize(start + written);
  return result;
}

namespace {

bool isHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point at units[i] and how many units it takes.
uint32_t pointAt(const tWChar* units, size_t count, size_t i, size_t* taken) {
  uint32_t unit = static_cast<uint16_t>(units[i]);
  *taken = 1;
  if (isHighSurrogate(unit) && i + 1 < count) {
    uint32_t next = static_cast<uint16_t>(units[i + 1]);
    if (isLowSurrogate(next)) {
      *taken = 2;
      return 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
    }
  }
  if (isHighSurrogate(unit) || isLowSurrogate(unit)) return 0xFFFD;
  return unit;
}

size_t utf8Width(uint32_t point) {
  return point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
}

}  // namespace

size_t utf8LengthOf(const tWChar* units, size_t count) {
  size_t length = 0;
  for (size_t i = 0; i < count;) {
    size_t taken;
    length += utf8Width(pointAt(units, count, i, &taken));
    i += taken;
  }
  return length;
}

void writeUtf8(const tWChar* units, size_t count, uint8_t* out) {
  for (size_t i = 0; i < count;) {
    size_t taken;
    uint32_t point = pointAt(units, count, i, &taken);
    i += taken;
    switch (utf8Width(point)) {
      case 1:
        *out++ = static_cast<uint8_t>(point);
        break;
      case 2:
        *out++ = static_cast<uint8_t>(0xC0 | (point >> 6));
        *out++ = static_cast<uint8_t>(0x80 | (point & 0x3F));
        break;
      case 3:
        *out++ = static_cast<uint8_t>(0xE0 | (point >> 12));
        *out++ = static_cast<uint8_t>(0x80 | ((point >> 6) & 0x3F));
        *out++ = static_cast<uint8_t>(0x80 | (point & 0x3F));
        break;
      default:
        *out++ = static_cast<uint8_t>(0xF0 | (point >> 18));
        *out++ = static_cast<uint8_t>(0x80 | ((point >> 12) & 0x3F));
        *out++ = static_cast<uint8_t>(0x80 | ((point >> 6) & 0x3F));
        *out++ = static_cast<uint8_t>(0x80 | (point & 0x3F));
        break;
    }
  }
}

tWChar foldCase(tWChar wideUnit) {
  uint32_t unit = static_cast<uint16_t>(wideUnit);
  uint32_t folded = unit;
  if (unit >= 'a' && unit <= 'z') {
    folded = unit - 0x20;
  } else if (unit < 0xB5) {
    // ASCII and the Latin-1 signs
  } else if (unit == 0xB5) {
    folded = 0x39C;  // micro sign, as Greek mu
  } else if ((unit >= 0xE0 && unit <= 0xFE && unit != 0xF7)) {
    folded = unit - 0x20;
  } else if (unit == 0xFF) {
    folded = 0x178;
  } else if (unit >= 0x100 && unit <= 0x17F) {
    // Latin Extended-A: pairs of capital and small letter, offset by the runs below.
    if ((unit >= 0x100 && unit <= 0x12F) || (unit >= 0x132 && unit <= 0x137) ||
        (unit >= 0x14A && unit <= 0x177)) {
      folded = unit & ~1u;
    } else if ((unit >= 0x139 && unit <= 0x148) || (unit >= 0x179 && unit <= 0x17E)) {
      folded = (unit & 1u) ? unit : unit - 1;
    } else if (unit == 0x131) {
      folded = 'I';
    } else if (unit == 0x17F) {
      folded = 'S';
    }
  } else if (unit >= 0x3B1 && unit <= 0x3CB && unit != 0x3C2) {
    folded = unit - 0x20;
  } else if (unit == 0x3C2) {
    folded = 0x3A3;  // final sigma
  } else if (unit >= 0x3AC && unit <= 0x3CE) {
    static const uint16_t kAccented[] = {0x386, 0x388, 0x389, 0x38A};  // 0x3AC..0x3AF
    if (unit <= 0x3AF) folded = kAccented[unit - 0x3AC];
    else if (unit == 0x3CC) folded = 0x38C;
    else if (unit == 0x3CD) folded = 0x38E;
    else if (unit == 0x3CE) folded = 0x38F;
  } else if (unit >= 0x430 && unit <= 0x44F) {
    folded = unit - 0x20;
  } else if (unit >= 0x450 && unit <= 0x45F) {
    folded = unit - 0x50;
  } else if (unit >= 0x460 && unit <= 0x4FF) {
    // Cyrillic supplement pairs: capital even, small odd, except the Palochka block.
    if ((unit >= 0x460 && unit <= 0x481) || (unit >= 0x48A && unit <= 0x4BF) ||
        (unit >= 0x4D0 && unit <= 0x4FF)) {
      folded = unit & ~1u;
    } else if (unit >= 0x4C1 && unit <= 0x4CE) {
      folded = (unit & 1u) ? unit : unit - 1;
    } else if (unit == 0x4CF) {
      folded = 0x4C0;
    }
  }
  return static_cast<tWChar>(folded);
}

bool equalIgnoringCase(const tWChar* a, size_t aLength, const tWChar* b, size_t bLength) {
  if (aLength != bLength) return false;
  for (size_t i = 0; i < aLength; ++i) {
    if (a[i] != b[i] && foldCase(a[i]) != foldCase(b[i])) return false;
  }
  return true;
}

}  // namespace nUnicode
}  // namespace nZORAK100
