// Text as the tool prints it. Names reach the tool as bytes (POSIX) or as UTF-8 converted
// from UTF-16 (Windows, where a lone surrogate is kept as its three-byte form so that the
// name converts back exactly); either may hold control characters or bytes that are not
// UTF-8, and neither may reach a terminal or a JSON reader as it stands.
#ifndef ZORAKU_TOOL_TEXT_H
#define ZORAKU_TOOL_TEXT_H

#include <cstddef>
#include <string>

namespace nZorakuTool {

// Decodes one UTF-8 sequence at text[at]: its code point and length, or length 0 when the
// bytes there are not a well-formed sequence (overlong forms, surrogates, beyond U+10FFFF,
// truncated). allowSurrogates also accepts an encoded surrogate (the Windows arguments'
// form of a lone one).
struct tDecoded {
  unsigned codePoint;
  size_t length;
};
tDecoded decodeUtf8(const std::string& text, size_t at, bool allowSurrogates = false);

// The text form of a name or value: unchanged when it holds no control character (C0, DEL,
// C1), no byte outside well-formed UTF-8 and no single quote. Otherwise the way `ls` quotes
// such names: in single quotes, a quote as '\'', and each run of control characters and bad
// bytes as $'...' with \a \b \t \n \v \f \r or a three-digit octal escape per byte
// ("a\nb" -> 'a'$'\n''b'). Pasted into a POSIX shell it gives back the original bytes.
std::string displayText(const std::string& text);

// text as a JSON string literal, quotes included: '"', '\' and control characters escaped,
// well-formed UTF-8 as it is, and each byte b that is not part of well-formed UTF-8 as the
// lone surrogate \udcXX, U+DC00 + b (b is always 0x80 or above), the convention of the
// library's UTF-16 forms and of Python's "surrogateescape".
std::string jsonQuote(const std::string& text);

// UTF-16 and UTF-8 both ways; a lone surrogate is written as its three-byte form and read
// back from it, so every UTF-16 text survives the round trip.
std::string utf8FromUtf16(const std::u16string& text);
std::u16string utf16FromUtf8(const std::string& text);

}  // namespace nZorakuTool

#endif
