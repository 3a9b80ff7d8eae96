// Text between the command line (UTF-8 std::string) and the library's own strings.
#ifndef ZORAKU_TOOL_LIBRARY_TEXT_H
#define ZORAKU_TOOL_LIBRARY_TEXT_H

#include <string>

#include <zoraku/containers.h>

namespace nZorakuTool {

// The library's string of text; throws (a tool failure, exit status 1) when there is no
// memory for it, since a truncated path must never reach a file-system call.
nZORAK100::tString toLibraryText(const std::string& text);
std::string fromLibraryText(const nZORAK100::tString& text);

// The form of a path the tool hands to the library's path functions: on Windows the UTF-16
// form, which reaches the system's wide calls with no code page on the way (any name, never a
// best-fit look-alike); elsewhere the bytes as given.
#if defined(_WIN32)
typedef nZORAK100::tWString tLibraryPath;
#else
typedef nZORAK100::tString tLibraryPath;
#endif

// A path for the library's path functions; throws a tool failure that says why when it cannot
// be passed on exactly (no memory; on POSIX, where narrowPath holds the bytes, never otherwise).
tLibraryPath toLibraryPath(const std::string& path);
// Back to UTF-8: what the library answers in that form (a directory read from the registry).
std::string fromLibraryPath(const tLibraryPath& path);

// UTF-16 forms for the functions that have them.
nZORAK100::tWString toLibraryWide(const std::string& text);
std::string fromLibraryWide(const nZORAK100::tWString& text);

// A path in a message: 'path' when displayText leaves it as it is, else its quoted form.
std::string quotedPath(const std::string& path);

}  // namespace nZorakuTool

#endif
