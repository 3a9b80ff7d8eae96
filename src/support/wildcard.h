// The wildcard matcher behind the directory search where the OS has no Windows file search
// (POSIX). It keeps the Windows rules that callers rely on:
//   '*'      any run of characters, the empty run included;
//   '?'      exactly one character;
//   "*.*"    as the whole pattern, every name (with or without a dot);
//   anything else matches itself exactly, case included.
// A character is one UTF-16 unit in wide text and one UTF-8 sequence in narrow text (a lead
// byte with its continuation bytes, checked for shape only); a byte that starts no complete
// sequence counts as a character of its own. The DOS forms of the Windows search are not
// reproduced: a '?' never matches nothing, and "*." is an ordinary pattern.
//
// Standalone on purpose: no OS, no allocation, so that it can be tested on its own.
#ifndef ZORAKU_SRC_SUPPORT_WILDCARD_H
#define ZORAKU_SRC_SUPPORT_WILDCARD_H

#include <stddef.h>

#include <zoraku/types.h>

namespace nZORAK100 {
namespace nFs {

bool matchesWildcard(const char* pattern, size_t patternLength, const char* name,
                     size_t nameLength) noexcept;
bool matchesWildcard(const tWChar* pattern, size_t patternLength, const tWChar* name,
                     size_t nameLength) noexcept;

}  // namespace nFs
}  // namespace nZORAK100

#endif
