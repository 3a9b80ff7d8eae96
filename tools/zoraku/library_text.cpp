/*
 * Converts text between the tool's UTF-8 strings and the library's own, refusing a path that would
 * not arrive unchanged. toLibraryPath checks the path, then builds the library string through
 * toLibraryWide on Windows or toLibraryText elsewhere; fromLibraryPath takes the matching way
 * back. Refusals and lack of memory both leave as std::runtime_error, so a caller never receives a
 * partial path.
 */
#include "library_text.h"

#include <stdexcept>

#include "system.h"
#include "text.h"

namespace nZorakuTool {

nZORAK100::tString toLibraryText(const std::string& text) {
  nZORAK100::tString converted(text.data(), text.size());
  if (converted.isAllocationFailed()) throw std::runtime_error("out of memory");
  return converted;
}

std::string fromLibraryText(const nZORAK100::tString& text) {
  // Passing the size keeps any NUL characters inside the text.
  return std::string(text.c_str(), text.size());
}

namespace {
std::string notExactly(const std::string& path) {
  return quotedPath(path) + " cannot be passed on exactly: it holds characters that the " +
         nSystem::narrowCodePageName() +
         " lacks or would replace by look-alikes, so another entry could be reached";
}
}  // namespace

tLibraryPath toLibraryPath(const std::string& path) {
#if defined(_WIN32)
  // Any name reaches the wide calls exactly; a look-alike of path syntax or of another name
  // is still refused, as narrow programs would read it otherwise.
  if (!nSystem::freeOfLookAlikes(path)) throw std::runtime_error(notExactly(path));
  return toLibraryWide(path);
#else
  std::string narrow;
  // narrow is used only after narrowPath has accepted the path.
  if (!nSystem::narrowPath(path, narrow)) throw std::runtime_error(notExactly(path));
  return toLibraryText(narrow);
#endif
}

std::string fromLibraryPath(const tLibraryPath& path) {
#if defined(_WIN32)
  return fromLibraryWide(path);
#else
  return fromLibraryText(path);
#endif
}

nZORAK100::tWString toLibraryWide(const std::string& text) {
  const std::u16string wide = utf16FromUtf8(text);
  // The size counts UTF-16 units, not characters or bytes: a character outside the basic plane
  // counts as two.
  nZORAK100::tWString converted(reinterpret_cast<const nZORAK100::tWChar*>(wide.data()),
                                wide.size());
  if (converted.isAllocationFailed()) throw std::runtime_error("out of memory");
  return converted;
}

std::string fromLibraryWide(const nZORAK100::tWString& text) {
  return utf8FromUtf16(
      std::u16string(reinterpret_cast<const char16_t*>(text.c_str()), text.size()));
}

std::string quotedPath(const std::string& path) {
  const std::string shown = displayText(path);
  // Text that displayText changed is returned without a second pair of quotes.
  return shown == path ? "'" + path + "'" : shown;
}

}  // namespace nZorakuTool
