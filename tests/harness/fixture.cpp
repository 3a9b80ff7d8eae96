/*
 * Gives tests a directory tree of their own, access to environment variables and a configuration
 * they can fill, on Windows and on POSIX systems. A tScratch clears and creates its directory on
 * construction and deletes the whole tree on destruction. On POSIX, tConfiguration keeps a .reg
 * text file inside that directory and publishes its path in ZORAKU_REGISTRY, so the scratch must
 * outlive the use of the configuration. On Windows it writes to the real registry instead. Values
 * go into both the 64-bit and the 32-bit view on either platform.
 */
#include "harness/fixture.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zcheck {
namespace {

#if !defined(_WIN32)
// A write may accept only part of the text, so the loop goes on from where it stopped: if 4 of 10
// bytes are taken, the next call offers the remaining 6.
bool writeAll(int fd, const char* text) {
  size_t n = length(text);
  while (n > 0) {
    ssize_t w = ::write(fd, text, n);
    if (w <= 0) return false;
    text += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}
#endif

}  // namespace

tScratch::tScratch(const char* tag) : ok_(false) {
#if defined(_WIN32)
  char temp[MAX_PATH];
  DWORD n = GetTempPathA(sizeof temp, temp);
  // When the buffer is too small the call returns the size it needs, so a result of sizeof temp or
  // more means that no path was stored.
  if (n == 0 || n >= sizeof temp) return;
  for (DWORD i = 0; i < n; ++i) temp[i] = temp[i] == '\\' ? '/' : temp[i];
  path_.add(temp).add(tag).addChar('-').addUnsigned(GetCurrentProcessId());
  removeTree(path_.c_str());
  ok_ = CreateDirectoryA(path_.c_str(), nullptr) != 0;
#else
  const char* temp = getenv("TMPDIR");
  // A TMPDIR that is relative or empty is passed over for /tmp, which keeps the path valid if the
  // working directory changes.
  path_.add(temp != nullptr && temp[0] == '/' ? temp : "/tmp");
  if (!endsWith(path_.c_str(), "/")) path_.addChar('/');
  path_.add(tag).addChar('-').addUnsigned(static_cast<uint64_t>(getpid()));
  // A process id can come round again, and mkdir fails on an existing directory, so leftovers
  // under the same name must go first.
  removeTree(path_.c_str());
  ok_ = mkdir(path_.c_str(), 0700) == 0;
#endif
}

tScratch::~tScratch() { removeTree(path_.c_str()); }

// The result points into out, so it is usable only while out lives and stays unchanged.
const char* tScratch::join(const char* relative, tText& out) const {
  out.clear();
  return out.add(path_.c_str()).addChar('/').add(relative).c_str();
}

// Creates a single level: the parent must exist already, and a directory that is already there
// gives false.
bool tScratch::makeDir(const char* relative) const {
  tText p;
  join(relative, p);
#if defined(_WIN32)
  return CreateDirectoryA(p.c_str(), nullptr) != 0;
#else
  return mkdir(p.c_str(), 0700) == 0;
#endif
}

bool tScratch::makeFile(const char* relative, const char* content) const {
  tText p;
  join(relative, p);
#if defined(_WIN32)
  HANDLE file = CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, content, static_cast<DWORD>(length(content)), &written, nullptr);
  CloseHandle(file);
  return ok != 0;
#else
  int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  bool ok = writeAll(fd, content);
  // close stands first so that the descriptor is released even after a failed write.
  return close(fd) == 0 && ok;
#endif
}

bool tScratch::exists(const char* relative) const {
  tText p;
  join(relative, p);
#if defined(_WIN32)
  return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  struct stat s;
  // lstat looks at the link itself, so a symbolic link counts as existing even when its target
  // does not.
  return lstat(p.c_str(), &s) == 0;
#endif
}

// Works depth first, because a directory can be removed only once it is empty. A missing path is
// no error, and failures along the way are not reported.
void removeTree(const char* path) {
#if defined(_WIN32)
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    tText pattern;
    pattern.add(path).add("/*");
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (equal(entry.cFileName, ".") || equal(entry.cFileName, "..")) continue;
        tText child;
        removeTree(child.add(path).addChar('/').add(entry.cFileName).c_str());
      } while (FindNextFileA(search, &entry));
      FindClose(search);
    }
    RemoveDirectoryA(path);
  } else {
    // DeleteFileA refuses a read-only file, so the attribute is cleared beforehand.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path);
  }
#else
  struct stat s;
  // With lstat, a link to a directory is unlinked as a link; stat would lead the recursion into
  // the target and empty it.
  if (lstat(path, &s) != 0) return;
  if (S_ISDIR(s.st_mode)) {
    if (DIR* dir = opendir(path)) {
      while (struct dirent* entry = readdir(dir)) {
        if (equal(entry->d_name, ".") || equal(entry->d_name, "..")) continue;
        tText child;
        removeTree(child.add(path).addChar('/').add(entry->d_name).c_str());
      }
      closedir(dir);
    }
    rmdir(path);
  } else {
    unlink(path);
  }
#endif
}

// A null value removes the variable.
bool setEnvironment(const char* name, const char* value) {
#if defined(_WIN32)
  return SetEnvironmentVariableA(name, value) != 0;
#else
  return (value != nullptr ? setenv(name, value, 1) : unsetenv(name)) == 0;
#endif
}

bool getEnvironment(const char* name, tText& out) {
  out.clear();
#if defined(_WIN32)
  char value[512];
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  // A result of 512 or more means the value did not fit; with the terminator counted, 511
  // characters is the longest value returned.
  if (n == 0 || n >= sizeof value) return false;
  out.add(value);
  return true;
#else
  const char* value = getenv(name);
  if (value == nullptr) return false;
  out.add(value);
  return true;
#endif
}

tConfiguration::tConfiguration(const tScratch& scratch) {
  (void)scratch;  // the registry needs no file
#if !defined(_WIN32)
  scratch.join("configuration.reg", store_);
  setEnvironment("ZORAKU_REGISTRY", store_.c_str());
#endif
  clear();
}

#if defined(_WIN32)
namespace {

// Both views of a 64-bit registry, as the .reg store holds both: a 64-bit process reads the
// directories from the native view and the timeout from the 32-bit one. On a 32-bit system
// both flags name the one registry there is.
const REGSAM kViews[2] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};

// Tries both views even if the first one fails, and returns true only when both took the value.
bool setValueInViews(const char* key, const char* name, DWORD type, const BYTE* data, DWORD size) {
  bool ok = true;
  for (REGSAM view : kViews) {
    HKEY handle;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE | view, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS) {
      ok = false;
      continue;
    }
    // The call stands left of "&& ok" so that an earlier failure cannot skip it.
    ok = RegSetValueExA(handle, name, 0, type, data, size) == ERROR_SUCCESS && ok;
    RegCloseKey(handle);
  }
  return ok;
}

}  // namespace
#endif

// On POSIX this also creates the store, leaving just the header line that a .reg text starts with.
void tConfiguration::clear() {
#if defined(_WIN32)
  for (REGSAM view : kViews) {
    HKEY software;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_ALL_ACCESS | view, &software) ==
        ERROR_SUCCESS) {
      RegDeleteTreeA(software, "Corvane");
      RegCloseKey(software);
    }
  }
#else
  int fd = open(store_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) {
    writeAll(fd, "Windows Registry Editor Version 5.00\n");
    close(fd);
  }
#endif
}

bool tConfiguration::append(const char* key, const char* line) {
#if defined(_WIN32)
  (void)key;
  (void)line;
  return false;
#else
  // Opened without O_CREAT, so the file must already have been made by clear().
  int fd = open(store_.c_str(), O_WRONLY | O_APPEND);
  if (fd < 0) return false;
  // Both views: a 64-bit process reads the directories from the native one.
  bool ok = true;
  for (int view = 0; view < 2; ++view) {
    tText section;
    section.add("\n[HKEY_LOCAL_MACHINE\\");
    // Pass 1 puts the 32-bit node after the first component: SOFTWARE\Foo becomes
    // SOFTWARE\WOW6432Node\Foo. The 9 is the length of "SOFTWARE\", and the next branch drops as
    // many characters for other spellings such as "Software\", so keys must begin with that
    // component.
    if (view == 1 && startsWith(key, "SOFTWARE\\")) {
      section.add("SOFTWARE\\WOW6432Node\\").add(key + 9);
    } else if (view == 1) {
      section.add("Software\\WOW6432Node\\").add(key + 9);
    } else {
      section.add(key);
    }
    section.add("]\n").add(line).addChar('\n');
    ok = writeAll(fd, section.c_str()) && ok;
  }
  return close(fd) == 0 && ok;
#endif
}

bool tConfiguration::setText(const char* key, const char* name, const char* value) {
#if defined(_WIN32)
  // The size of a REG_SZ value includes its terminating NUL, hence the + 1.
  return setValueInViews(key, name, REG_SZ, reinterpret_cast<const BYTE*>(value),
                         static_cast<DWORD>(length(value) + 1));
#else
  tText line;
  line.addChar('"').add(name).add("\"=\"");
  for (const char* c = value; *c != '\0'; ++c) {
    // Quotes and backslashes are special inside a quoted .reg string, so C:\a is stored as C:\\a.
    // The name is written as given.
    if (*c == '\\' || *c == '"') line.addChar('\\');
    line.addChar(*c);
  }
  line.addChar('"');
  return append(key, line.c_str());
#endif
}

bool tConfiguration::setNumber(const char* key, const char* name, uint32_t value) {
#if defined(_WIN32)
  DWORD number = value;
  return setValueInViews(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                         sizeof number);
#else
  tText line;
  // The dword form is hexadecimal with eight digits: 256 is written as dword:00000100.
  line.addChar('"').add(name).add("\"=dword:").addUnsigned(value, 16, 8);
  return append(key, line.c_str());
#endif
}

}  // namespace zcheck
