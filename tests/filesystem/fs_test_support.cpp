/*
 * Gives the file-system suites their helpers twice over, with Windows calls in one half and POSIX
 * calls in the other. Under Wine the link and flag helpers turn a Windows path into the host's
 * path, start a host program such as ln or chattr through drive Z:, and then poll the file system
 * for its effect, because the process handle tells nothing about a host program. Failure comes
 * back as false, an empty text or an empty list, so a test can skip or fail by itself. Windows
 * paths are widened byte by byte, which suits ASCII names.
 */
#include "fs_test_support.h"

#include <cerrno>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif
#include <unistd.h>
#endif

namespace ztest {

#if defined(_WIN32)

unsigned long lastError() { return GetLastError(); }
void setLastError(unsigned long value) { SetLastError(value); }

// Wine's ntdll exports wine_get_version and the ntdll of Windows does not, so finding the export
// is the whole test.
bool runningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

namespace {

typedef char*(CDECL* tUnixName)(const WCHAR*);

// The host path of a Windows path, under Wine.
std::string unixPath(const std::string& path) {
  // Looked up once and kept. On native Windows the export is missing, convert stays null and
  // callers get an empty text, which they treat as failure.
  static tUnixName convert = reinterpret_cast<tUnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (convert == nullptr) return std::string();
  std::wstring wide(path.begin(), path.end());
  char* unix = convert(wide.c_str());
  if (unix == nullptr) return std::string();
  std::string result(unix);
  // Wine allocates the converted path on the process heap and leaves it to the caller, so it is
  // freed here once the copy is made.
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

// The host path of an entry that may not exist yet: its folder converted, its name appended.
std::string unixEntryPath(const std::string& path) {
  // path must hold a separator. For C:\t\link the folder C:\t is converted, which works because it
  // exists, and "link" is appended as it stands.
  size_t slash = path.find_last_of("/\\");
  std::string folder = unixPath(path.substr(0, slash));
  if (folder.empty()) return folder;
  if (folder.back() != '/') folder += '/';
  return folder + path.substr(slash + 1);
}

// Whether path names an entry, at any length: a drive path is asked in the \\?\ form.
bool presentOnOs(const std::string& path) {
  if (path.size() < 3 || path[1] != ':')
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  std::wstring wide = L"\\\\?\\";
  for (char c : path)
    wide.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A host program's handle cannot be waited on under Wine: watch for its effect instead.
bool waitFor(const std::string& path, bool present) {
  // 400 rounds of 5 ms give the host program about two seconds. The wait serves both ways: present
  // true waits for the entry to appear, false for it to go.
  for (int i = 0; i < 400; ++i) {
    if (presentOnOs(path) == present) return true;
    Sleep(5);
  }
  return false;
}

bool runHost(const char* program, std::string command);

// Runs a host shell command; true when it exited 0. Its exit code comes back in a file, since
// the process handle of a host program cannot be waited on.
bool runHostShell(const std::string& command, const std::string& scratchFile) {
  std::string unixMark = unixEntryPath(scratchFile);
  if (unixMark.empty()) return false;
  // A mark left by an earlier run goes first, or its old exit code would be read as the answer to
  // this command.
  DeleteFileA(scratchFile.c_str());
  // The command stands inside double quotes and must hold none itself. The semicolon lets echo run
  // whether the command succeeded or not.
  if (!runHost("Z:\\bin\\sh", "/bin/sh -c \"" + command + "; echo $? > '" + unixMark + "'\""))
    return false;
  bool done = false;
  for (int i = 0; i < 400 && !done; ++i) {
    HANDLE h = CreateFileA(scratchFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      char code[8] = {};
      DWORD read = 0;
      ReadFile(h, code, sizeof code - 1, &read, nullptr);
      CloseHandle(h);
      // The closing newline shows that echo has finished writing. Success is exactly "0\n", two
      // bytes; "1\n" fails on the digit, and a code such as "127\n" on both digit and length.
      if (read > 0 && code[read - 1] == '\n') {
        DeleteFileA(scratchFile.c_str());
        return code[0] == '0' && read == 2;
      }
    }
    Sleep(5);
  }
  return false;
}

// True means that the program was started, not that it succeeded; callers look for its effect.
// command is taken by value because CreateProcessA wants a writable buffer.
bool runHost(const char* program, std::string command) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(program, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// The target exists and is converted whole, while the link does not exist yet and goes through its
// folder. The exit code of ln is not seen, so the link's appearance decides the answer.
bool hostLink(const std::string& target, const std::string& link) {
  std::string unixLink = unixEntryPath(link);
  std::string unixTarget = unixPath(target);
  if (unixLink.empty() || unixTarget.empty()) return false;
  if (!runHost("Z:\\bin\\ln", "/bin/ln -s \"" + unixTarget + "\" \"" + unixLink + "\""))
    return false;
  return waitFor(link, true);
}

}  // namespace

bool makeDirectoryLink(const std::string& target, const std::string& link) {
  if (runningUnderWine()) return hostLink(target, link);
  return CreateSymbolicLinkA(
             link.c_str(), target.c_str(),
             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
         (GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

void removeLinkForTests(const std::string& link) {
  if (runningUnderWine()) {
    std::string unixLink = unixEntryPath(link);
    if (!unixLink.empty() && runHost("Z:\\bin\\rm", "/bin/rm -f \"" + unixLink + "\""))
      waitFor(link, false);
  } else {
    // RemoveDirectoryA on a directory link takes away the link and leaves the target's contents
    // alone.
    RemoveDirectoryA(link.c_str());
  }
}

bool makeFileLink(const std::string&, const std::string&) { return false; }

bool makeUndeletable(const std::string& path) {
  return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY) != 0;
}

bool setImmutable(const std::string& path, bool immutable) {
  if (!runningUnderWine()) return false;
  std::string unix = unixPath(path);
  if (unix.empty()) return false;
  char temp[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof temp, temp);
  if (n == 0 || n >= sizeof temp) return false;
  // The process id in the name keeps test processes that run side by side from reading one
  // another's exit codes.
  std::string mark =
      std::string(temp, n) + "zoraku-host-exit-" + std::to_string(GetCurrentProcessId());
  return runHostShell(
      std::string("/usr/bin/chattr ") + (immutable ? "+i" : "-i") + " '" + unix + "' 2>/dev/null",
      mark);
}

// With no flags MoveFileExA refuses an existing target, whereas rename in the POSIX half replaces
// an existing file.
bool renameEntry(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), 0) != 0;
}

std::vector<std::string> entriesOf(const std::string& directory) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((directory + "/*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = data.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(h, &data));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

#else

unsigned long lastError() { return static_cast<unsigned long>(errno); }
void setLastError(unsigned long value) { errno = static_cast<int>(value); }
bool runningUnderWine() { return false; }

bool makeDirectoryLink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}
bool makeFileLink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}
void removeLinkForTests(const std::string& link) { unlink(link.c_str()); }
// A regular file with no write bit at all is refused removal, as a read-only file on Windows.
bool makeUndeletable(const std::string& path) { return chmod(path.c_str(), 0444) == 0; }

#if defined(__linux__)
namespace {
bool setInodeFlag(const std::string& path, int flag, bool set) {
  // O_NOFOLLOW makes a link fail instead of changing its target, and O_NONBLOCK keeps the open
  // from hanging on a FIFO.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    // The flags are read first and one bit is changed, so the entry's other flags survive: 0x80000
    // with 0x10 set becomes 0x80010, and clearing it gives 0x80000 again.
    flags = set ? (flags | flag) : (flags & ~flag);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}
}  // namespace
bool setImmutable(const std::string& path, bool immutable) {
  return setInodeFlag(path, FS_IMMUTABLE_FL, immutable);
}
bool setAppendOnly(const std::string& path, bool appendOnly) {
  return setInodeFlag(path, FS_APPEND_FL, appendOnly);
}
#else
bool setImmutable(const std::string&, bool) { return false; }
bool setAppendOnly(const std::string&, bool) { return false; }
#endif

// body's result passes through an exit status, which keeps 8 bits, so it should lie in 0 to 255
// and differ from kCannotSwitchUser.
int asOtherUser(const std::function<int()>& body) {
  pid_t child = fork();
  if (child < 0) return kCannotSwitchUser;
  if (child == 0) {
    // The order matters: after setuid the process no longer has the right to change its groups.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0))
      _exit(kCannotSwitchUser);
    // _exit skips the exit handlers and buffered output copied from the parent, which would
    // otherwise run or be written a second time.
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool giveToOtherUser(const std::string& path) {
  return lchown(path.c_str(), kOtherUser, kOtherUser) == 0;
}

bool renameEntry(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

std::vector<std::string> entriesOf(const std::string& directory) {
  std::vector<std::string> names;
  // A directory that cannot be opened gives an empty list, the same answer as one with no entries.
  if (DIR* d = opendir(directory.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

#endif

}  // namespace ztest
