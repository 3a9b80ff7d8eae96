// Host environment queries: where the platform's software is installed, how long a network
// configuration may take, and the kind of system the process runs on.
//
// Every function reads afresh on each call; nothing is cached between calls. Concurrent calls
// are independent.
//
// Where the values come from. All four places are under HKEY_LOCAL_MACHINE:
//
//   main directory        "SOFTWARE\Corvane\Common\Installer"        "ORVDIR"
//   shared directory      "SOFTWARE\Corvane\Common\Installer"        "ORVSHAREDDIR"
//   driver directory      "SOFTWARE\Corvane\Quellix\CurrentVersion"  "Path"
//   network timeout       "Software\Corvane\Quellix\CurrentVersion"  "NetworkConfigTimeout"
//
// The directories are read in the registry view of the calling process (access 0x20019); the
// timeout always in the 32-bit view (access 0x20219). On Windows that is the registry; on
// other systems a configuration store in the .reg export format keeps the same keys, value
// names and view rule (docs/configuration-store.md).
//
// Status rules of the string forms (the status is passed by reference):
//   - a negative status on entry: nothing is read and the string is not touched;
//   - the key cannot be opened, the value cannot be read, or it grew between the size query
//     and the read: kStatusNotFound (it replaces a warning), the string is unchanged;
//   - no memory for the temporary buffer, or the string cannot grow: kStatusOutOfMemory, the
//     string is unchanged (a string that could not grow has its allocation-failed mark
//     raised);
//   - success leaves the status as it was, a warning included.
// The text is appended behind what the string holds, up to its first zero character (or to
// the end of the data read when it holds none); an empty value appends nothing.
#ifndef ZORAKU_ENVIRONMENT_H
#define ZORAKU_ENVIRONMENT_H

#include <zoraku/containers.h>
#include <zoraku/export.h>
#include <zoraku/types.h>

namespace nZORAK100 {

// ---- Installation directories: buffer forms -------------------------------------------------
// Fill buffer (bufferSize bytes, narrow text) with the directory value's raw data. The status
// is taken by value: the function works on its own copy and reports nothing through it.
// Result: the number of bytes of the value's data (its terminating zero included when the data
// holds one); when the buffer is too small, the number of bytes needed (the buffer's content is
// then undefined). 0 when the status argument is negative (nothing is read, the buffer is not
// touched) or the key cannot be opened. When the key opens but the value cannot be read for
// another reason, the result is whatever the query left in its byte count.
ZORAKU_API u32 copyOrvDirName(u32 bufferSize, char* buffer, tStatus status);
ZORAKU_API u32 copyOrvSharedDirName(u32 bufferSize, char* buffer, tStatus status);
ZORAKU_API u32 copyQuellixDirName(u32 bufferSize, char* buffer, tStatus status);

// ---- Installation directories: string forms -------------------------------------------------
// Append the directory to directory; status rules above. The narrow forms read narrow text
// (the system's narrow encoding: the ANSI code page on Windows, UTF-8 elsewhere), the wide
// forms UTF-16.
ZORAKU_API void getOrvDirectoryName(tString& directory, tStatus& status);
ZORAKU_API void getOrvDirectoryName(tWString& directory, tStatus& status);
ZORAKU_API void getOrvSharedDirectoryName(tString& directory, tStatus& status);
ZORAKU_API void getOrvSharedDirectoryName(tWString& directory, tStatus& status);
ZORAKU_API void getQuellixDirectoryName(tString& directory, tStatus& status);
ZORAKU_API void getQuellixDirectoryName(tWString& directory, tStatus& status);

// The forms with 32 in their names read exactly the same value, with the same access mask, as
// their plain twins. The narrow getQuellix32DirectoryName is the very same function as the
// narrow getQuellixDirectoryName (one address under two names). There is no narrow
// getOrvShared32DirectoryName.
ZORAKU_API void getOrvShared32DirectoryName(tWString& directory, tStatus& status);
ZORAKU_API void getQuellix32DirectoryName(tString& directory, tStatus& status);
ZORAKU_API void getQuellix32DirectoryName(tWString& directory, tStatus& status);

// ---- Network configuration timeout ----------------------------------------------------------
// The timeout in milliseconds when "NetworkConfigTimeout" is a REG_DWORD value (0 is returned
// as 0); otherwise, and on any failure, defaultMilliseconds. No status.
ZORAKU_API u32 getNetworkConfigTimeoutMilliseconds(u32 defaultMilliseconds);
// The same with the default 3000.
ZORAKU_API u32 getNetworkConfigTimeoutMilliseconds();

// ---- Configuration store diagnosis ---------------------------------------------------------
// Why the configuration store (off Windows) can or cannot be read, for tools that report it;
// the functions above keep answering kStatusNotFound / their default, whatever the reason.
// Reads the store file once, as a lookup does (docs/configuration-store.md).
enum tStoreCondition {
  kStoreReadable = 0,     // the file is there and well-formed
  kStoreMissing = 1,      // no file at the path
  kStoreUnreadable = 2,   // not a regular file, no permission, or a read error
  kStoreTooLarge = 3,     // larger than the store accepts (16 MiB)
  kStoreMalformed = 4,    // *line and *column tell where the first fault lies
  kStoreOutOfMemory = 5,  // no memory to read it
  kStoreNotUsed = 6       // Windows: the registry is read; there is no store file
};
// line and column (either may be null) receive the 1-based line and character of the first
// malformed place for kStoreMalformed, else 0.
ZORAKU_API tStoreCondition diagnoseConfigurationStore(u32* line, u32* column);

// ---- Platform identification ----------------------------------------------------------------
enum tPlatform {
  kPlatformOlderWindows = 0,         // below 5.1, or a version that cannot be read
  kPlatformWindowsXP = 1,            // major 5 with minor 1 or more
  kPlatformWindowsVistaOrLater = 2,  // major 6 or more
  kPlatformWow64 = 3                 // a 32-bit process on a 64-bit system, whatever the version
};

class ZORAKU_API tPlatformInfo {
 public:
  // Computed afresh on each call. The version is asked first, then whether the process is a
  // 32-bit process on a 64-bit system; a yes overrides the version. On Windows the version is
  // GetVersionExA's major.minor and the 64-bit test IsWow64Process (a system without it, or a
  // failing call, leaves the version result in force). Elsewhere the version is the kernel
  // release of uname read as major.minor with the same thresholds, and the 64-bit test asks
  // whether a 32-bit process runs on a 64-bit kernel (docs/environment.md).
  static tPlatform getPlatform();
};

}  // namespace nZORAK100

#endif
