// UTF-8 names widened, and the case-insensitive comparison of key and value names, for the
// configuration store.
#ifndef ZORAKU_SRC_STORE_UNICODE_TEXT_H
#define ZORAKU_SRC_STORE_UNICODE_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include <zoraku/containers.h>

namespace nZORAK100 {
namespace nUnicode {

enum tConversion { kConverted, kInvalidInput, kOutOfMemory };

// Appends the UTF-16 units of well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF): the codec's kStopAtBroken (support/utf.h). On kInvalidInput the output
// holds the conversion of what came before the first broken byte.
tConversion appendUtf8AsUtf16(const uint8_t* text, size_t length, tWString& out);

// Upper-case form used for comparing names: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic letters fold to their capitals; every other unit stays itself, and so do the
// dotless i and the long s, whose capitals are ASCII (the registry keeps them apart).
tWChar foldCase(tWChar unit);
bool equalIgnoringCase(const tWChar* a, size_t aLength, const tWChar* b, size_t bLength);

}  // namespace nUnicode
}  // namespace nZORAK100

#endif
