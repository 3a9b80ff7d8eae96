// The tops a removal refuses before it touches anything, as rm refuses them: '.', '..', a
// path whose last component is '.' or '..', and the root directory.
#ifndef ZORAKU_TOOL_PATH_GUARD_H
#define ZORAKU_TOOL_PATH_GUARD_H

#include <string>

namespace nZorakuTool {

enum tRefusal { kRefusalNone, kRefusalDot, kRefusalRoot };

// Judges the text alone. windows: '\' separates too; a drive root (C:\, C:/), a share root
// (\\server\share), their \\?\ and \\.\ forms and the NT form \??\, and a bare drive (C:, the drive's current
// directory) are roots or dots; and a last component of dots and spaces only counts as '.'
// or '..', since the system drops trailing dots and spaces from a name.
tRefusal judgeRemovalTop(const std::string& path, bool windows);

// The refusal of path under this system's rules (the text, then on POSIX the directory's
// identity against '/'), as the message to print; empty when path may be removed.
std::string removalRefusal(const std::string& path);

}  // namespace nZorakuTool

#endif
