// UTF-8 / UTF-16 conversion and the case-insensitive comparison of key and value names, for
// the configuration store.
#ifndef ZORAKU_SRC_STORE_UNICODE_TEXT_H
#define ZORAKU_SRC_STORE_UNICODE_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include <zoraku/containers.h>

namespace nZORAK100 {
namespace nUnicode {

enum tConversion { kConverted, kInvalidInput, kOutOfMemory };

// Appends the UTF-16 units of well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF). On kInvalidInput the output holds a prefix of the conversion.
tConversion appendUtf8AsUtf16(const uint8_t* text, size_t length, tWString& out);

// The UTF-8 length of UTF-16 units; an unpaired surrogate counts as U+FFFD (3 bytes).
size_t utf8LengthOf(const tWChar* units, size_t count);
// Writes that many bytes to out (which has room for utf8LengthOf(units, count)).
void writeUtf8(const tWChar* units, size_t count, uint8_t* out);

// Upper-case form used for comparing names: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic letters fold to their capitals; every other unit stays itself.
tWChar foldCase(tWChar unit);
bool equalIgnoringCase(const tWChar* a, size_t aLength, const tWChar* b, size_t bLength);

}  // namespace nUnicode
}  // namespace nZORAK100

#endif
