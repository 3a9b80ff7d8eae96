// UTF-8 names widened, and name folding, for the configuration store.
#include "store/unicode_text.h"

#include "support/utf.h"

namespace nZORAK100 {
namespace nUnicode {

tConversion appendUtf8AsUtf16(const uint8_t* text, size_t length, tWString& out) {
  // UTF-16 never takes more units than UTF-8 takes bytes: make room once, write in place, and
  // cut the string to what was written.
  size_t start = out.size();
  if (length == 0) return kConverted;
  if (!out.resize(start + length)) return kOutOfMemory;
  nUtf::tConverted converted =
      nUtf::utf16FromUtf8(text, length, out.data() + start, length, nUtf::kStopAtBroken);
  out.resize(start + converted.written);
  return converted.read == length ? kConverted : kInvalidInput;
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
    }
    // The dotless i (0x131) and the long s (0x17F) stay themselves: the registry keeps
    // them apart from I and S, as Wine's import does.
  } else if (unit >= 0x3B1 && unit <= 0x3CB && unit != 0x3C2) {
    folded = unit - 0x20;
  } else if (unit == 0x3C2) {
    folded = 0x3A3;  // final sigma
  } else if (unit >= 0x3AC && unit <= 0x3CE) {
    static const uint16_t kAccented[] = {0x386, 0x388, 0x389, 0x38A};  // 0x3AC..0x3AF
    if (unit <= 0x3AF)
      folded = kAccented[unit - 0x3AC];
    else if (unit == 0x3CC)
      folded = 0x38C;
    else if (unit == 0x3CD)
      folded = 0x38E;
    else if (unit == 0x3CE)
      folded = 0x38F;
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
