// The parser of registry text (.reg export format).
//
// The bytes are read as they are, in the text's own encoding: an untrusted scan first finds
// the first unit the encoding rejects (a word at a time over ASCII), then walks the lines
// before it. Every unit is looked at a bounded number of times and nothing is copied, so the
// work is linear in the size of the text and needs no memory; the spans it reports are decoded
// only when a caller asks (the readers below).
#include "store/registry_text.h"

#include <string.h>

// Every x86 CPU the library runs on has SSE2, but the i686 build does not assume it; this file
// alone (integer work only) may.
#if defined(__i386__) && !defined(__SSE2__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC target("sse2")
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "store/unicode_text.h"
#include "support/utf.h"

namespace nZORAK100 {
namespace nRegistryText {

namespace {

const u32 kTypeText = 1;
const u32 kTypeBinary = 3;
const u32 kTypeDword = 4;

const char kVersion5Header[] = "Windows Registry Editor Version 5.00";
const char kVersion4Header[] = "REGEDIT4";

bool isBlank(uint32_t unit) { return unit == ' ' || unit == '\t'; }
bool isLineEnd(uint32_t unit) { return unit == '\r' || unit == '\n'; }
using nUtf::isHighSurrogate;
using nUtf::isLowSurrogate;

struct tHexTable {
  int8_t value[128];
  tHexTable() {
    for (int i = 0; i < 128; ++i) {
      value[i] = static_cast<int8_t>(i >= '0' && i <= '9'   ? i - '0'
                                     : i >= 'a' && i <= 'f' ? i - 'a' + 10
                                     : i >= 'A' && i <= 'F' ? i - 'A' + 10
                                                            : -1);
    }
  }
};
const tHexTable kHex;

inline int hexDigit(uint32_t unit) { return unit < 128 ? kHex.value[unit] : -1; }

// Word-at-a-time search (8 bytes of UTF-8 per step): the bytes of a word equal to b.
const uint64_t kOnes = 0x0101010101010101ull;
const uint64_t kHighs = 0x8080808080808080ull;
inline uint64_t bytesEqual(uint64_t word, uint8_t b) {
  uint64_t x = word ^ (kOnes * b);
  return (x - kOnes) & ~x & kHighs;
}
// The first index from at below end whose byte is one of a or b, else end. SSE2 is part of
// both x86 targets' base, 16 bytes a step; other CPUs take 8 a step in a word.
inline size_t findEither(const uint8_t* text, size_t at, size_t end, uint8_t a, uint8_t b) {
#if defined(__SSE2__)
  const __m128i wantA = _mm_set1_epi8(static_cast<char>(a));
  const __m128i wantB = _mm_set1_epi8(static_cast<char>(b));
  while (end - at >= 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    int hits =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, wantA), _mm_cmpeq_epi8(block, wantB)));
    if (hits != 0) return at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
    at += 16;
  }
#endif
  while (end - at >= 8) {
    uint64_t word;
    memcpy(&word, text + at, 8);
    uint64_t hits = bytesEqual(word, a) | bytesEqual(word, b);
    if (hits != 0) {
      // The lowest flagged byte is exact (borrows only run upward from a true match).
      return at + static_cast<size_t>(__builtin_ctzll(hits) / 8);
    }
    at += 8;
  }
  while (at < end && text[at] != a && text[at] != b) ++at;
  return at;
}

// The units of a text: bytes of UTF-8, or little-endian 16-bit units.
template <bool kWide>
struct tUnits {
  const uint8_t* bytes;
  uint32_t operator[](size_t i) const {
    return kWide ? static_cast<uint32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)) : bytes[i];
  }
};

uint32_t unitAt(const tSpan& span, size_t i) {
  return span.wide ? static_cast<uint32_t>(span.start[2 * i] | (span.start[2 * i + 1] << 8))
                   : span.start[i];
}

// Length of the UTF-8 sequence at text[i] when it is well-formed (no overlong form, no
// surrogate, nothing above U+10FFFF) and no zero byte, else 0.
inline size_t utf8SequenceAt(const uint8_t* text, size_t size, size_t i) {
  uint32_t point;
  return text[i] != 0 ? nUtf::readUtf8(text + i, size - i, &point) : 0;
}

// The first byte of UTF-8 text that is a zero or starts an ill-formed sequence, else size.
size_t firstUtf8Fault(const uint8_t* text, size_t size) {
  size_t i = 0;
  while (i < size) {
    // Blocks of ASCII with no zero byte, in a loop of their own.
#if defined(__SSE2__)
    while (size - i >= 16) {
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      if (_mm_movemask_epi8(_mm_or_si128(block, _mm_cmpeq_epi8(block, _mm_setzero_si128()))) != 0) {
        break;
      }
      i += 16;
    }
#endif
    while (size - i >= 8) {
      uint64_t word;
      memcpy(&word, text + i, 8);
      if (((word | ((word - kOnes) & ~word)) & kHighs) != 0) break;
      i += 8;
    }
    if (i == size) break;
    size_t length = utf8SequenceAt(text, size, i);
    if (length == 0) return i;
    i += length;
  }
  return size;
}

// The first UTF-16 unit that is a zero or an unpaired surrogate, else count.
size_t firstUtf16Fault(const uint8_t* bytes, size_t count) {
  tUnits<true> units = {bytes};
  for (size_t i = 0; i < count; ++i) {
    uint32_t unit = units[i];
    if (unit == 0 || isLowSurrogate(unit)) return i;
    if (isHighSurrogate(unit)) {
      if (i + 1 >= count || !isLowSurrogate(units[i + 1])) return i;
      ++i;
    }
  }
  return count;
}

// Incremental UTF-8 check of the bytes of a REGEDIT4 text value (zero bytes allowed there).
class tUtf8Check {
 public:
  tUtf8Check() : have_(0), need_(0), bytes_{0, 0, 0, 0} {}
  bool add(uint8_t byte) {
    bytes_[have_++] = byte;
    if (have_ == 1) {
      if (byte == 0 || byte < 0x80) {
        have_ = 0;
        return true;
      }
      need_ = byte >= 0xC2 && byte <= 0xDF   ? 2
              : byte >= 0xE0 && byte <= 0xEF ? 3
              : byte >= 0xF0 && byte <= 0xF4 ? 4
                                             : 0;
      return need_ != 0;
    }
    if ((byte & 0xC0) != 0x80) return false;
    if (have_ < need_) return true;
    have_ = 0;
    return utf8SequenceAt(bytes_, need_, 0) == need_;
  }
  bool complete() const { return have_ == 0; }
  // Units of the text checked so far.
  size_t units = 0;

 private:
  size_t have_;
  size_t need_;
  uint8_t bytes_[4];
};

size_t lineStartOf(const uint8_t* bytes, bool wide, size_t at) {
  while (at > 0) {
    uint32_t u = wide ? static_cast<uint32_t>(bytes[2 * (at - 1)] | (bytes[2 * at - 1] << 8))
                      : bytes[at - 1];
    if (isLineEnd(u)) break;
    --at;
  }
  return at;
}

enum tStep { kStepOk, kStepMalformed, kStepStopped };

template <bool kWide>
class tScanner {
 public:
  tScanner(const uint8_t* bytes, size_t count, tRegistryLineHandler& handler, bool trusted)
      : units_{bytes},
        count_(count),
        next_(0),
        lineNumber_(0),
        line_(0),
        length_(0),
        handler_(handler),
        trusted_(trusted),
        version5_(true),
        key_(kNoKey),
        faultAt_(0),
        hitEnd_(false) {}

  tStep run(size_t resumeAt) {
    tStep step = parseHeader();
    if (step == kStepOk && resumeAt > next_ && resumeAt < count_) {
      next_ = lineStartOf(units_.bytes, kWide, resumeAt);
    }
    while (step == kStepOk) {
      const bool skipping = trusted_ && (key_ == kInSkippedKey || key_ == kInRemovedKey);
      if (skipping && !kWide) {
        if (!nextHeaderLine()) break;
        step = parseKey(skipBlanks(0));
        continue;
      }
      if (!nextLine()) break;
      if (skipping) {
        size_t at = skipBlanks(0);
        if (at < length_ && unit(at) == '[') step = parseKey(at);
        continue;
      }
      step = parseLine();
    }
    return step;
  }

  size_t lineNumber() const { return lineNumber_ != 0 ? lineNumber_ : 1; }
  size_t faultAt() const { return faultAt_; }
  bool hitEnd() const { return hitEnd_; }

 private:
  enum tKeyState { kNoKey, kInKey, kInSkippedKey, kInRemovedKey };

  uint32_t unit(size_t at) const { return units_[line_ + at]; }
  tSpan span(size_t begin, size_t end) const {
    return tSpan{units_.bytes + (kWide ? 2 : 1) * (line_ + begin), end - begin, kWide};
  }
  tStep fail(size_t at) {
    faultAt_ = line_ + at;
    return kStepMalformed;
  }

  // Moves to the next physical line; false at the end of the text.
  bool nextLine() {
    if (next_ >= count_) return false;
    size_t start = next_;
    size_t end;
    if (kWide) {
      end = start;
      while (end < count_ && !isLineEnd(units_[end])) ++end;
    } else {
      end = findEither(units_.bytes, start, count_, '\r', '\n');
    }
    line_ = start;
    length_ = end - start;
    next_ = end;
    if (next_ < count_ && units_[next_++] == '\r' && next_ < count_ && units_[next_] == '\n') {
      ++next_;  // CR LF is one line end
    }
    ++lineNumber_;
    return true;
  }

  // Of a well-formed text: moves to the next line whose first character after blanks is '['
  // (a header; nothing else in such a text starts so), looking only at the '[' characters.
  bool nextHeaderLine() {
    const size_t bound = next_;  // a line start
    size_t from = next_;
    while (from < count_) {
      const void* hit = memchr(units_.bytes + from, '[', count_ - from);
      if (hit == nullptr) break;
      size_t at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - units_.bytes);
      size_t start = at;
      while (start > bound && isBlank(units_[start - 1])) --start;
      if (start == bound || isLineEnd(units_[start - 1])) {
        next_ = start;
        return nextLine();
      }
      from = at + 1;
    }
    next_ = count_;
    return false;
  }

  size_t skipBlanks(size_t at) const {
    while (at < length_ && isBlank(unit(at))) ++at;
    return at;
  }
  // Only blanks and perhaps a comment from here to the line end.
  bool restIsEmpty(size_t at) const {
    at = skipBlanks(at);
    return at == length_ || unit(at) == ';';
  }
  bool startsWith(size_t at, const char* word) const {
    if (!kWide) {
      size_t length = strlen(word);
      return at <= length_ && length <= length_ - at &&
             memcmp(units_.bytes + line_ + at, word, length) == 0;
    }
    for (; *word != '\0'; ++word, ++at) {
      if (at >= length_ || unit(at) != static_cast<uint8_t>(*word)) return false;
    }
    return true;
  }

  tStep parseHeader() {
    if (!nextLine()) {
      hitEnd_ = true;
      return fail(0);
    }
    size_t at = skipBlanks(0);
    const char* header = startsWith(at, kVersion5Header)   ? kVersion5Header
                         : startsWith(at, kVersion4Header) ? kVersion4Header
                                                           : nullptr;
    if (header == nullptr) return fail(at);
    if (at + strlen(header) != length_) return fail(at + strlen(header));
    version5_ = header == kVersion5Header;
    return kStepOk;
  }

  tStep parseLine() {
    size_t at = skipBlanks(0);
    if (at == length_) return kStepOk;
    uint32_t first = unit(at);
    if (first == ';' || first == '#') return kStepOk;
    if (first == '[') return parseKey(at);
    if (first == '"' || first == '@') return parseValue(at);
    return fail(at);
  }

  tStep parseKey(size_t at) {
    size_t end = length_;
    while (end > at && isBlank(unit(end - 1))) --end;
    if (end - at < 2 || unit(end - 1) != ']') return fail(end);
    size_t begin = at + 1;
    --end;
    bool remove = begin < end && unit(begin) == '-';
    if (remove) ++begin;
    bool named = false;
    for (size_t i = begin; i < end && !named; ++i) named = unit(i) != '\\';
    if (!named) return fail(begin);
    // The registry editor's import refuses an empty component before the root or right after
    // it ("\HKLM\x", "HKLM\\x", "HKLM\\"); further empty components it drops, as the store does.
    if (unit(begin) == '\\') return fail(begin);
    size_t root;
    if (kWide) {
      root = begin;
      while (root < end && unit(root) != '\\') ++root;
    } else {
      root = findEither(units_.bytes + line_, begin, end, '\\', '\\');
    }
    if (root + 1 < end && unit(root + 1) == '\\') return fail(root + 1);
    tKeyInterest interest = handler_.onKey(span(begin, end), remove);
    if (interest == kStopParse) return kStepStopped;
    key_ = remove ? kInRemovedKey : interest == kWantValues ? kInKey : kInSkippedKey;
    return kStepOk;
  }

  // A quoted text from unit(at) == '"'; at moves past the closing quote, inside gets the span
  // between the quotes.
  tStep parseQuoted(size_t& at, size_t& begin, size_t& end) {
    begin = ++at;
    for (;;) {
      if (kWide) {
        while (at < length_) {
          uint32_t u = unit(at);
          if (u == '"' || u == '\\') break;
          ++at;
        }
      } else {
        at = findEither(units_.bytes + line_, at, length_, '"', '\\');
      }
      if (at >= length_) return fail(at);
      if (unit(at) == '"') {
        end = at++;
        return kStepOk;
      }
      if (at + 1 >= length_) return fail(at + 1);
      uint32_t escaped = unit(at + 1);
      if (escaped != '\\' && escaped != '"' && escaped != 'n' && escaped != 'r') {
        return fail(at + 1);
      }
      at += 2;
    }
  }

  // Up to eight hex digits from at; false when there are none or more than eight.
  bool parseHexNumber(size_t& at, u32& value) const {
    size_t digits = 0;
    value = 0;
    int digit;
    while (at < length_ && (digit = hexDigit(unit(at))) >= 0) {
      if (++digits > 8) return false;
      value = (value << 4) | static_cast<u32>(digit);
      ++at;
    }
    return digits > 0;
  }

  // Moves to the next line that is neither empty nor a comment (a continued hex list skips
  // them, as the registry editor does); false at the end of the text.
  bool nextContentLine() {
    while (nextLine()) {
      size_t at = skipBlanks(0);
      if (at < length_ && unit(at) != ';' && unit(at) != '#') return true;
    }
    hitEnd_ = true;
    return false;
  }

  // Comma-separated bytes of one or two hex digits ("01,ab, 2"), continued over lines by a
  // backslash where a byte may follow. Counts the bytes; check, when given, sees each one.
  tStep parseHexList(size_t at, size_t& bytes, tUtf8Check* check) {
    bool byteMayFollow = true;
    bool continued = false;
    bytes = 0;
    for (;;) {
      // The common run: two digits and a comma.
      if (check == nullptr && byteMayFollow) {
        while (at + 2 < length_ && hexDigit(unit(at)) >= 0 && hexDigit(unit(at + 1)) >= 0 &&
               unit(at + 2) == ',') {
          at += 3;
          ++bytes;
        }
      }
      const size_t blanks = at;
      at = skipBlanks(at);
      // A continued list whose last line ends in a comma and blanks is dropped by the
      // registry editor's import (a comment after them is fine, and so is a list on one line).
      if (at == length_ && continued && byteMayFollow && at > blanks && blanks > 0 &&
          unit(blanks - 1) == ',') {
        return fail(blanks);
      }
      if (at == length_ || unit(at) == ';') {
        if (check != nullptr && !check->complete()) return fail(at);
        return kStepOk;
      }
      uint32_t u = unit(at);
      if (u == '\\') {
        if (!byteMayFollow || !restIsEmpty(at + 1)) return fail(at);
        if (!nextContentLine()) return fail(length_);
        at = 0;
        continued = true;
        continue;
      }
      int high = hexDigit(u);
      if (!byteMayFollow || high < 0) return fail(at);
      ++at;
      int byte = high;
      int low;
      if (at < length_ && (low = hexDigit(unit(at))) >= 0) {
        byte = byte * 16 + low;
        ++at;
        if (at < length_ && hexDigit(unit(at)) >= 0) return fail(at);
      }
      if (check != nullptr && !check->add(static_cast<uint8_t>(byte))) return fail(at - 1);
      ++bytes;
      // The comma follows the byte directly; blanks may only lead to the end of the list.
      byteMayFollow = at < length_ && unit(at) == ',';
      if (byteMayFollow) ++at;
    }
  }

  tStep parseValue(size_t at) {
    if (key_ == kNoKey) return fail(at);
    size_t nameBegin = at, nameEnd = at;
    bool isDefault = unit(at) == '@';
    if (isDefault) {
      ++at;
    } else {
      tStep step = parseQuoted(at, nameBegin, nameEnd);
      if (step != kStepOk) return step;
    }
    at = skipBlanks(at);
    if (at >= length_ || unit(at) != '=') return fail(at);
    at = skipBlanks(at + 1);
    if (at >= length_) return fail(at);
    tSpan name = span(nameBegin, nameEnd);

    tValue value = {kFormRemove, 0, 0, 0, false, span(at, at)};
    uint32_t first = unit(at);
    if (first == '-') {
      if (!restIsEmpty(at + 1)) return fail(at + 1);
    } else if (first == '"') {
      size_t begin, end;
      tStep step = parseQuoted(at, begin, end);
      if (step != kStepOk) return step;
      if (!restIsEmpty(at)) return fail(skipBlanks(at));
      value.form = kFormQuoted;
      value.type = kTypeText;
      value.span = span(begin, end);
    } else if (startsWith(at, "dword:")) {
      at = skipBlanks(at + 6);
      size_t digits = at;
      if (!parseHexNumber(at, value.dword)) return fail(at > digits + 8 ? digits + 8 : at);
      if (!restIsEmpty(at)) return fail(skipBlanks(at));
      value.form = kFormDword;
      value.type = kTypeDword;
    } else if (startsWith(at, "hex:") || startsWith(at, "hex(")) {
      value.form = kFormHex;
      value.type = kTypeBinary;
      if (unit(at + 3) == '(') {
        at += 4;
        size_t digits = at;
        if (!parseHexNumber(at, value.type)) return fail(at > digits + 8 ? digits + 8 : at);
        if (!startsWith(at, "):")) return fail(at);
        at += 2;
      } else {
        at += 4;
      }
      // REGEDIT4 writes the text types as 8-bit text; the registry holds them as UTF-16.
      value.eightBit = !version5_ && isTextType(value.type);
      tUtf8Check check;
      size_t start = line_ + at;
      tStep step = parseHexList(at, value.hexBytes, value.eightBit ? &check : nullptr);
      if (step != kStepOk) return step;
      value.span = tSpan{units_.bytes + (kWide ? 2 : 1) * start, line_ + length_ - start, kWide};
    } else {
      return fail(at);
    }
    if (key_ != kInKey) return kStepOk;
    return handler_.onValue(name, isDefault, value) ? kStepOk : kStepStopped;
  }

  const tUnits<kWide> units_;
  size_t count_;
  size_t next_;  // where the next line begins
  size_t lineNumber_;
  size_t line_;    // where the current line begins
  size_t length_;  // its length, without its line end
  tRegistryLineHandler& handler_;
  const bool trusted_;
  bool version5_;
  tKeyState key_;
  size_t faultAt_;  // the unit at fault
  bool hitEnd_;     // the fault is the end of the text
};

// The 1-based column of the unit at in the line that begins at start.
size_t columnOf(const uint8_t* bytes, bool wide, size_t start, size_t at) {
  size_t column = 1;
  for (size_t i = start; i < at; ++i) {
    uint32_t u = wide ? static_cast<uint32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)) : bytes[i];
    if (wide ? !isLowSurrogate(u) : (u & 0xC0) != 0x80) ++column;
  }
  return column;
}

template <bool kWide>
tParseResult scan(const uint8_t* units, size_t count, bool oddByte, tRegistryLineHandler& handler,
                  bool trusted, tParseError* error, size_t resumeAt) {
  // The lines before the first unit the encoding rejects are parsed; that unit is the fault
  // unless one of them is at fault first.
  size_t bad = count;
  if (!trusted) bad = kWide ? firstUtf16Fault(units, count) : firstUtf8Fault(units, count);
  bool encodingFault = bad < count || oddByte;
  size_t limit = encodingFault ? lineStartOf(units, kWide, bad) : count;
  tScanner<kWide> scanner(units, limit, handler, trusted);
  tStep step = scanner.run(trusted ? resumeAt : 0);
  if (step == kStepStopped) return kParseStopped;
  if (step == kStepOk && !encodingFault) return kParseOk;
  size_t line, start, at;
  if (encodingFault && (step == kStepOk || scanner.hitEnd())) {
    // The lines before it all end in a line end: the fault's line is the one after them.
    size_t before = 0;
    for (size_t i = 0; i < limit; ++i) {
      uint32_t u = kWide ? static_cast<uint32_t>(units[2 * i] | (units[2 * i + 1] << 8)) : units[i];
      if (u == '\n' ||
          (u == '\r' && !(i + 1 < limit && (kWide ? (units[2 * i + 2] | (units[2 * i + 3] << 8))
                                                  : units[i + 1]) == '\n'))) {
        ++before;
      }
    }
    line = before + 1;
    start = limit;
    at = bad;
  } else {
    line = scanner.lineNumber();
    at = scanner.faultAt();
    start = lineStartOf(units, kWide, at);
  }
  if (error != nullptr) {
    error->line = line;
    error->column = columnOf(units, kWide, start, at);
  }
  return kParseMalformed;
}

// ---- Decoding ----

// The code point at span[i] of a well-formed span, and how many units it takes (a broken unit,
// which such a span never holds, would read as U+FFFD).
uint32_t pointAt(const tSpan& span, size_t i, size_t* taken) {
  uint32_t units[2] = {unitAt(span, i), 0};
  *taken = 1;
  if (units[0] < 0x80) return units[0];  // the common case, itself in both encodings
  uint32_t point;
  size_t length;
  if (span.wide) {
    size_t count = 1;
    if (nUtf::isHighSurrogate(units[0]) && i + 1 < span.count) {
      units[count++] = unitAt(span, i + 1);
    }
    length = nUtf::readUtf16(units, count, &point);
  } else {
    length = nUtf::readUtf8(span.start + i, span.count - i, &point);
  }
  if (length == 0) return nUtf::kReplacementCharacter;
  *taken = length;
  return point;
}

// Output of a reader: counts every byte, writes those that fit.
struct tSink {
  uint8_t* out;
  size_t room;
  size_t count;
  void put(uint8_t byte) {
    if (out != nullptr && count < room) out[count] = byte;
    ++count;
  }
  void putUnit(uint32_t unit) {
    put(static_cast<uint8_t>(unit & 0xFF));
    put(static_cast<uint8_t>(unit >> 8));
  }
  void putUtf8(uint32_t point) {
    uint8_t bytes[4];
    size_t length = nUtf::encodeUtf8(point, bytes);
    for (size_t k = 0; k < length; ++k) put(bytes[k]);
  }
  void putPointAsUnits(uint32_t point) {
    uint16_t units[2];
    if (nUtf::encodeUtf16(point, units) == 1) {
      putUnit(units[0]);
    } else {
      putUnit(units[0]);
      putUnit(units[1]);
    }
  }
};

// The bytes of a well-formed hex list span.
class tHexReader {
 public:
  explicit tHexReader(const tSpan& span) : span_(span), at_(0), done_(false) {}
  bool next(uint8_t& byte) {
    while (!done_ && at_ < span_.count) {
      uint32_t u = unitAt(span_, at_);
      int high = hexDigit(u);
      if (high >= 0) {
        ++at_;
        int low = at_ < span_.count ? hexDigit(unitAt(span_, at_)) : -1;
        if (low >= 0) ++at_;
        byte = static_cast<uint8_t>(low >= 0 ? high * 16 + low : high);
        return true;
      }
      if (u == '\\') {
        skipToContent();
      } else if (u == ';' || isLineEnd(u)) {
        done_ = true;
      } else {
        ++at_;  // a blank or a comma
      }
    }
    return false;
  }

 private:
  // Past the line end of a continued line and the empty and comment lines after it.
  void skipToContent() {
    while (at_ < span_.count && !isLineEnd(unitAt(span_, at_))) ++at_;
    for (;;) {
      while (at_ < span_.count && isLineEnd(unitAt(span_, at_))) ++at_;
      size_t at = at_;
      while (at < span_.count && isBlank(unitAt(span_, at))) ++at;
      if (at < span_.count && (unitAt(span_, at) == ';' || unitAt(span_, at) == '#')) {
        while (at < span_.count && !isLineEnd(unitAt(span_, at))) ++at;
        at_ = at;
        continue;
      }
      if (at < span_.count && isLineEnd(unitAt(span_, at))) {
        at_ = at;
        continue;
      }
      at_ = at;
      return;
    }
  }

  const tSpan span_;
  size_t at_;
  bool done_;
};

// Code points of the UTF-8 bytes of a REGEDIT4 text value (checked when parsed).
class tEightBitReader {
 public:
  explicit tEightBitReader(const tSpan& span) : bytes_(span) {}
  bool next(uint32_t& point) {
    uint8_t sequence[4];
    if (!bytes_.next(sequence[0])) return false;
    uint8_t lead = sequence[0];
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    for (size_t k = 1; k < length; ++k) {
      sequence[k] = 0;
      bytes_.next(sequence[k]);
    }
    nUtf::decodeUtf8(sequence, length, &point, nUtf::kReplaceBroken);
    return true;
  }

 private:
  tHexReader bytes_;
};

// Code points of a quoted span, escapes undone.
class tQuotedReader {
 public:
  explicit tQuotedReader(const tSpan& span) : span_(span), at_(0) {}
  bool next(uint32_t& point) {
    if (at_ >= span_.count) return false;
    size_t taken;
    point = pointAt(span_, at_, &taken);
    at_ += taken;
    if (point == '\\' && at_ < span_.count) {
      uint32_t escaped = unitAt(span_, at_++);
      point = escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped;
    }
    return true;
  }

 private:
  const tSpan span_;
  size_t at_;
};

}  // namespace

tParseResult scanRegistryText(const uint8_t* text, size_t size, tRegistryLineHandler& handler,
                              bool trusted, tParseError* error, size_t resumeAt) {
  if (error != nullptr) *error = tParseError{0, 0};
  if (size >= 2 && text[0] == 0xFF && text[1] == 0xFE) {
    return scan<true>(text + 2, (size - 2) / 2, (size - 2) % 2 != 0, handler, trusted, error,
                      resumeAt >= 2 ? (resumeAt - 2) / 2 : 0);
  }
  if (size >= 2 && text[0] == 0xFE && text[1] == 0xFF) {
    // Big-endian UTF-16 is not a .reg encoding.
    if (error != nullptr) *error = tParseError{1, 1};
    return kParseMalformed;
  }
  size_t skip = size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF ? 3 : 0;
  return scan<false>(text + skip, size - skip, false, handler, trusted, error,
                     resumeAt >= skip ? resumeAt - skip : 0);
}

tUnitReader::tUnitReader(const tSpan& span, tKind kind)
    : span_(span),
      kind_(kind),
      at_(0),
      lowPending_(false),
      low_(0),
      inComponent_(false),
      separatorPending_(false) {}

bool tUnitReader::raw(uint32_t& point) {
  if (at_ >= span_.count) return false;
  size_t taken;
  point = pointAt(span_, at_, &taken);
  at_ += taken;
  return true;
}

bool tUnitReader::nextSlow(tWChar& unit) {
  if (lowPending_) {
    lowPending_ = false;
    unit = low_;
    return true;
  }
  uint32_t point;
  for (;;) {
    size_t before = at_;
    if (!raw(point)) return false;
    if (kind_ == kQuoted && point == '\\' && at_ < span_.count) {
      uint32_t escaped = unitAt(span_, at_++);
      point = escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped;
      break;
    }
    if (kind_ != kKeyPath) break;
    if (point == '\\') {
      if (inComponent_) separatorPending_ = true;
      continue;
    }
    if (separatorPending_) {
      // The separator goes first; the point is read again next time.
      separatorPending_ = false;
      at_ = before;
      unit = '\\';
      return true;
    }
    inComponent_ = true;
    break;
  }
  tWChar units[2];
  lowPending_ = nUtf::encodeUtf16(point, units) == 2;
  unit = units[0];
  if (lowPending_) low_ = units[1];
  return true;
}

bool quotedEqualsIgnoringCase(const tSpan& quoted, const tWChar* units, size_t length) {
  tUnitReader reader(quoted, tUnitReader::kQuoted);
  tWChar unit;
  for (size_t i = 0; i < length; ++i) {
    if (!reader.next(unit)) return false;
    if (unit != units[i] && nUnicode::foldCase(unit) != nUnicode::foldCase(units[i])) {
      return false;
    }
  }
  return !reader.next(unit);
}

size_t writeValueData(const tValue& value, uint8_t* out, size_t room) {
  tSink sink = {out, room, 0};
  uint32_t point;
  switch (value.form) {
    case kFormRemove:
      break;
    case kFormDword:
      for (int shift = 0; shift < 32; shift += 8) {
        sink.put(static_cast<uint8_t>((value.dword >> shift) & 0xFF));
      }
      break;
    case kFormQuoted: {
      tQuotedReader reader(value.span);
      while (reader.next(point)) sink.putPointAsUnits(point);
      sink.putUnit(0);
      break;
    }
    case kFormHex:
      if (value.eightBit) {
        tEightBitReader reader(value.span);
        while (reader.next(point)) sink.putPointAsUnits(point);
      } else {
        tHexReader reader(value.span);
        uint8_t byte;
        while (reader.next(byte)) sink.put(byte);
      }
      break;
  }
  return sink.count;
}

size_t writeValueTextUtf8(const tValue& value, uint8_t* out, size_t room) {
  tSink sink = {out, room, 0};
  uint32_t point;
  if (value.form == kFormQuoted && !value.span.wide &&
      memchr(value.span.start, '\\', value.span.count) == nullptr) {
    // UTF-8 text without escapes is its own answer.
    size_t count = value.span.count;
    if (out != nullptr && count + 1 <= room) {
      memcpy(out, value.span.start, count);
      out[count] = 0;
    } else if (out != nullptr) {
      for (size_t i = 0; i < count + 1 && i < room; ++i)
        out[i] = i < count ? value.span.start[i] : 0;
    }
    return count + 1;
  }
  if (value.form == kFormQuoted) {
    tQuotedReader reader(value.span);
    while (reader.next(point)) sink.putUtf8(point);
    sink.put(0);
  } else if (value.form == kFormHex && value.eightBit) {
    tEightBitReader reader(value.span);
    while (reader.next(point)) sink.putUtf8(point);
  } else if (value.form == kFormHex) {
    // UTF-16LE data: pairs of bytes (an odd last byte dropped), each lone surrogate U+FFFD.
    tHexReader reader(value.span);
    uint16_t units[2];
    size_t held = 0;
    for (;;) {
      uint8_t low, high;
      while (held < 2 && reader.next(low) && reader.next(high)) {
        units[held++] = static_cast<uint16_t>(low | (high << 8));
      }
      if (held == 0) break;
      size_t taken = nUtf::decodeUtf16(units, held, &point, nUtf::kReplaceBroken);
      sink.putUtf8(point);
      held -= taken;
      if (held == 1) units[0] = units[1];
    }
  }
  return sink.count;
}

namespace {

// The decoded form over the one pass.
class tDecoder : public tRegistryLineHandler {
 public:
  explicit tDecoder(tRegistryTextHandler& handler) : handler_(handler), outOfMemory_(false) {}

  tKeyInterest onKey(const tSpan& path, bool remove) override {
    path_.clear();
    if (!append(tUnitReader(path, tUnitReader::kKeyPath), path_)) return stop();
    return handler_.onKey(path_.c_str(), path_.size(), remove) ? kWantValues : kStopParse;
  }

  bool onValue(const tSpan& name, bool, const tValue& value) override {
    name_.clear();
    if (!append(tUnitReader(name, tUnitReader::kQuoted), name_)) return stop() != kStopParse;
    size_t size = writeValueData(value, nullptr, 0);
    data_.clear();
    if (!data_.resize(size)) return stop() != kStopParse;
    writeValueData(value, reinterpret_cast<uint8_t*>(data_.data()), size);
    return handler_.onValue(name_.c_str(), name_.size(), value.form == kFormRemove, value.type,
                            reinterpret_cast<const uint8_t*>(data_.c_str()), data_.size());
  }

  bool outOfMemory() const { return outOfMemory_; }

 private:
  tKeyInterest stop() {
    outOfMemory_ = true;
    return kStopParse;
  }
  static bool append(tUnitReader reader, tWString& out) {
    tWChar unit;
    while (reader.next(unit)) out.push_back(unit);
    return !out.isAllocationFailed();
  }

  tRegistryTextHandler& handler_;
  bool outOfMemory_;
  tWString path_;
  tWString name_;
  tString data_;
};

}  // namespace

tParseResult parseRegistryText(const uint8_t* text, size_t size, tRegistryTextHandler& handler,
                               tParseError* error) {
  tDecoder decoder(handler);
  tParseResult result = scanRegistryText(text, size, decoder, false, error);
  if (decoder.outOfMemory()) return kParseOutOfMemory;
  return result;
}

}  // namespace nRegistryText
}  // namespace nZORAK100
