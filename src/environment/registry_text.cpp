// The parser of registry text (.reg export format).
//
// The text is first decoded into UTF-16 units in one pass; the parse then walks it line by
// line, and every unit is looked at a bounded number of times, so the work is linear in the
// size of the text. Scratch buffers are reused from line to line.
#include "environment/registry_text.h"

#include <zoraku/containers.h>

#include "environment/unicode_text.h"

namespace nZORAK100 {
namespace nRegistryText {

namespace {

const u32 kTypeText = 1;
const u32 kTypeExpandableText = 2;
const u32 kTypeBinary = 3;
const u32 kTypeDword = 4;
const u32 kTypeTextList = 7;

const char kVersion5Header[] = "Windows Registry Editor Version 5.00";
const char kVersion4Header[] = "REGEDIT4";

bool isBlank(tWChar unit) { return unit == ' ' || unit == '\t'; }
bool isLineEnd(tWChar unit) { return unit == '\r' || unit == '\n'; }

int hexDigit(tWChar unit) {
  if (unit >= '0' && unit <= '9') return unit - '0';
  if (unit >= 'a' && unit <= 'f') return unit - 'a' + 10;
  if (unit >= 'A' && unit <= 'F') return unit - 'A' + 10;
  return -1;
}

// 1-based line of units[at], counting CR LF, LF and CR as one line end each.
size_t lineOf(const tWChar* units, size_t at) {
  size_t line = 1;
  for (size_t i = 0; i < at; ++i) {
    if (units[i] == '\n' || (units[i] == '\r' && (i + 1 >= at || units[i + 1] != '\n'))) ++line;
  }
  return line;
}

enum tStep { kStepOk, kStepMalformed, kStepOutOfMemory, kStepStopped };

class tParser {
 public:
  tParser(const tWChar* units, size_t count, tRegistryTextHandler& handler)
      : units_(units), count_(count), next_(0), lineNumber_(0), line_(nullptr), length_(0),
        handler_(handler), version5_(true), key_(kNoKey) {}

  tParseResult run(tParseError* error) {
    tStep step = parseHeader();
    while (step == kStepOk && nextLine()) step = parseLine();
    if (error != nullptr) {
      error->line = step != kStepMalformed ? 0 : lineNumber_ != 0 ? lineNumber_ : 1;
    }
    switch (step) {
      case kStepOk: return kParseOk;
      case kStepMalformed: return kParseMalformed;
      case kStepOutOfMemory: return kParseOutOfMemory;
      default: return kParseStopped;
    }
  }

 private:
  enum tKeyState { kNoKey, kInKey, kInRemovedKey };

  // Moves to the next physical line; false at the end of the text.
  bool nextLine() {
    if (next_ >= count_) return false;
    size_t start = next_;
    size_t end = start;
    while (end < count_ && !isLineEnd(units_[end])) ++end;
    line_ = units_ + start;
    length_ = end - start;
    next_ = end;
    if (next_ < count_ && units_[next_++] == '\r' && next_ < count_ && units_[next_] == '\n') {
      ++next_;  // CR LF is one line end
    }
    ++lineNumber_;
    return true;
  }

  size_t skipBlanks(size_t at) const {
    while (at < length_ && isBlank(line_[at])) ++at;
    return at;
  }
  // Only blanks and perhaps a comment from here to the line end.
  bool restIsEmpty(size_t at) const {
    at = skipBlanks(at);
    return at == length_ || line_[at] == ';';
  }
  bool startsWith(size_t at, const char* word) const {
    for (; *word != '\0'; ++word, ++at) {
      if (at >= length_ || line_[at] != static_cast<tWChar>(*word)) return false;
    }
    return true;
  }
  size_t wordLength(const char* word) const {
    size_t n = 0;
    while (word[n] != '\0') ++n;
    return n;
  }

  tStep parseHeader() {
    if (!nextLine()) return kStepMalformed;
    size_t at = skipBlanks(0);
    const char* header = startsWith(at, kVersion5Header) ? kVersion5Header
                         : startsWith(at, kVersion4Header) ? kVersion4Header
                                                            : nullptr;
    if (header == nullptr || at + wordLength(header) != length_) return kStepMalformed;
    version5_ = header == kVersion5Header;
    return kStepOk;
  }

  tStep parseLine() {
    size_t at = skipBlanks(0);
    if (at == length_ || line_[at] == ';' || line_[at] == '#') return kStepOk;
    if (line_[at] == '[') return parseKey(at);
    if (line_[at] == '"' || line_[at] == '@') return parseValue(at);
    return kStepMalformed;
  }

  tStep parseKey(size_t at) {
    size_t end = length_;
    while (end > at && isBlank(line_[end - 1])) --end;
    if (end - at < 2 || line_[end - 1] != ']') return kStepMalformed;
    size_t begin = at + 1;
    --end;
    bool remove = begin < end && line_[begin] == '-';
    if (remove) ++begin;
    path_.clear();
    for (size_t i = begin; i < end;) {
      if (line_[i] == '\\') {
        ++i;
        continue;
      }
      size_t component = i;
      while (i < end && line_[i] != '\\') ++i;
      if (!path_.empty()) path_.push_back('\\');
      path_.append(line_ + component, i - component);
    }
    if (path_.isAllocationFailed()) return kStepOutOfMemory;
    if (path_.empty()) return kStepMalformed;
    key_ = remove ? kInRemovedKey : kInKey;
    return handler_.onKey(path_.c_str(), path_.size(), remove) ? kStepOk : kStepStopped;
  }

  // A quoted text from line_[at] == '"'; at moves past the closing quote.
  tStep parseQuoted(size_t& at, tWString& out) {
    ++at;
    for (;;) {
      size_t run = at;
      while (run < length_ && line_[run] != '"' && line_[run] != '\\') ++run;
      out.append(line_ + at, run - at);
      at = run;
      if (at >= length_) return kStepMalformed;
      if (line_[at] == '"') {
        ++at;
        return out.isAllocationFailed() ? kStepOutOfMemory : kStepOk;
      }
      if (at + 1 >= length_) return kStepMalformed;
      tWChar unit;
      switch (line_[at + 1]) {
        case '\\': unit = '\\'; break;
        case '"': unit = '"'; break;
        case 'n': unit = '\n'; break;
        case 'r': unit = '\r'; break;
        default: return kStepMalformed;
      }
      at += 2;
      out.push_back(unit);
    }
  }

  // Up to eight hex digits from at; false when there are none or more than eight.
  bool parseHexNumber(size_t& at, u32& value) const {
    size_t digits = 0;
    value = 0;
    while (at < length_ && hexDigit(line_[at]) >= 0) {
      if (++digits > 8) return false;
      value = (value << 4) | static_cast<u32>(hexDigit(line_[at]));
      ++at;
    }
    return digits > 0;
  }

  void appendUnitsAsBytes(const tWChar* units, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      uint16_t unit = static_cast<uint16_t>(units[i]);
      data_.push_back(static_cast<char>(unit & 0xFF));
      data_.push_back(static_cast<char>(unit >> 8));
    }
  }

  // Moves to the next line that is neither empty nor a comment (a continued hex list skips
  // them, as the registry editor does); false at the end of the text.
  bool nextContentLine() {
    while (nextLine()) {
      size_t at = skipBlanks(0);
      if (at < length_ && line_[at] != ';' && line_[at] != '#') return true;
    }
    return false;
  }

  // Comma-separated bytes of one or two hex digits ("01,ab, 2"), continued over lines by a
  // backslash where a byte may follow.
  tStep parseHexList(size_t at) {
    bool byteMayFollow = true;
    for (;;) {
      at = skipBlanks(at);
      if (at == length_ || line_[at] == ';') return kStepOk;
      tWChar unit = line_[at];
      if (unit == '\\') {
        if (!byteMayFollow || !restIsEmpty(at + 1)) return kStepMalformed;
        if (!nextContentLine()) return kStepMalformed;
        at = 0;
        continue;
      }
      int high = hexDigit(unit);
      if (!byteMayFollow || high < 0) return kStepMalformed;
      ++at;
      int byte = high;
      if (at < length_ && hexDigit(line_[at]) >= 0) {
        byte = byte * 16 + hexDigit(line_[at]);
        ++at;
        if (at < length_ && hexDigit(line_[at]) >= 0) return kStepMalformed;
      }
      data_.push_back(static_cast<char>(byte));
      // The comma follows the byte directly; blanks may only lead to the end of the list.
      byteMayFollow = at < length_ && line_[at] == ',';
      if (byteMayFollow) ++at;
    }
  }

  tStep parseValue(size_t at) {
    if (key_ == kNoKey) return kStepMalformed;
    name_.clear();
    data_.clear();
    if (line_[at] == '@') {
      ++at;
    } else {
      tStep step = parseQuoted(at, name_);
      if (step != kStepOk) return step;
    }
    at = skipBlanks(at);
    if (at >= length_ || line_[at] != '=') return kStepMalformed;
    at = skipBlanks(at + 1);
    if (at >= length_) return kStepMalformed;

    bool remove = false;
    u32 type = 0;
    if (line_[at] == '-') {
      if (!restIsEmpty(at + 1)) return kStepMalformed;
      remove = true;
    } else if (line_[at] == '"') {
      text_.clear();
      tStep step = parseQuoted(at, text_);
      if (step != kStepOk) return step;
      if (!restIsEmpty(at)) return kStepMalformed;
      type = kTypeText;
      appendUnitsAsBytes(text_.c_str(), text_.size() + 1);
    } else if (startsWith(at, "dword:")) {
      at = skipBlanks(at + 6);
      u32 value;
      if (!parseHexNumber(at, value) || !restIsEmpty(at)) return kStepMalformed;
      type = kTypeDword;
      for (int shift = 0; shift < 32; shift += 8) {
        data_.push_back(static_cast<char>((value >> shift) & 0xFF));
      }
    } else if (startsWith(at, "hex:") || startsWith(at, "hex(")) {
      type = kTypeBinary;
      if (line_[at + 3] == '(') {
        at += 4;
        if (!parseHexNumber(at, type) || !startsWith(at, "):")) return kStepMalformed;
        at += 2;
      } else {
        at += 4;
      }
      tStep step = parseHexList(at);
      if (step != kStepOk) return step;
      if (!version5_ && (type == kTypeText || type == kTypeExpandableText ||
                         type == kTypeTextList)) {
        // REGEDIT4 writes the text types as 8-bit text; the registry holds them as UTF-16.
        text_.clear();
        nUnicode::tConversion conversion = nUnicode::appendUtf8AsUtf16(
            reinterpret_cast<const uint8_t*>(data_.c_str()), data_.size(), text_);
        if (conversion == nUnicode::kInvalidInput) return kStepMalformed;
        if (conversion == nUnicode::kOutOfMemory) return kStepOutOfMemory;
        data_.clear();
        appendUnitsAsBytes(text_.c_str(), text_.size());
      }
    } else {
      return kStepMalformed;
    }
    if (name_.isAllocationFailed() || data_.isAllocationFailed() || text_.isAllocationFailed()) {
      return kStepOutOfMemory;
    }
    if (key_ == kInRemovedKey) return kStepOk;
    bool goOn = handler_.onValue(name_.c_str(), name_.size(), remove, type,
                                 reinterpret_cast<const uint8_t*>(data_.c_str()), data_.size());
    return goOn ? kStepOk : kStepStopped;
  }

  const tWChar* units_;
  size_t count_;
  size_t next_;  // where the next line begins
  size_t lineNumber_;
  const tWChar* line_;  // the current line, without its line end
  size_t length_;
  tRegistryTextHandler& handler_;
  bool version5_;
  tKeyState key_;
  tWString path_;
  tWString name_;
  tWString text_;
  tString data_;  // value bytes
};

// Decodes the text into UTF-16 units; kParseMalformed with the line of the fault.
tParseResult decode(const uint8_t* text, size_t size, tWString& units, tParseError* error) {
  if (error != nullptr) error->line = 0;
  tParseResult result = kParseOk;
  if (size >= 2 && text[0] == 0xFF && text[1] == 0xFE) {
    size_t count = (size - 2) / 2;
    if (!units.resize(count)) return kParseOutOfMemory;
    tWChar* out = units.data();
    for (size_t i = 0; i < count; ++i) {
      out[i] = static_cast<tWChar>(text[2 + 2 * i] | (text[3 + 2 * i] << 8));
    }
    if ((size - 2) % 2 != 0) result = kParseMalformed;
  } else if (size >= 2 && text[0] == 0xFE && text[1] == 0xFF) {
    result = kParseMalformed;  // big-endian UTF-16 is not a .reg encoding
  } else {
    size_t skip = size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF ? 3 : 0;
    nUnicode::tConversion conversion =
        nUnicode::appendUtf8AsUtf16(text + skip, size - skip, units);
    if (conversion == nUnicode::kOutOfMemory) return kParseOutOfMemory;
    if (conversion == nUnicode::kInvalidInput) result = kParseMalformed;
  }
  // A zero unit has no place in the text; the parse would otherwise take it for text.
  size_t end = units.size();
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] == 0) {
      end = i;
      result = kParseMalformed;
      break;
    }
  }
  if (result == kParseMalformed && error != nullptr) error->line = lineOf(units.c_str(), end);
  return result;
}

}  // namespace

tParseResult parseRegistryText(const uint8_t* text, size_t size, tRegistryTextHandler& handler,
                               tParseError* error) {
  tWString units;
  tParseResult decoded = decode(text, size, units, error);
  if (decoded != kParseOk) return decoded;
  tParser parser(units.c_str(), units.size(), handler);
  return parser.run(error);
}

}  // namespace nRegistryText
}  // namespace nZORAK100
