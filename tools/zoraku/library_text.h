// Text between the command line (std::string) and the library's own strings (tString).
#ifndef ZORAKU_TOOL_LIBRARY_TEXT_H
#define ZORAKU_TOOL_LIBRARY_TEXT_H

#include <string>

#include <zoraku/containers.h>

namespace nZorakuTool {

// The library's string of text; exits the tool with a failure when there is no memory for it,
// since a truncated path must never reach a file-system call.
nZORAK100::tString toLibraryText(const std::string& text);

std::string fromLibraryText(const nZORAK100::tString& text);

}  // namespace nZorakuTool

#endif
