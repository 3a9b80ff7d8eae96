/*
 * Turns names and values into forms fit for a shell or a JSON reader, and converts between UTF-8
 * and UTF-16. The two quoting functions walk the text one decoded sequence at a time and differ in
 * how they treat a broken byte: displayText gets length 0 and steps over it itself, while
 * jsonQuote gets a surrogate code point to escape. The actual decoding and conversion is done by
 * nUtf, and no state is kept between calls.
 */
#include "text.h"

#include <cstdint>
#include <cstdio>

#include "support/utf.h"

namespace nZorakuTool {

namespace nUtf = nZORAK100::nUtf;

namespace {

const uint8_t* bytesOf(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

// Takes a code point, not a byte: 0x80 to 0x9F are also continuation bytes inside ordinary UTF-8
// characters.
bool isControl(unsigned codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

void appendShellEscape(std::string& out, unsigned char byte) {
  static const char kNamed[] = "abtnvfr";  // 0x07 .. 0x0D
  if (byte >= 0x07 && byte <= 0x0D) {
    out += '\\';
    // Indexed from 0x07: a line feed, 0x0A, picks index 3, 'n'.
    out += kNamed[byte - 0x07];
    return;
  }
  char octal[8];
  // Three digits every time, so a digit that follows is not read as part of the escape: 0x1B gives
  // \033.
  std::snprintf(octal, sizeof octal, "\\%03o", byte);
  out += octal;
}

}  // namespace

tDecoded decodeUtf8(const std::string& text, size_t at, bool allowSurrogates) {
  uint32_t point = 0;
  size_t length = nUtf::readUtf8(bytesOf(text) + at, text.size() - at, &point, allowSurrogates);
  return {length != 0 ? point : 0, length};
}

std::string displayText(const std::string& text) {
  bool plain = true;
  // A broken sequence has length 0 and would not advance, but it also clears plain, which ends the
  // loop.
  for (size_t at = 0; at < text.size() && plain;) {
    const tDecoded decoded = decodeUtf8(text, at);
    plain = decoded.length != 0 && !isControl(decoded.codePoint) && decoded.codePoint != '\'';
    at += decoded.length;
  }
  if (plain) return text;

  // Runs of printable text in '...', runs of control characters and bad bytes in $'...'.
  std::string out;
  bool open = false;  // a '...' or $'...' run is open
  bool inEscape = false;
  for (size_t at = 0; at < text.size();) {
    const tDecoded decoded = decodeUtf8(text, at);
    const bool escaped = decoded.length == 0 || isControl(decoded.codePoint);
    // A new run starts only when the kind changes, so neighbouring escapes share one $'...'.
    if (!open || escaped != inEscape) {
      if (open) out += '\'';
      out += escaped ? "$'" : "'";
      open = true;
      inEscape = escaped;
    }
    // A broken sequence is passed one byte at a time, and decoding resumes at the next byte.
    const size_t length = decoded.length == 0 ? 1 : decoded.length;
    if (escaped) {
      // A control character may have two bytes: U+0085 becomes \302\205.
      for (size_t i = 0; i < length; ++i) {
        appendShellEscape(out, static_cast<unsigned char>(text[at + i]));
      }
    } else if (decoded.codePoint == '\'') {
      // Closes the run, adds an escaped quote and opens the run again, so open and inEscape stay
      // true to the output: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  // Empty text was returned as plain, so a run is open here and needs its closing quote.
  return out + '\'';
}

std::string jsonQuote(const std::string& text) {
  std::string quoted = "\"";
  char escape[8];
  for (size_t at = 0; at < text.size();) {
    uint32_t point;
    const size_t length =
        nUtf::decodeUtf8(bytesOf(text) + at, text.size() - at, &point, nUtf::kEscapeBrokenBytes);
    // The first byte is enough to choose the case: a multi-byte character starts at 0x80 or above
    // and falls to default, which copies its whole length.
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (nUtf::isEscapedByte(point)) {
      // Only a broken byte decodes to a surrogate: well-formed UTF-8 holds none.
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(point));
      quoted += escape;
      at += length;
      continue;
    }
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        if (c < 0x20) {
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          quoted += escape;
        } else {
          quoted.append(text, at, length);
        }
    }
    at += length;
  }
  return quoted + '"';
}

std::string utf8FromUtf16(const std::u16string& text) {
  // The first pass only counts, the second fills. Both need the same flag, or the size could be
  // wrong for the text.
  const nUtf::tConverted counted =
      nUtf::utf8FromUtf16(text.data(), text.size(), nullptr, 0, nUtf::kKeepSurrogates);
  std::string out(counted.written, '\0');
  nUtf::utf8FromUtf16(text.data(), text.size(), reinterpret_cast<uint8_t*>(&out[0]), out.size(),
                      nUtf::kKeepSurrogates);
  return out;
}

std::u16string utf16FromUtf8(const std::string& text) {
  // Never more units than bytes. A broken byte, which utf8FromUtf16 never writes, becomes
  // U+FFFD.
  std::u16string out(text.size(), u'\0');
  const nUtf::tConverted converted =
      nUtf::utf16FromUtf8(bytesOf(text), text.size(), &out[0], out.size(), nUtf::kKeepSurrogates);
  // Cuts the unused tail: a two-byte character fills one unit, a four-byte one two.
  out.resize(converted.written);
  return out;
}

}  // namespace nZorakuTool
