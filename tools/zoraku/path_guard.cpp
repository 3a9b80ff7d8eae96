#include "path_guard.h"

#include "library_text.h"
#include "system.h"

namespace nZorakuTool {

namespace {

bool isSeparator(char c, bool windows) { return c == '/' || (windows && c == '\\'); }

bool onlySeparators(const std::string& text, size_t from, bool windows) {
  for (size_t i = from; i < text.size(); ++i) {
    if (!isSeparator(text[i], windows)) return false;
  }
  return true;
}

// The end of the component that starts at from.
size_t componentEnd(const std::string& text, size_t from, bool windows) {
  while (from < text.size() && !isSeparator(text[from], windows)) ++from;
  return from;
}

size_t skipSeparators(const std::string& text, size_t from, bool windows) {
  while (from < text.size() && isSeparator(text[from], windows)) ++from;
  return from;
}

// On Windows the system drops trailing dots and spaces from a last component, so a name of
// spaces only ("sub\ ") names the directory itself, as "sub\." does.
bool isDotName(const std::string& name, bool windows) {
  if (name == "." || name == "..") return true;
  if (!windows || name.empty()) return false;
  return name.find_first_not_of(". ") == std::string::npos;
}

bool sameWord(const std::string& text, size_t from, size_t end, const char* word) {
  size_t length = std::char_traits<char>::length(word);
  if (end - from != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if ((text[from + i] | 0x20) != (word[i] | 0x20)) return false;
  }
  return true;
}

bool startsWithPrefix(const std::string& text, char middle) {
  return text.size() >= 4 && isSeparator(text[0], true) && isSeparator(text[1], true) &&
         text[2] == middle && isSeparator(text[3], true);
}

// The NT form \??\, which the system takes as it stands, as it takes \\?\. Only with
// backslashes: with slashes it is an ordinary path to the system.
bool startsWithNtPrefix(const std::string& text) {
  return text.size() >= 4 && text[0] == '\\' && text[1] == '?' && text[2] == '?' && text[3] == '\\';
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

tRefusal judgeRemovalTop(const std::string& path, bool windows) {
  if (path.empty()) return kRefusalNone;  // the library answers that one
  size_t rest = 0;                        // where the part below any root begins
  if (windows) {
    bool unc = false;
    if (startsWithPrefix(path, '?') || startsWithPrefix(path, '.') || startsWithNtPrefix(path)) {
      rest = 4;
      // The system reads the UNC of \\?\UNC\ (and \??\UNC\) in any case ("Unc" too).
      if (path.size() >= rest + 3 && (path[rest] | 0x20) == 'u' && (path[rest + 1] | 0x20) == 'n' &&
          (path[rest + 2] | 0x20) == 'c' &&
          (path.size() == rest + 3 || isSeparator(path[rest + 3], true))) {
        unc = true;
        rest += 3;
      }
    } else if (path.size() >= 2 && isSeparator(path[0], true) && isSeparator(path[1], true)) {
      unc = true;
      rest = 2;
    }
    if (unc) {
      // \\server\share: both names are the root; what follows them is the path below.
      rest = skipSeparators(path, rest, true);
      rest = componentEnd(path, rest, true);
      rest = skipSeparators(path, rest, true);
      rest = componentEnd(path, rest, true);
      if (onlySeparators(path, rest, true)) return kRefusalRoot;
    } else if (rest == 4 && !(path.size() >= 6 && isLetter(path[4]) && path[5] == ':')) {
      // A device form names a volume first (\\?\Volume{...}\, or through the object
      // namespace \\?\GLOBALROOT\??\C:\ and \\?\GLOBALROOT\Device\HarddiskVolume1\): that
      // name and nothing below it is the volume's root.
      size_t end = componentEnd(path, rest, true);
      if (sameWord(path, rest, end, "GLOBALROOT")) {
        rest = skipSeparators(path, end, true);
        end = componentEnd(path, rest, true);
        if (sameWord(path, rest, end, "??") || sameWord(path, rest, end, "GLOBAL??") ||
            sameWord(path, rest, end, "DosDevices") || sameWord(path, rest, end, "Device")) {
          rest = skipSeparators(path, end, true);
          end = componentEnd(path, rest, true);
        }
      }
      if (end > rest && onlySeparators(path, end, true)) return kRefusalRoot;
    } else if (path.size() >= rest + 2 && isLetter(path[rest]) && path[rest + 1] == ':') {
      rest += 2;
      // "C:" is the drive's current directory; "\\?\C:" and "\??\C:" name the volume itself.
      if (rest == path.size()) return rest > 2 ? kRefusalRoot : kRefusalDot;
    }
  }
  if (onlySeparators(path, rest, windows)) return kRefusalRoot;
  size_t end = path.size();
  while (end > rest && isSeparator(path[end - 1], windows)) --end;
  size_t begin = end;
  while (begin > rest && !isSeparator(path[begin - 1], windows)) --begin;
  return isDotName(path.substr(begin, end - begin), windows) ? kRefusalDot : kRefusalNone;
}

std::string removalRefusal(const std::string& path) {
  tRefusal refusal = judgeRemovalTop(path, nSystem::windowsPaths());
  if (refusal == kRefusalNone && nSystem::isRootDirectory(path)) refusal = kRefusalRoot;
  switch (refusal) {
    case kRefusalDot:
      return "refusing to remove '.' or '..' directory: skipping " + quotedPath(path);
    case kRefusalRoot:
      return "refusing to remove the root directory: skipping " + quotedPath(path);
    case kRefusalNone:
      break;
  }
  return std::string();
}

std::string anchoredPath(const std::string& path, const std::string& cwd, bool windows) {
  if (path.empty() || cwd.empty() || isLetter(path[0]) || path[0] == '/' || path[0] == '\\') {
    return path;
  }
  const bool closed = isSeparator(cwd[cwd.size() - 1], windows);
  return cwd + (closed ? "" : windows ? "\\" : "/") + path;
}

std::string anchoredPath(const std::string& path) {
  return anchoredPath(path, nSystem::currentDirectory(), nSystem::windowsPaths());
}

}  // namespace nZorakuTool
