// The platform vocabulary as the library's interface spells it.
#ifndef ZORAKU_TYPES_H
#define ZORAKU_TYPES_H

#include <taviru/types.h>
#include <taviru/version.h>
#include <zoraku/export.h>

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
typedef char16_t tWChar;
#endif
static_assert(sizeof(tWChar) == 2, "wide text is UTF-16");

}  // namespace nZORAK100

#endif
