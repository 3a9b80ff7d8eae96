// The configuration store: what a registry text (registry_text.h) means for the registry
// queries of the environment functions. Portable; the POSIX registry calls read the store
// file and answer through these functions.
//
// Meaning, as a registry import gives it: headers and value lines apply in file order; a
// header creates its key and every key above it; "[-key]" removes the key with everything
// below it; "name"=- removes a value; a later line for the same value wins. Key paths and
// value names compare case-insensitively (unicode_text.h). Only keys of HKEY_LOCAL_MACHINE
// (also spelt HKLM) are looked at.
//
// The answers are numbered as the Windows registry calls number theirs, so that the registry
// seam off Windows (src/os/posix) passes them on as they are.
#ifndef ZORAKU_SRC_STORE_REGISTRY_STORE_H
#define ZORAKU_SRC_STORE_REGISTRY_STORE_H

#include <stddef.h>
#include <stdint.h>

#include <zoraku/containers.h>

namespace nZORAK100 {
namespace nRegistryStore {

const i32 kStoreSuccess = 0;
const i32 kStoreNotFound = 2;  // no such key or value
const i32 kStoreOutOfMemory = 14;
const i32 kStoreInvalidParameter = 87;
const i32 kStoreMoreData = 234;    // the data buffer is too small
const i32 kStoreMalformed = 1009;  // the text breaks the format

// The path that a key of HKEY_LOCAL_MACHINE has in the requested view, empty components
// dropped: in the 32-bit view, keys under "SOFTWARE" live under "SOFTWARE\WOW6432Node", as
// on 64-bit Windows. False when out has no memory.
bool appendViewPath(const tWChar* path, size_t length, bool view32, tWString& out);

// Whether the key (a path relative to HKEY_LOCAL_MACHINE) exists: kStoreSuccess,
// kStoreNotFound, kStoreMalformed for a malformed text. trusted: the text was found
// well-formed before (a findKey of the same bytes succeeded or answered kStoreNotFound), so
// lines of other keys are skipped unread.
// Where a key's lines lie in a text (byte offsets, 0 for none): its first header, and the last
// header that can change one of its values (its own, or a removal of it or of a key above).
struct tKeyPlace {
  size_t firstHeader;
  size_t lastHeader;
};

// place, when given, receives where the key's lines lie, for a trusted queryValue to walk only
// those.
i32 findKey(const uint8_t* text, size_t size, const tWChar* path, size_t length,
            bool trusted = false, tKeyPlace* place = nullptr);

// Answers a value query as RegQueryValueEx does: type may be null; with data null *size
// receives the size of the data; with a buffer too small, *size receives the size needed and
// the answer is kStoreMoreData. narrow answers the text types (1, 2, 7)
// in UTF-8 (the UTF-16 data converted; a terminating zero unit becomes one zero byte), every
// other type as its raw bytes. An empty name is the default value.
i32 queryValue(const uint8_t* text, size_t size, const tWChar* path, size_t length,
               const tWChar* name, size_t nameLength, bool narrow, u32* type, uint8_t* data,
               u32* dataSize, bool trusted = false, const tKeyPlace* place = nullptr);

// Whether the text is well-formed; if not, the 1-based line and column (in characters) of
// the first fault.
bool diagnose(const uint8_t* text, size_t size, size_t* line, size_t* column);

}  // namespace nRegistryStore
}  // namespace nZORAK100

#endif
