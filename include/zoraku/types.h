/// @file
/// The platform vocabulary as the library's interface spells it: u32, i32, u64, tStatus and
/// tKWVersion of the platform layer (`taviru/types.h`, `taviru/version.h`), visible in
/// nZORAK100, and the wide character.
#ifndef ZORAKU_TYPES_H
#define ZORAKU_TYPES_H

#include <taviru/types.h>
#include <taviru/version.h>
#include <zoraku/export.h>

/// The library `zoraku`: everything it exports, except the three plain timing functions
/// (readCPUCounterValue_u64_ms and its twins).
namespace nZORAK100 {

using nTAVIRU100::i32;
using nTAVIRU100::tKWVersion;
using nTAVIRU100::tStatus;
using nTAVIRU100::u32;
using nTAVIRU100::u64;

// Wide text is UTF-16 code units.
#if defined(_WIN32)
typedef wchar_t tWChar;
#else
/// One UTF-16 code unit of wide text: wchar_t on Windows, char16_t elsewhere.
typedef char16_t tWChar;
#endif
static_assert(sizeof(tWChar) == 2, "wide text is UTF-16");

}  // namespace nZORAK100

#endif
