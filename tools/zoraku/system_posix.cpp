// The tool's OS calls on POSIX systems.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "system.h"

namespace nZorakuTool {
namespace nSystem {

std::vector<std::string> arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

namespace {
int descriptor(tStream stream) { return stream == kStdout ? STDOUT_FILENO : STDERR_FILENO; }
}  // namespace

bool isConsole(tStream stream) { return isatty(descriptor(stream)) != 0; }

// Returns 0 once the whole text is out, or the errno of the failed write. write may take only
// part: of 10 bytes it accepts 4, then text moves on by 4 and size drops to 6.
int writeAll(tStream stream, const char* text, size_t size) {
  while (size > 0) {
    const ssize_t written = write(descriptor(stream), text, size);
    if (written < 0) {
      // A signal arrived before any byte was taken, so the same range is tried again.
      if (errno == EINTR) continue;
      return errno;
    }
    text += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

// A delayed write error can surface at close, so its result counts. EBADF means stdout was not
// open, which matters only if there was output to lose. EINTR passes as success and close is not
// repeated, since the descriptor may already be released.
int closeStdout(bool nothingWritten) {
  if (close(STDOUT_FILENO) == 0) return 0;
  const int error = errno;
  return (error == EBADF && nothingWritten) || error == EINTR ? 0 : error;
}

std::string errorText(int osError) { return std::strerror(osError); }

int lastError() { return errno; }
void clearLastError() { errno = 0; }

tProbe probeEntry(const std::string& path) {
  struct stat info;
  // lstat does not follow a final link, so a dangling link still exists here.
  if (lstat(path.c_str(), &info) == 0) return {kProbeExists, 0};
  const int error = errno;
  // ENOTDIR: a parent in the path is no directory, so the entry cannot exist.
  if (error == ENOENT || error == ENOTDIR) return {kProbeMissing, error};
  return {kProbeFailed, error};
}

int directoryOpenError(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return errno;
  closedir(dir);
  return 0;
}

bool isReadOnlyFile(const std::string& path) {
  struct stat info;
  // No write bit for anyone: 0444 & 0222 is 0, while 0644 leaves 0200. A symbolic link fails
  // S_ISREG.
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
}

std::string currentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  // ERANGE means the buffer is too small, so it doubles; other errors give an empty string.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool isRootDirectory(const std::string& path) {
  struct stat entry, root;
  if (lstat(path.c_str(), &entry) != 0 || !S_ISDIR(entry.st_mode)) return false;
  if (stat("/", &root) != 0) return false;
  // Device and inode together identify a directory, so other spellings such as "/usr/.." can match
  // too.
  return entry.st_dev == root.st_dev && entry.st_ino == root.st_ino;
}

bool narrowPath(const std::string& path, std::string& narrow) {
  narrow = path;
  return true;
}

bool freeOfLookAlikes(const std::string&) { return true; }

std::string fromNarrow(const std::string& narrow) { return narrow; }

std::string narrowCodePageName() { return std::string(); }

tOtherView dwordInSixtyFourBitView(const std::string&, const std::string&) {
  return kOtherViewUnknown;
}

std::string platformSource() {
  struct utsname names;
  if (uname(&names) != 0) return "uname (no answer)";
  return std::string("uname: ") + names.sysname + " " + names.release + " " + names.machine;
}

void setEnvironment(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

bool windowsPaths() { return false; }

}  // namespace nSystem
}  // namespace nZorakuTool
