/*
 * Converts between byte strings, code points and UTF-16, and renders strings for a shell or a JSON
 * reader. decodeUtf8 is the shared base: the two quoting functions and utf16FromUtf8 walk their
 * input with it, advancing by the length it returns. A length of 0 marks a malformed sequence, and
 * those callers then step over a single byte, so decoding resumes at the next one. The functions
 * share no mutable state and can be called in any order.
 */
#include "text.h"

#include <cstdio>

namespace nZorakuTool {

// Requires at to be within text. Failure is told by length, not codePoint: a NUL byte is valid and
// gives {0, 1}.
tDecoded decodeUtf8(const std::string& text, size_t at, bool allowSurrogates) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  size_t length;
  unsigned codePoint, lowest;
  // Leads 0xC0 and 0xC1 are left out because they could encode only values below 0x80, which is
  // overlong.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, lowest = 0x10000;
  } else {
    return {0, 0};
  }
  // Checked before the loop so that continuation reads stay inside text.
  if (text.size() - at < length) return {0, 0};
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {0, 0};
    codePoint = codePoint << 6 | (next & 0x3F);
  }
  // lowest catches overlong forms: E0 80 80 decodes to 0, below 0x800. The upper bound is still
  // needed for lead 0xF4: F4 90 80 80 gives 0x110000.
  if (codePoint < lowest || codePoint > 0x10FFFF) return {0, 0};
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF && !allowSurrogates) return {0, 0};
  return {codePoint, length};
}

namespace {

bool isControl(unsigned codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

void appendShellEscape(std::string& out, unsigned char byte) {
  // Indexed by byte - 0x07, so the order matters: 0x0A picks index 3, 'n'.
  static const char kNamed[] = "abtnvfr";  // 0x07 .. 0x0D
  if (byte >= 0x07 && byte <= 0x0D) {
    out += '\\';
    out += kNamed[byte - 0x07];
    return;
  }
  char octal[8];
  std::snprintf(octal, sizeof octal, "\\%03o", byte);
  out += octal;
}

}  // namespace

std::string displayText(const std::string& text) {
  bool plain = true;
  for (size_t at = 0; at < text.size() && plain;) {
    const tDecoded decoded = decodeUtf8(text, at);
    // A bad sequence clears plain, which ends the loop even though at then advances by 0.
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
    // A change of kind closes the current run and opens the other, since backslash escapes work in
    // $'...' but not in '...'.
    if (!open || escaped != inEscape) {
      if (open) out += '\'';
      out += escaped ? "$'" : "'";
      open = true;
      inEscape = escaped;
    }
    const size_t length = decoded.length == 0 ? 1 : decoded.length;
    if (escaped) {
      // Escapes go byte by byte: U+0085 is stored as C2 85 and becomes \302\205.
      for (size_t i = 0; i < length; ++i) {
        appendShellEscape(out, static_cast<unsigned char>(text[at + i]));
      }
    } else if (decoded.codePoint == '\'') {
      // Closes the run, adds an escaped quote and reopens, so open stays true.
      out += "'\\''";
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  // Empty text returned early as plain, so a run is open here and needs its closing quote.
  return out + '\'';
}

std::string jsonQuote(const std::string& text) {
  std::string quoted = "\"";
  char escape[8];
  for (size_t at = 0; at < text.size();) {
    const tDecoded decoded = decodeUtf8(text, at);
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (decoded.length == 0) {
      std::snprintf(escape, sizeof escape, "\\udc%02x", c);
      quoted += escape;
      ++at;
      continue;
    }
    // Testing the first byte is enough: a multi-byte lead is at least 0xC2 and matches no case.
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (c < 0x20) {
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          quoted += escape;
        } else {
          quoted.append(text, at, decoded.length);
        }
    }
    at += decoded.length;
  }
  return quoted + '"';
}

std::string utf8FromUtf16(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned codePoint = text[i];
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The ++i consumes the low half; an
      // unpaired surrogate skips this and takes the three-byte branch below.
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (codePoint < 0x80) {
      out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
      out += static_cast<char>(0xC0 | codePoint >> 6);
      out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
      out += static_cast<char>(0xE0 | codePoint >> 12);
      out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | codePoint >> 18);
      out += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
  }
  return out;
}

std::u16string utf16FromUtf8(const std::string& text) {
  std::u16string out;
  // Enough for the whole result: no sequence yields more UTF-16 units than it has bytes.
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    tDecoded decoded = decodeUtf8(text, at, true);
    if (decoded.length == 0) decoded = {0xFFFD, 1};  // never produced by utf8FromUtf16
    if (decoded.codePoint >= 0x10000) {
      // 0x1F600 less 0x10000 is 0xF600; its top bits 0x3D give D83D and its low ten bits 0x200
      // give DE00.
      out += static_cast<char16_t>(0xD800 + ((decoded.codePoint - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((decoded.codePoint - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(decoded.codePoint);
    }
    at += decoded.length;
  }
  return out;
}

}  // namespace nZorakuTool
