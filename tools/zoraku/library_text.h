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

// A path for the library's narrow-only functions (nSystem::narrowPath); throws a tool failure
// that says why when the path has no exact narrow form.
nZORAK100::tString toLibraryPath(const std::string& path);

// UTF-16 forms for the functions that have them.
nZORAK100::tWString toLibraryWide(const std::string& text);
std::string fromLibraryWide(const nZORAK100::tWString& text);

// A path in a message: 'path' when displayText leaves it as it is, else its quoted form.
std::string quotedPath(const std::string& path);

}  // namespace nZorakuTool

#endif
