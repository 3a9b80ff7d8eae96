// The parser of registry text (.reg export format): one pass over the bytes as they are, linear
// in the size of the text, with no memory of its own. It reports what the text says in file
// order: each key header and each value line, as spans of the text that the readers below
// decode on demand. It does not decide what the text means for a registry (which key exists,
// which value wins); the store does that (registry_store.h).
//
// Encodings: UTF-16LE with its byte order mark, or UTF-8 with or without one. The text is
// malformed at the first unit that breaks the format: invalid UTF-8, a zero unit, an unpaired
// surrogate in UTF-16 (the same code point is invalid in UTF-8 too), or a line the format does
// not allow.
#ifndef ZORAKU_SRC_STORE_REGISTRY_TEXT_H
#define ZORAKU_SRC_STORE_REGISTRY_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include <zoraku/containers.h>
#include <zoraku/types.h>

namespace nZORAK100 {
namespace nRegistryText {

// Whether a value type holds text: REG_SZ (1), REG_EXPAND_SZ (2), REG_MULTI_SZ (7).
inline bool isTextType(u32 type) { return type == 1 || type == 2 || type == 7; }

// Units of the text as written: count bytes of UTF-8, or count UTF-16LE units (2 × count
// bytes) when wide.
struct tSpan {
  const uint8_t* start;
  size_t count;
  bool wide;
};

enum tValueForm {
  kFormRemove,  // "name"=-
  kFormQuoted,  // "text": the span holds what lies between the quotes, escapes undone later
  kFormDword,   // dword:
  kFormHex      // hex: and hex(N): the span runs from the first byte to the list's last unit
};

struct tValue {
  tValueForm form;
  u32 type;         // 0 for a removal
  u32 dword;        // kFormDword
  size_t hexBytes;  // kFormHex: the number of bytes of the list
  bool eightBit;    // kFormHex of a text type in a REGEDIT4 file: the bytes are UTF-8 text
  tSpan span;
};

enum tKeyInterest {
  kSkipValues,  // the values of this key are not wanted
  kWantValues,  // report the value lines of this key
  kStopParse
};

// What the parse found, in file order; spans point into the text. A handler answers
// kStopParse / false to stop the parse.
class tRegistryLineHandler {
 public:
  // A key header "[path]" (remove: "[-path]"): the span holds the text between the brackets
  // (after the '-'), separators as written. A removed key's value lines are never reported
  // (the registry editor ignores them).
  virtual tKeyInterest onKey(const tSpan& path, bool remove) = 0;
  // A value line of the key of the last header; name is the quoted name's inside, empty for
  // the default value "@" (then isDefault).
  virtual bool onValue(const tSpan& name, bool isDefault, const tValue& value) = 0;

 protected:
  ~tRegistryLineHandler() = default;
};

enum tParseResult {
  kParseOk = 0,
  kParseMalformed,    // the text breaks the format; nothing after the fault was reported
  kParseOutOfMemory,  // a scratch buffer could not get memory (parseRegistryText only)
  kParseStopped       // the handler answered stop
};

struct tParseError {
  size_t line;    // 1-based line of the fault (kParseMalformed), else 0
  size_t column;  // 1-based character (code point) of the fault in its line, else 0
};

// The one pass. trusted: the text is known well-formed (a scan of the same bytes answered
// kParseOk before), so the lines of keys whose values are not wanted are skipped unread, and
// a nonzero resumeAt (the offset of a byte of a line) starts the walk at that line, after the
// first. error may be null.
tParseResult scanRegistryText(const uint8_t* text, size_t size, tRegistryLineHandler& handler,
                              bool trusted, tParseError* error, size_t resumeAt = 0);

// ---- Readers of the spans of a well-formed text ----

// UTF-16 units of a span, one by one: a quoted span with its escapes undone, a key path with
// its components separated by single backslashes and empty components dropped.
class tUnitReader {
 public:
  enum tKind { kPlain, kQuoted, kKeyPath };
  tUnitReader(const tSpan& span, tKind kind);
  // False at the end.
  bool next(tWChar& unit) {
    // Most units are ASCII other than the backslash: those stand for themselves.
    if (!lowPending_ && !separatorPending_ && at_ < span_.count) {
      uint32_t u =
          span_.wide ? static_cast<uint32_t>(span_.start[2 * at_] | (span_.start[2 * at_ + 1] << 8))
                     : span_.start[at_];
      if (u < 0x80 && u != '\\') {
        ++at_;
        inComponent_ = true;
        unit = static_cast<tWChar>(u);
        return true;
      }
    }
    return nextSlow(unit);
  }

 private:
  bool nextSlow(tWChar& unit);
  bool raw(uint32_t& unit);
  const tSpan span_;
  const tKind kind_;
  size_t at_;
  bool lowPending_;
  tWChar low_;
  bool inComponent_;  // kKeyPath: a component has been read
  bool separatorPending_;
};

// Whether a quoted span reads as the units given, letters compared as unicode_text.h folds them.
bool quotedEqualsIgnoringCase(const tSpan& quoted, const tWChar* units, size_t length);

// The value's data as the registry holds it, byte by byte: text as UTF-16LE (a quoted text
// with its terminating zero unit), a dword as four little-endian bytes, hex as its bytes.
// out may be null to count; answers the number of bytes, writing at most room of them.
size_t writeValueData(const tValue& value, uint8_t* out, size_t room);
// The data of a text type in UTF-8, as the narrow registry call answers it (each unpaired
// surrogate of the data as U+FFFD, a zero unit as one zero byte, an odd last byte dropped).
size_t writeValueTextUtf8(const tValue& value, uint8_t* out, size_t room);

// ---- The decoded form, for callers that want names and data in hand ----

// Names and data decoded: path holds the components of the header separated by single
// backslashes, the root first, empty components dropped ("HKEY_LOCAL_MACHINE\SOFTWARE\x").
// Text data arrives as UTF-16LE bytes; a "text" value ends in a zero unit. Pointers are valid
// during the call only. A handler answers false to stop the parse.
class tRegistryTextHandler {
 public:
  virtual bool onKey(const tWChar* path, size_t length, bool remove) = 0;
  virtual bool onValue(const tWChar* name, size_t nameLength, bool remove, u32 type,
                       const uint8_t* data, size_t size) = 0;

 protected:
  ~tRegistryTextHandler() = default;
};

// scanRegistryText with every line decoded into scratch buffers reused from line to line.
tParseResult parseRegistryText(const uint8_t* text, size_t size, tRegistryTextHandler& handler,
                               tParseError* error);

}  // namespace nRegistryText
}  // namespace nZORAK100

#endif
