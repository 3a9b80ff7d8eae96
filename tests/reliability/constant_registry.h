// A registry behind the seam that answers every query from constant data and never
// allocates: every directory value is kConstantDirectory (narrow text, or UTF-16 for the wide
// queries), "NetworkConfigTimeout" is a REG_DWORD of kConstantTimeout. Suites that count
// allocations or fail registry calls use it where the real registry would add its own.
#ifndef ZORAKU_TESTS_RELIABILITY_CONSTANT_REGISTRY_H
#define ZORAKU_TESTS_RELIABILITY_CONSTANT_REGISTRY_H

#include <cstring>

#include <zoraku/types.h>

#include "os/registry.h"
#include "os/seam.h"

namespace ztest {

// Long enough that appending it makes a short string grow.
const char kConstantDirectory[] = "C:\\Corvane\\A directory whose name outgrows a short string";
const nZORAK100::u32 kConstantTimeout = 0x4321;

namespace nConstantRegistry {

using namespace nZORAK100;

inline i32 answer(const void* bytes, u32 length, u32 type, u32* typeOut, uint8_t* data, u32* size) {
  if (typeOut != nullptr) *typeOut = type;
  u32 room = *size;
  *size = length;
  if (data == nullptr) return nOs::kRegistrySuccess;
  if (room < length) return nOs::kRegistryMoreData;
  memcpy(data, bytes, length);
  return nOs::kRegistrySuccess;
}

inline i32 openA(nOs::tRegistryRoot, const char*, u32, u32, nOs::tRegistryKey* key) {
  static int tag;
  *key = &tag;
  return nOs::kRegistrySuccess;
}
inline i32 openW(nOs::tRegistryRoot root, const tWChar*, u32 options, u32 access,
                 nOs::tRegistryKey* key) {
  return openA(root, nullptr, options, access, key);
}
inline i32 queryA(nOs::tRegistryKey, const char*, u32* type, uint8_t* data, u32* size) {
  return answer(kConstantDirectory, sizeof kConstantDirectory, nOs::kRegistryTypeText, type, data,
                size);
}
inline i32 queryW(nOs::tRegistryKey, const tWChar* name, u32* type, uint8_t* data, u32* size) {
  if (name != nullptr && name[0] == 'N') {  // "NetworkConfigTimeout"
    const uint8_t dword[4] = {kConstantTimeout & 0xFF, (kConstantTimeout >> 8) & 0xFF,
                              (kConstantTimeout >> 16) & 0xFF, kConstantTimeout >> 24};
    return answer(dword, sizeof dword, nOs::kRegistryTypeDword, type, data, size);
  }
  static tWChar wide[sizeof kConstantDirectory];
  for (size_t i = 0; i < sizeof kConstantDirectory; ++i) {
    wide[i] = static_cast<tWChar>(static_cast<unsigned char>(kConstantDirectory[i]));
  }
  return answer(wide, sizeof wide, nOs::kRegistryTypeText, type, data, size);
}
inline i32 close(nOs::tRegistryKey) { return nOs::kRegistrySuccess; }

}  // namespace nConstantRegistry

inline nZORAK100::nOs::tRegistryCalls constantRegistryCalls() {
  using namespace nConstantRegistry;
  return {openA, openW, queryA, queryW, close};
}

// Puts the constant registry in the seam for a scope.
class tConstantRegistry {
 public:
  tConstantRegistry() : guard_(nZORAK100::nOs::registryCalls()) {
    nZORAK100::nOs::registryCalls() = constantRegistryCalls();
  }

 private:
  nZORAK100::nOs::tOsOverride<nZORAK100::nOs::tRegistryCalls> guard_;
};

}  // namespace ztest

#endif
