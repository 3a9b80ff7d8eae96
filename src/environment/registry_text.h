// The parser of registry text: the .reg export format that the configuration store is kept in
// (docs/configuration-store.md describes the format and what counts as malformed).
//
// The parser is a function over a byte buffer; it never reads outside it, keeps no state
// between calls and takes time linear in the size of the text. It reports what the text says
// in file order: each key header and each value line, with names and data decoded. It does
// not decide what the text means for a registry (which key exists, which value wins); the
// store does that (registry_store.h).
#ifndef ZORAKU_SRC_ENVIRONMENT_REGISTRY_TEXT_H
#define ZORAKU_SRC_ENVIRONMENT_REGISTRY_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include <zoraku/types.h>

namespace nZORAK100 {
namespace nRegistryText {

// What the parse found, in file order. Pointers are valid during the call only. A handler
// answers false to stop the parse.
class tRegistryTextHandler {
 public:
  // A key header "[path]" (remove: "[-path]"). path holds the components of the header
  // separated by single backslashes, the root first, empty components dropped:
  // "HKEY_LOCAL_MACHINE\SOFTWARE\Corvane".
  virtual bool onKey(const tWChar* path, size_t length, bool remove) = 0;
  // A value line of the key of the last header; name is empty for the default value "@".
  // remove: "name"=-, with type 0 and no data. Text data ("text", and hex(1), hex(2),
  // hex(7) of a REGEDIT4 file) arrives as UTF-16LE bytes; a "text" value ends in a zero unit.
  // Value lines under a "[-path]" header are not reported (the registry editor ignores them).
  virtual bool onValue(const tWChar* name, size_t nameLength, bool remove, u32 type,
                       const uint8_t* data, size_t size) = 0;

 protected:
  ~tRegistryTextHandler() = default;
};

enum tParseResult {
  kParseOk = 0,
  kParseMalformed,    // the text breaks the format; nothing after the fault was reported
  kParseOutOfMemory,  // a scratch buffer could not get memory
  kParseStopped       // the handler answered false
};

struct tParseError {
  size_t line;  // 1-based line of the fault (kParseMalformed), else 0
};

// Parses size bytes of registry text: UTF-16LE with its byte order mark, or UTF-8 with or
// without one. error may be null.
tParseResult parseRegistryText(const uint8_t* text, size_t size, tRegistryTextHandler& handler,
                               tParseError* error);

}  // namespace nRegistryText
}  // namespace nZORAK100

#endif
