/// @file
/// The module's version identity and the check of a caller's range of acceptable versions.
///
/// The installed range is [getOldestCompatibleVersion(), getCurrentVersion()]: a caller built
/// for any version in it can use this module. Versions order by their packed value as unsigned
/// 32-bit numbers (tKWVersion, include/taviru/version.h). No function keeps state; any thread
/// may call them.
#ifndef ZORAKU_VERSION_H
#define ZORAKU_VERSION_H

#include <zoraku/export.h>
#include <zoraku/status.h>
#include <zoraku/types.h>

namespace nZORAK100 {

/// 0x0230C000, "2.3.0f0". The status is neither read nor written.
ZORAKU_API tKWVersion getCurrentVersion(tStatus& status);

/// 0x01004404, "1.0.0a1028". The status is neither read nor written.
ZORAKU_API tKWVersion getOldestCompatibleVersion(tStatus& status);

/// Checks that the caller's range [lower, upper] overlaps the installed range, ends included.
/// A negative status on entry: nothing happens. Otherwise the verdict, tested in this order:
///
///     upper < lower                        kStatusVersionRangeInvalid
///     upper < getOldestCompatibleVersion() kStatusVersionTooNew (the module is too new)
///     getCurrentVersion() < lower          kStatusVersionTooOld (the module is too old)
///     otherwise                            0
///
/// A status of 0 takes the verdict; a warning is replaced only by an error. When the status is
/// then negative, a "warning" trace entry for component "zoraku" reports both ranges, naming
/// the caller's component when componentName is not null.
///
/// Note the order of the arguments: the upper end first. The trace library may suppress the
/// entry (BRASKU_SUPPRESS=warning:zoraku, `brasku/trace.h`); the error stays in the status
/// either way. docs/version.md shows the entry.
/// @code
/// nZORAK100::tStatus status = 0;
/// nZORAK100::compareVersion(nZORAK100::tKWVersion(0x02FFFFFF), nZORAK100::tKWVersion(0x02000000),
///                           status, "mydriver");
/// if (status < 0) {
///   // the installed module does not serve this caller
/// }
/// @endcode
ZORAKU_API void compareVersion(const tKWVersion& upper, const tKWVersion& lower, tStatus& status,
                               const char* componentName);

}  // namespace nZORAK100

#endif
