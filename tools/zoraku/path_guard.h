// The tops a removal refuses before it touches anything, as rm refuses them: '.', '..', a
// path whose last component is '.' or '..', and the root directory.
#ifndef ZORAKU_TOOL_PATH_GUARD_H
#define ZORAKU_TOOL_PATH_GUARD_H

#include <string>

namespace nZorakuTool {

enum tRefusal { kRefusalNone, kRefusalDot, kRefusalRoot };

// Judges the text alone. windows: '\' separates too; a drive root (C:\, C:/), a share root
// (\\server\share), their \\?\ and \\.\ forms and the NT form \??\, and a bare drive (C:, the
// drive's current directory) are roots or dots; and a last component of dots and spaces only counts
// as '.' or '..', since the system drops trailing dots and spaces from a name.
tRefusal judgeRemovalTop(const std::string& path, bool windows);

// The refusal of path under this system's rules (the text, then on POSIX the directory's
// identity against '/'), as the message to print; empty when path may be removed.
std::string removalRefusal(const std::string& path);

// The library lists and removes trees only below a directory text that begins with a letter
// (off Windows also a '/' and a name). A relative path that begins otherwise ('.', './x',
// '../x', '_x') is joined to the current directory (cwd) so that it reaches the library as
// the same directory; everything else is answered as it stands. windows: '\' separates too,
// and a path that begins with one is no relative one. Off Windows a leading '\' stays as it
// is: it names an entry of the current directory that the library would misread.
std::string anchoredPath(const std::string& path, const std::string& cwd, bool windows);

// anchoredPath under this system's rules and its current directory.
std::string anchoredPath(const std::string& path);

}  // namespace nZorakuTool

#endif
