/// @file
/// Host environment queries: where the platform's software is installed, how long a network
/// configuration may take, and the kind of system the process runs on.
///
/// Every function reads afresh on each call; nothing is cached between calls. Concurrent calls
/// are independent.
///
/// Where the values come from. All four places are under HKEY_LOCAL_MACHINE:
///
///     main directory        "SOFTWARE\Corvane\Common\Installer"        "ORVDIR"
///     shared directory      "SOFTWARE\Corvane\Common\Installer"        "ORVSHAREDDIR"
///     driver directory      "SOFTWARE\Corvane\Quellix\CurrentVersion"  "Path"
///     network timeout       "Software\Corvane\Quellix\CurrentVersion"  "NetworkConfigTimeout"
///
/// The directories are read in the registry view of the calling process (access 0x20019); the
/// timeout always in the 32-bit view (access 0x20219). On Windows that is the registry; on
/// other systems a configuration store in the .reg export format keeps the same keys, value
/// names and view rule (docs/configuration-store.md).
///
/// Status rules of the string forms (the status is passed by reference):
///   - a negative status on entry: nothing is read and the string is not touched;
///   - the key cannot be opened, the value cannot be read, or it grew between the size query
///     and the read: kStatusNotFound (it replaces a warning), the string is unchanged;
///   - no memory for the temporary buffer, or the string cannot grow: kStatusOutOfMemory, the
///     string is unchanged (a string that could not grow has its allocation-failed mark
///     raised);
///   - success leaves the status as it was, a warning included.
///
/// The text is appended behind what the string holds, up to its first zero character (or to
/// the end of the data read when it holds none); an empty value appends nothing.
///
/// @code
/// nZORAK100::tStatus status = 0;
/// nZORAK100::tString dir("install: ");
/// nZORAK100::getOrvDirectoryName(dir, status);  // "install: C:\Program Files\Corvane"
/// if (status < 0) {
///   // kStatusNotFound or kStatusOutOfMemory; dir is unchanged
/// }
/// @endcode
#ifndef ZORAKU_ENVIRONMENT_H
#define ZORAKU_ENVIRONMENT_H

#include <zoraku/containers.h>
#include <zoraku/export.h>
#include <zoraku/types.h>

namespace nZORAK100 {

// ---- Installation directories: buffer forms -------------------------------------------------
/// Fill buffer (bufferSize bytes, narrow text) with the directory value's raw data. The status
/// is taken by value: the function works on its own copy and reports nothing through it.
/// Result: the number of bytes of the value's data (its terminating zero included when the data
/// holds one); when the buffer is too small, the number of bytes needed (the buffer's content is
/// then undefined). 0 when the status argument is negative (nothing is read, the buffer is not
/// touched) or the key cannot be opened. When the key opens but the value cannot be read for
/// another reason, the result is whatever the query left in its byte count.
///
/// copyOrvDirName reads "ORVDIR", copyOrvSharedDirName "ORVSHAREDDIR", copyQuellixDirName
/// "Path" (see the file's description for the keys). A bufferSize of 0 with a null buffer asks
/// for the size only.
/// @code
/// char buffer[260];
/// nZORAK100::u32 needed = nZORAK100::copyQuellixDirName(sizeof buffer, buffer, 0);
/// if (needed == 0) {
///   // not configured
/// } else if (needed > sizeof buffer) {
///   // too small: needed bytes would fit
/// }
/// @endcode
ZORAKU_API u32 copyOrvDirName(u32 bufferSize, char* buffer, tStatus status);
/// The buffer form of "ORVSHAREDDIR"; as copyOrvDirName.
ZORAKU_API u32 copyOrvSharedDirName(u32 bufferSize, char* buffer, tStatus status);
/// The buffer form of the driver directory, "Path"; as copyOrvDirName.
ZORAKU_API u32 copyQuellixDirName(u32 bufferSize, char* buffer, tStatus status);

// ---- Installation directories: string forms -------------------------------------------------
/// Append the directory to directory; status rules above. The narrow forms read narrow text
/// (the system's narrow encoding: the ANSI code page on Windows, UTF-8 elsewhere), the wide
/// forms UTF-16.
///
/// getOrvDirectoryName reads the main directory, "ORVDIR". Statuses: kStatusNotFound,
/// kStatusOutOfMemory (the string is then unchanged). A text longer than the string's maximum
/// ends in kwHalt.
ZORAKU_API void getOrvDirectoryName(tString& directory, tStatus& status);
/// The main directory, "ORVDIR", in UTF-16; as the narrow form.
ZORAKU_API void getOrvDirectoryName(tWString& directory, tStatus& status);
/// The shared directory, "ORVSHAREDDIR"; as getOrvDirectoryName.
ZORAKU_API void getOrvSharedDirectoryName(tString& directory, tStatus& status);
/// The shared directory, "ORVSHAREDDIR", in UTF-16; as getOrvDirectoryName.
ZORAKU_API void getOrvSharedDirectoryName(tWString& directory, tStatus& status);
/// The driver directory, "Path" of `SOFTWARE\Corvane\Quellix\CurrentVersion`; as
/// getOrvDirectoryName.
ZORAKU_API void getQuellixDirectoryName(tString& directory, tStatus& status);
/// The driver directory in UTF-16; as getOrvDirectoryName.
ZORAKU_API void getQuellixDirectoryName(tWString& directory, tStatus& status);

/// The forms with 32 in their names read exactly the same value, with the same access mask, as
/// their plain twins. The narrow getQuellix32DirectoryName is the very same function as the
/// narrow getQuellixDirectoryName (one address under two names). There is no narrow
/// getOrvShared32DirectoryName.
///
/// This one reads what the wide getOrvSharedDirectoryName reads.
ZORAKU_API void getOrvShared32DirectoryName(tWString& directory, tStatus& status);
/// The narrow getQuellixDirectoryName under a second name (one address).
ZORAKU_API void getQuellix32DirectoryName(tString& directory, tStatus& status);
/// What the wide getQuellixDirectoryName reads, with the same access mask.
ZORAKU_API void getQuellix32DirectoryName(tWString& directory, tStatus& status);

// ---- Network configuration timeout ----------------------------------------------------------
/// The timeout in milliseconds when "NetworkConfigTimeout" is a REG_DWORD value (0 is returned
/// as 0); otherwise, and on any failure, defaultMilliseconds. No status.
///
/// Read in the 32-bit view. Anything but a REG_DWORD (text such as "5000" included, or data
/// longer than 4 bytes) answers the default; a REG_DWORD shorter than 4 bytes answers the bytes
/// it has.
/// @code
/// nZORAK100::u32 timeout = nZORAK100::getNetworkConfigTimeoutMilliseconds(5000);
/// @endcode
ZORAKU_API u32 getNetworkConfigTimeoutMilliseconds(u32 defaultMilliseconds);
/// The same with the default 3000.
ZORAKU_API u32 getNetworkConfigTimeoutMilliseconds();

// ---- Configuration store diagnosis ---------------------------------------------------------
/// Why the configuration store (off Windows) can or cannot be read, for tools that report it;
/// the functions above keep answering kStatusNotFound / their default, whatever the reason.
/// Reads the store file once, as a lookup does (docs/configuration-store.md).
enum tStoreCondition {
  kStoreReadable = 0,     ///< the file is there and well-formed
  kStoreMissing = 1,      ///< no file at the path
  kStoreUnreadable = 2,   ///< not a regular file, no permission, or a read error
  kStoreTooLarge = 3,     ///< larger than the store accepts (16 MiB)
  kStoreMalformed = 4,    ///< *line and *column tell where the first fault lies
  kStoreOutOfMemory = 5,  ///< no memory to read it
  kStoreNotUsed = 6       ///< Windows: the registry is read; there is no store file
};
/// line and column (either may be null) receive the 1-based line and character of the first
/// malformed place for kStoreMalformed, else 0.
/// @code
/// nZORAK100::u32 line = 0, column = 0;
/// if (nZORAK100::diagnoseConfigurationStore(&line, &column) == nZORAK100::kStoreMalformed) {
///   fprintf(stderr, "store: fault at line %u, column %u\n", unsigned(line), unsigned(column));
/// }
/// @endcode
ZORAKU_API tStoreCondition diagnoseConfigurationStore(u32* line, u32* column);

// ---- Platform identification ----------------------------------------------------------------
/// The kind of system the process runs on (tPlatformInfo::getPlatform). Off Windows the same
/// values answer from the kernel's version (docs/environment.md).
enum tPlatform {
  kPlatformOlderWindows = 0,         ///< below 5.1, or a version that cannot be read
  kPlatformWindowsXP = 1,            ///< major 5 with minor 1 or more
  kPlatformWindowsVistaOrLater = 2,  ///< major 6 or more
  kPlatformWow64 = 3                 ///< a 32-bit process on a 64-bit system, whatever the version
};

/// Platform identification.
/// @code
/// if (nZORAK100::tPlatformInfo::getPlatform() == nZORAK100::kPlatformWow64) {
///   // a 32-bit process on a 64-bit system: the registry seen is the 32-bit view
/// }
/// @endcode
class ZORAKU_API tPlatformInfo {
 public:
  /// Computed afresh on each call. The version is asked first, then whether the process is a
  /// 32-bit process on a 64-bit system; a yes overrides the version. On Windows the version is
  /// GetVersionExA's major.minor and the 64-bit test IsWow64Process (a system without it, or a
  /// failing call, leaves the version result in force). Elsewhere the version is the kernel
  /// release of uname read as major.minor with the same thresholds, and the 64-bit test asks
  /// whether a 32-bit process runs on a 64-bit kernel (docs/environment.md).
  static tPlatform getPlatform();
};

}  // namespace nZORAK100

#endif
