// Helpers of the file-system suites: the thread's last error, links made for tests, and
// conversions between the library's texts and std::string.
#ifndef ZORAKU_TESTS_FILESYSTEM_FS_TEST_SUPPORT_H
#define ZORAKU_TESTS_FILESYSTEM_FS_TEST_SUPPORT_H

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <zoraku/containers.h>

namespace ztest {

// GetLastError / errno.
unsigned long lastError();
void setLastError(unsigned long value);

// Whether the Windows build runs under Wine (always false off Windows).
bool runningUnderWine();

// Makes link, a symbolic link to the directory target. Under Wine the link is made by the
// host (Wine's CreateSymbolicLink reports success and makes nothing); it then shows as a
// directory reparse point. False when the system cannot make one here.
bool makeDirectoryLink(const std::string& target, const std::string& link);
// Removes a link made by makeDirectoryLink, as the link (under Wine through the host, since
// Wine's own removal acts on the target).
void removeLinkForTests(const std::string& link);
// The same for a file target (POSIX only; false elsewhere).
bool makeFileLink(const std::string& target, const std::string& link);

// Makes the file path read-only for the library's removal rules (Windows: the read-only
// attribute; POSIX: no write bit at all). False when that fails.
bool makeUndeletable(const std::string& path);

// Sets (or clears) the immutable flag of the host file system on path, so that even root
// cannot delete or rename the entry, nor change what a directory holds: the one refusal that
// can be made for root. Linux: FS_IOC_SETFLAGS; under Wine the same through the host's
// chattr. False where it cannot be made (no such flag, no CAP_LINUX_IMMUTABLE, native Windows).
bool setImmutable(const std::string& path, bool immutable);
// The same for the append-only flag (FS_APPEND_FL): nothing in the entry may be removed, nor the
// entry itself. False where it cannot be made.
bool setAppendOnly(const std::string& path, bool appendOnly);

#if !defined(_WIN32)
// The user and group the permission tests switch to (nobody on Debian).
const unsigned kOtherUser = 65534;
const int kCannotSwitchUser = 77;
// Runs body in a child process, as kOtherUser when the test runs as root (as the test's own
// user otherwise), and answers its exit code: kCannotSwitchUser when the switch failed, -1
// when the child did not exit. body runs outside the test framework: it answers a code.
int asOtherUser(const std::function<int()>& body);
// Makes kOtherUser the owner of path itself (not what a link points to); false on failure.
bool giveToOtherUser(const std::string& path);
#endif

// Renames an entry (a link is moved as itself). True on success.
bool renameEntry(const std::string& from, const std::string& to);

// The names in a directory other than '.' and '..', sorted; read from the OS directly.
std::vector<std::string> entriesOf(const std::string& directory);

inline nZORAK100::tString text(const std::string& s) {
  return nZORAK100::tString(s.data(), s.size());
}
// An ASCII text in the wide form.
inline nZORAK100::tWString wide(const std::string& ascii) {
  nZORAK100::tWString out;
  for (char c : ascii) out.push_back(static_cast<nZORAK100::tWChar>(static_cast<unsigned char>(c)));
  return out;
}
inline std::string str(const nZORAK100::tString& s) { return std::string(s.c_str(), s.size()); }

inline std::vector<std::string> strings(const nZORAK100::tVector<nZORAK100::tString>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(str(s));
  return out;
}
inline std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace ztest

#endif
