// The tool's own calls into the OS, one file per system (system_posix.cpp, system_win32.cpp):
// its arguments, its two output streams, the probe that tells a missing path from one that
// cannot be reached, and the narrow text the library's narrow-only functions take.
#ifndef ZORAKU_TOOL_SYSTEM_H
#define ZORAKU_TOOL_SYSTEM_H

#include <cstddef>
#include <string>
#include <vector>

namespace nZorakuTool {
namespace nSystem {

// The command line as UTF-8 (Windows: read as UTF-16 from the system, never through the
// ANSI code page); POSIX: the bytes as given.
std::vector<std::string> arguments(int argc, char** argv);

enum tStream { kStdout, kStderr };

// True when the stream is an interactive console (Windows) or terminal (POSIX).
bool isConsole(tStream stream);

// Writes all of text (UTF-8) to the stream, as wide text on a Windows console. Answers 0, or
// the OS error of the write that failed.
int writeAll(tStream stream, const char* text, size_t size);

// Closes standard output so that a failure only the close reports is seen: 0 or the OS error.
// nothingWritten forgives a stream that was closed before the tool started.
int closeStdout(bool nothingWritten);

// The system's text for an OS error (strerror; FormatMessage on Windows), without a final
// period or line end.
std::string errorText(int osError);

// The calling thread's last OS error (errno; GetLastError on Windows).
int lastError();
void clearLastError();

// What the system says about the entry at path (not following a link at the end).
enum tProbeResult { kProbeExists, kProbeMissing, kProbeFailed };
struct tProbe {
  tProbeResult result;
  int osError;  // for kProbeFailed, and the error that made it kProbeMissing
};
tProbe probeEntry(const std::string& path);

// Why the directory at path cannot be opened for listing: 0 when it can, else the OS error
// (POSIX opendir's errno; Windows the last error of FindFirstFileW on path\*).
int directoryOpenError(const std::string& path);

// Whether path (no link followed) is a file that the library's read-only rule keeps: POSIX a
// regular file with no write bit at all, Windows a file with the read-only attribute.
bool isReadOnlyFile(const std::string& path);

// The current directory (UTF-8), or "" when the system does not tell it.
std::string currentDirectory();

// True when path names the same directory as the root of the file system (POSIX: same
// device and inode as "/"); always false on Windows, whose roots are judged by their text.
bool isRootDirectory(const std::string& path);

// The library's narrow form of path: the bytes themselves on POSIX; on Windows the ANSI code
// page's text, converted without best-fit substitutes. False when path does not convert to
// that code page exactly (a character it lacks, a look-alike it would substitute).
bool narrowPath(const std::string& path, std::string& narrow);
// False when path holds a look-alike that the ANSI code page's best fit turns into what a
// narrow program would read as path syntax or as another entry's plain name: a substitute that
// is an ASCII separator, dot, colon or wildcard ('∖' for '\'), or a full-width twin of an
// ASCII character ('．' for '.', 'ｓ' for 's'). The path itself goes on in UTF-16, which
// reaches every other character exactly (a letter of another script such as 'Ω', which the
// best fit would make 'O', and one the code page lacks). Always true on POSIX.
bool freeOfLookAlikes(const std::string& path);
// Back from the library's narrow text to UTF-8 (identity on POSIX).
std::string fromNarrow(const std::string& narrow);
// The code page the narrow text is in ("" on POSIX), for messages.
std::string narrowCodePageName();

// Whether the registry view that the 32-bit view is not (the 64-bit one, which a 32-bit
// process reaches with KEY_WOW64_64KEY on 64-bit Windows) holds a REG_DWORD value of that
// name under HKEY_LOCAL_MACHINE\key. kOtherViewUnknown where the tool cannot ask: off
// Windows the configuration store is read by the library alone.
enum tOtherView { kOtherViewNone, kOtherViewHoldsDword, kOtherViewUnknown };
tOtherView dwordInSixtyFourBitView(const std::string& key, const std::string& name);

// What the platform answer is computed from: "GetVersionExA and IsWow64Process" on Windows,
// the kernel's name, release and machine from uname elsewhere.
std::string platformSource();

// Sets an environment variable of the process (UTF-8), as the C runtime's getenv of the
// libraries beneath then sees it.
void setEnvironment(const std::string& name, const std::string& value);

// True on Windows, where '\' separates path components and drive letters exist.
bool windowsPaths();

}  // namespace nSystem
}  // namespace nZorakuTool

#endif
