// The tool's OS calls on Windows: wide calls throughout, so that no text ever passes the
// ANSI code page's best-fit conversion on its way in or out.
#include <shellapi.h>
#include <stdlib.h>
#include <windows.h>

#include <zoraku/filesystem.h>

#include "library_text.h"
#include "system.h"
#include "text.h"

namespace nZorakuTool {
namespace nSystem {

namespace {

std::u16string fromWide(const wchar_t* text, size_t size) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), size);
}

std::wstring toWide(const std::string& text) {
  const std::u16string wide = utf16FromUtf8(text);
  return std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size());
}

HANDLE handleOf(tStream stream) {
  return GetStdHandle(stream == kStdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// A path beyond the classic limit, in the form that lifts it (\\?\C:\..., \\?\UNC\...).
std::wstring extendedPath(const std::wstring& path) {
  // A device form (\\?\, \\.\, the NT form \??\) is taken by the system as it stands.
  if (path.size() < MAX_PATH - 12 || path.compare(0, 4, L"\\\\?\\") == 0 ||
      path.compare(0, 4, L"\\\\.\\") == 0 || path.compare(0, 4, L"\\??\\") == 0) {
    return path;
  }
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace

std::vector<std::string> arguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> utf8;
  if (wide == nullptr) return utf8;
  for (int i = 0; i < count; ++i) utf8.push_back(utf8FromUtf16(fromWide(wide[i], wcslen(wide[i]))));
  LocalFree(wide);
  return utf8;
}

bool isConsole(tStream stream) {
  DWORD mode = 0;
  return GetConsoleMode(handleOf(stream), &mode) != 0;
}

int writeAll(tStream stream, const char* text, size_t size) {
  const HANDLE handle = handleOf(stream);
  if (isConsole(stream)) {
    const std::wstring wide = toWide(std::string(text, size));
    for (size_t at = 0; at < wide.size();) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - at, 16384));
      if (!WriteConsoleW(handle, wide.data() + at, chunk, &written, nullptr)) {
        return static_cast<int>(GetLastError());
      }
      at += written;
    }
    return 0;
  }
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
    if (!WriteFile(handle, text, chunk, &written, nullptr)) {
      return static_cast<int>(GetLastError());
    }
    if (written == 0) return ERROR_WRITE_FAULT;
    text += written;
    size -= written;
  }
  return 0;
}

int closeStdout(bool nothingWritten) {
  const HANDLE handle = handleOf(kStdout);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return nothingWritten ? 0 : ERROR_INVALID_HANDLE;
  }
  // A file's data that the system still holds is not lost on close; nothing to wait for.
  return 0;
}

std::string errorText(int osError) {
  // The library's own code in a tree removal's report: no system text exists for it.
  if (static_cast<nZORAK100::u32>(osError) == nZORAK100::kTreeErrorStillPresent) {
    return "still present after the delete; another program may hold it open, or the system "
           "did not carry the delete out";
  }
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(osError), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text;
  if (length != 0 && message != nullptr) text = utf8FromUtf16(fromWide(message, length));
  if (message != nullptr) LocalFree(message);
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text.empty() ? "system error " + std::to_string(osError) : text;
}

int lastError() { return static_cast<int>(GetLastError()); }
void clearLastError() { SetLastError(0); }

tProbe probeEntry(const std::string& path) {
  if (GetFileAttributesW(extendedPath(toWide(path)).c_str()) != INVALID_FILE_ATTRIBUTES) {
    return {kProbeExists, 0};
  }
  const int error = static_cast<int>(GetLastError());
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    // Under Wine a host link whose target is missing is no entry to GetFileAttributes; the
    // library still sees the link, and the removal is its to refuse.
    if (nZORAK100::pathExists(toLibraryWide(path)) != 0) return {kProbeExists, 0};
    return {kProbeMissing, error};
  }
  return {kProbeFailed, error};
}

int directoryOpenError(const std::string& path) {
  std::wstring search = toWide(path);
  if (!search.empty() && search.back() != L'\\' && search.back() != L'/') search += L'\\';
  search += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE handle = FindFirstFileW(extendedPath(search).c_str(), &found);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // An empty match is still an open directory.
    return error == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(error);
  }
  FindClose(handle);
  return 0;
}

bool isReadOnlyFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(extendedPath(toWide(path)).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string currentDirectory() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return std::string();
  std::wstring wide(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, &wide[0]);
  if (length == 0 || length >= needed) return std::string();
  return utf8FromUtf16(fromWide(wide.data(), length));
}

bool isRootDirectory(const std::string&) { return false; }

bool narrowPath(const std::string& path, std::string& narrow) {
  narrow.clear();
  if (path.empty()) return true;
  const std::wstring wide = toWide(path);
  if (utf8FromUtf16(fromWide(wide.data(), wide.size())) != path) return false;
  const UINT codePage = GetACP();
  if (codePage == CP_UTF8) {
    // Only the lone surrogates of a Windows name have no UTF-8 form.
    for (size_t at = 0; at < path.size(); at += decodeUtf8(path, at).length) {
      if (decodeUtf8(path, at).length == 0) return false;
    }
    narrow = path;
    return true;
  }
  BOOL usedDefault = FALSE;
  const int size =
      WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                          static_cast<int>(wide.size()), nullptr, 0, nullptr, &usedDefault);
  if (size <= 0 || usedDefault) return false;
  narrow.assign(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                      &narrow[0], size, nullptr, &usedDefault);
  // The way back must give the same characters, or the system would open another entry.
  if (usedDefault || fromNarrow(narrow) != path) {
    narrow.clear();
    return false;
  }
  return true;
}

bool freeOfLookAlikes(const std::string& path) {
  const UINT codePage = GetACP();
  if (codePage == CP_UTF8 || codePage == CP_UTF7) return true;  // no best-fit there
  const std::wstring wide = toWide(path);
  for (size_t at = 0; at < wide.size();) {
    const int units =
        at + 1 < wide.size() && IS_HIGH_SURROGATE(wide[at]) && IS_LOW_SURROGATE(wide[at + 1]) ? 2
                                                                                              : 1;
    char narrow[8];
    BOOL usedDefault = FALSE;
    const int bytes = WideCharToMultiByte(codePage, 0, wide.data() + at, units, narrow,
                                          sizeof narrow, nullptr, &usedDefault);
    if (bytes > 0 && !usedDefault) {
      // Converted: the way back gives the character itself, or it was a substitute.
      wchar_t back[4];
      const int length = MultiByteToWideChar(codePage, 0, narrow, bytes, back, 4);
      const bool substituted = length != units || wide.compare(at, units, back, units) != 0;
      const bool fullWidthTwin = units == 1 && wide[at] >= 0xFF01 && wide[at] <= 0xFF5E;
      const bool syntax =
          bytes == 1 && std::string("\\/.:*?\"<>|").find(narrow[0]) != std::string::npos;
      if (substituted && (fullWidthTwin || syntax)) return false;
    }
    at += units;
  }
  return true;
}

std::string fromNarrow(const std::string& narrow) {
  if (narrow.empty()) return narrow;
  const int size =
      MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
  if (size <= 0) return narrow;
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), &wide[0], size);
  return utf8FromUtf16(fromWide(wide.data(), wide.size()));
}

std::string narrowCodePageName() { return "code page " + std::to_string(GetACP()); }

tOtherView dwordInSixtyFourBitView(const std::string& key, const std::string& name) {
  // A 64-bit process, and a 32-bit one on 64-bit Windows, have another view than the 32-bit one
  // the timeout is read from; on 32-bit Windows the flag is ignored and the one view is the
  // one the library reads.
  BOOL wow64 = FALSE;
  const bool process64 = sizeof(void*) == 8;
  if (!process64 && (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)) {
    return kOtherViewNone;
  }
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, toWide(key).c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                    &opened) != ERROR_SUCCESS) {
    return kOtherViewNone;
  }
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  const LONG result = RegQueryValueExW(opened, toWide(name).c_str(), nullptr, &type,
                                       reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(opened);
  return result == ERROR_SUCCESS && type == REG_DWORD ? kOtherViewHoldsDword : kOtherViewNone;
}

std::string platformSource() { return "GetVersionExA and IsWow64Process"; }

void setEnvironment(const std::string& name, const std::string& value) {
  // The C runtime's own copy, which getenv in the DLLs (the same msvcrt) reads.
  _wputenv(toWide(name + "=" + value).c_str());
}

bool windowsPaths() { return true; }

}  // namespace nSystem
}  // namespace nZorakuTool
