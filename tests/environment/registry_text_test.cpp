// The registry text parser: what it reports for well-formed text in each encoding, where it
// stops on malformed text, and that it survives exhaustion and large, hostile shapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store/registry_text.h"
#include "support/alloc_fail.h"

namespace {

using namespace nZORAK100;
using namespace nZORAK100::nRegistryText;

// UTF-8 to code points to the two encodings a store file may have.
std::u32string decodeUtf8(const std::string& text) {
  // Trusts its input to be well-formed UTF-8: a lead byte decides how many bytes follow, and those
  // are read without a bounds or range check. Malformed sequences for the parser therefore have to
  // go through utf8(), which copies bytes unchanged.
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // The mask keeps only the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
    // three bytes to follow. E2 82 AC gives 0x2, then 0x82, then 0x20AC, the euro sign.
    char32_t point = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) point = (point << 6) | (text[i + k] & 0x3F);
    out.push_back(point);
    i += extra + 1;
  }
  return out;
}

// Builds UTF-16LE by hand, low byte first, so the result does not depend on the byte order of the
// machine. The mark is optional because a piece spliced into the middle of a text must not carry
// one.
std::vector<uint8_t> utf16le(const std::string& utf8, bool bom = true) {
  std::vector<uint8_t> out;
  if (bom) out = {0xFF, 0xFE};
  for (char32_t point : decodeUtf8(utf8)) {
    auto unit = [&out](uint32_t u) {
      out.push_back(static_cast<uint8_t>(u & 0xFF));
      out.push_back(static_cast<uint8_t>(u >> 8));
    };
    if (point < 0x10000) {
      unit(point);
    } else {
      // Beyond 0xFFFF the point is split into a surrogate pair. U+1F600 less 0x10000 is 0xF600:
      // the upper ten bits, 0x3D, give D83D and the lower ten, 0x200, give DE00, so the bytes are
      // 3d,d8,00,de.
      unit(0xD800 + ((point - 0x10000) >> 10));
      unit(0xDC00 + ((point - 0x10000) & 0x3FF));
    }
  }
  return out;
}

// Copies the bytes without checking them, embedded zeros included, so that deliberately broken
// UTF-8 reaches the parser as the test wrote it.
std::vector<uint8_t> utf8(const std::string& text, bool bom = false) {
  std::vector<uint8_t> out;
  if (bom) out = {0xEF, 0xBB, 0xBF};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// Lower-case pairs joined by commas, with none at the end: n bytes give 3n - 1 characters, and no
// bytes give an empty string. The large-shape test computes an event's length from this.
std::string hexOf(const uint8_t* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    if (i != 0) out += ',';
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// Encodes each unit on its own and does not join surrogate pairs, so a character beyond the basic
// plane in a name or path would come out as two three-byte sequences. Value data does not pass
// through here; it is shown by hexOf.
std::string unitsAsUtf8(const tWChar* units, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    // The cast to 16 bits keeps a unit of 0x8000 or more from being sign-extended should tWChar be
    // a signed type.
    uint32_t u = static_cast<uint16_t>(units[i]);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// Writes each report as one line: "[path]", "[-path]", "name=type:bytes", "name=-".
class tRecorder : public tRegistryTextHandler {
 public:
  bool onKey(const tWChar* path, size_t length, bool remove) override {
    events.push_back(std::string(remove ? "[-" : "[") + unitsAsUtf8(path, length) + "]");
    // The event is recorded before the count is checked, so the report that asks for the stop is
    // itself in the list. With stopAfter at 1 the first report returns false.
    return --stopAfter != 0;
  }
  bool onValue(const tWChar* name, size_t length, bool remove, u32 type, const uint8_t* data,
               size_t size) override {
    // The default value arrives with an empty name and is written as "@", the way registry text
    // spells it.
    std::string n = length == 0 ? "@" : unitsAsUtf8(name, length);
    // For a removal the type and data are left out of the event, so these tests say nothing about
    // what the parser passes for them.
    events.push_back(remove ? n + "=-" : n + "=" + std::to_string(type) + ":" + hexOf(data, size));
    return --stopAfter != 0;
  }
  std::vector<std::string> events;
  // Starting below zero, the countdown moves away from zero, so a recorder left at its default
  // lets the parse run to the end.
  long stopAfter = -1;
};

// Runs one parse and checks its result with EXPECT, so the events seen up to a failure are still
// returned and can be compared by the caller.
std::vector<std::string> parse(const std::vector<uint8_t>& bytes, tParseResult expected = kParseOk,
                               size_t* errorLine = nullptr) {
  tRecorder recorder;
  // The start value 99 matches no line number the tests expect, so a malformed text whose line was
  // not reported cannot pass by accident.
  tParseError error{99, 99};
  // For the empty file the vector has size 0 and its data pointer may be null, so the parser has
  // to cope with that pair.
  tParseResult result = parseRegistryText(bytes.data(), bytes.size(), recorder, &error);
  EXPECT_EQ(expected, result);
  if (errorLine != nullptr) *errorLine = error.line;
  return recorder.events;
}

const std::string kV5 = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string kKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane]\r\n";

typedef std::vector<std::string> tEvents;

// Text "x" as reported: UTF-16LE units and a zero unit.
const char kTextX[] = "1:78,00,00,00";

// Each body is parsed three times, as UTF-16LE with a mark and as UTF-8 without and with one, and
// must give the same events each time. The case name and the encoding message together identify a
// failure.
TEST(RegistryText, WellFormedLinesInEveryEncoding) {
  struct tCase {
    const char* name;
    std::string body;  // after the header and one key line
    tEvents expected;  // after the key's event
  };
  // Expected data is the stored byte form: dword:0000000a becomes 0a,00,00,00, low byte first. The
  // number in hex(n) is itself hexadecimal while the event prints it in decimal, so hex(b) shows
  // as 11 and hex(FFFFFFFF) as 4294967295.
  const tCase cases[] = {
      {"text", "\"a\"=\"x\"\r\n", {std::string("a=") + kTextX}},
      {"empty text", "\"a\"=\"\"\r\n", {"a=1:00,00"}},
      {"default value", "@=\"x\"\r\n", {std::string("@=") + kTextX}},
      {"blanks around the equals sign and before the line",
       "  \"a\" =  \"x\"  \r\n",
       {std::string("a=") + kTextX}},
      {"escapes",
       "\"q\\\"n\\\\\"=\"\\\\\\\"\\n\\r\"\r\n",
       {"q\"n\\=1:5c,00,22,00,0a,00,0d,00,00,00"}},
      {"dword",
       "\"d\"=dword:0000000a\r\n\"e\"=dword:FFFFFFFF\r\n\"f\"=dword:1\r\n",
       {"d=4:0a,00,00,00", "e=4:ff,ff,ff,ff", "f=4:01,00,00,00"}},
      {"dword with blanks and a comment", "\"d\"=dword: 12345678 ;note\r\n", {"d=4:78,56,34,12"}},
      {"hex", "\"b\"=hex:01,ab,FF\r\n", {"b=3:01,ab,ff"}},
      {"empty hex", "\"b\"=hex:\r\n", {"b=3:"}},
      {"hex of one-digit bytes, blanks and a trailing comma",
       "\"b\"=hex: 1, 2,  \r\n",
       {"b=3:01,02"}},
      {"hex(n)",
       "\"e\"=hex(2):41,00,00,00\r\n\"q\"=hex(b):01,00,00,00,00,00,00,00\r\n"
       "\"n\"=hex(0):\r\n\"big\"=hex(FFFFFFFF):7f\r\n",
       {"e=2:41,00,00,00", "q=11:01,00,00,00,00,00,00,00", "n=0:", "big=4294967295:7f"}},
      {"continuation lines",
       "\"b\"=hex:01,02,\\\r\n  03,04,\\\r\n\r\n ; a comment\r\n  05\r\n",
       {"b=3:01,02,03,04,05"}},
      {"continued list whose last line ends in a comma, or in a comma, blanks and a comment",
       "\"b\"=hex:01,\\\r\n  02,\r\n\"c\"=hex:01,\\\r\n  02, ;note\r\n",
       {"b=3:01,02", "c=3:01,02"}},
      {"continuation right after the colon, and a comment after the backslash",
       "\"b\"=hex:\\ ;more\r\n  0a\r\n",
       {"b=3:0a"}},
      {"removal", "\"a\"=-\r\n@=-\r\n", {"a=-", "@=-"}},
      {"comments and blank lines",
       "; one\r\n# two\r\n\r\n   \r\n\t; three\r\n\"a\"=\"x\" ; tail\r\n",
       {std::string("a=") + kTextX}},
      {"keys",
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Sub key]\r\n[-HKLM\\x\\y]\r\n",
       {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Sub key]", "[-HKLM\\x\\y]"}},
      {"key with doubled and trailing backslashes below the root",
       "[HKLM\\A\\\\B\\] \r\n",
       {"[HKLM\\A\\B]"}},
      {"key of the root alone, with a trailing backslash", "[HKLM\\]\r\n", {"[HKLM]"}},
      {"key whose name holds a bracket", "[HKLM\\A]B]\r\n", {"[HKLM\\A]B]"}},
      {"values after a removed key are not reported",
       "[-HKLM\\Gone]\r\n\"a\"=\"x\"\r\n",
       {"[-HKLM\\Gone]"}},
      {"non-ASCII names and text",
       "\"Prüfung\"=\"Grüße €\"\r\n",
       {"Prüfung=1:47,00,72,00,fc,00,df,00,65,00,20,00,ac,20,00,00"}},
      {"a character beyond the basic plane",
       "\"a\"=\"\xF0\x9F\x98\x80\"\r\n",
       {"a=1:3d,d8,00,de,00,00"}},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = kV5 + kKey + c.body;
    tEvents expected = {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane]"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(expected, parse(utf16le(text))) << "UTF-16LE";
    EXPECT_EQ(expected, parse(utf8(text))) << "UTF-8";
    EXPECT_EQ(expected, parse(utf8(text, true))) << "UTF-8 with BOM";
  }
}

TEST(RegistryText, LineEndsAndTheLastLine) {
  tEvents expected = {"[HKLM\\A]", std::string("a=") + kTextX};
  for (const char* end : {"\r\n", "\n", "\r"}) {
    std::string e = end;
    // The value line has no line end here, so the last line must be reported even when the text
    // simply stops. The second check adds two line ends, the value line's own and a blank line.
    std::string text = "REGEDIT4" + e + "[HKLM\\A]" + e + "\"a\"=\"x\"";
    EXPECT_EQ(expected, parse(utf8(text)));
    EXPECT_EQ(expected, parse(utf8(text + e + e)));
  }
}

// REGEDIT4 writes the text types as 8-bit text; version 5 as UTF-16LE bytes, taken as they are.
TEST(RegistryText, HeaderDecidesHowHexTextIsRead) {
  // The same body goes under both headers. It mixes the text types 1, 2 and 7 with plain hex and
  // type 4, whose bytes must come through unchanged under either header.
  std::string body =
      "[HKLM\\A]\r\n\"s\"=hex(1):41,c3,a9,00\r\n\"e\"=hex(2):41,42,00\r\n"
      "\"m\"=hex(7):41,00,42,00,00\r\n\"b\"=hex:41,42\r\n\"d\"=hex(4):41,42,00,00\r\n";
  // Under REGEDIT4 the bytes c3,a9 are one UTF-8 character, U+00E9, stored as e9,00. Inner zeros
  // are widened too, so the five bytes of the type 7 value become ten.
  EXPECT_EQ((tEvents{"[HKLM\\A]", "s=1:41,00,e9,00,00,00", "e=2:41,00,42,00,00,00",
                     "m=7:41,00,00,00,42,00,00,00,00,00", "b=3:41,42", "d=4:41,42,00,00"}),
            parse(utf8("REGEDIT4\r\n" + body)));
  // Under version 5 the bytes are kept even when they do not fill whole units: the three bytes
  // 41,42,00 of type 2 stay three.
  EXPECT_EQ((tEvents{"[HKLM\\A]", "s=1:41,c3,a9,00", "e=2:41,42,00", "m=7:41,00,42,00,00",
                     "b=3:41,42", "d=4:41,42,00,00"}),
            parse(utf8(kV5 + body)));
  // 8-bit text that is not UTF-8 is malformed.
  size_t line = 0;
  parse(utf8("REGEDIT4\r\n[HKLM\\A]\r\n\"s\"=hex(1):e9,00\r\n"), kParseMalformed, &line);
  EXPECT_EQ(3u, line);
}

// Each text must give kParseMalformed and name the line on which the parser gave up. Events are
// not compared here; the next test covers what was reported before the fault.
TEST(RegistryText, MalformedTextStopsAtTheFaultyLine) {
  struct tCase {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t line;
  };
  auto v5 = [](const std::string& body) { return utf8(kV5 + kKey + body); };  // body on line 4
  const tCase cases[] = {
      {"empty file", {}, 1},
      {"no header", utf8("[HKLM\\A]\r\n"), 1},
      {"header in lower case", utf8("regedit4\r\n"), 1},
      {"header with trailing text", utf8("REGEDIT4 \r\n"), 1},
      {"header of another version", utf8("Windows Registry Editor Version 5.0\r\n"), 1},
      {"header after a blank line", utf8("\r\nREGEDIT4\r\n"), 1},
      {"value before any key", utf8(kV5 + "\"a\"=\"x\"\r\n"), 3},
      {"text without its closing quote", v5("\"a\"=\"x\r\n"), 4},
      {"name without its closing quote", v5("\"a=\"x\"\r\n"), 4},
      {"text followed by junk", v5("\"a\"=\"x\"y\r\n"), 4},
      {"unknown escape", v5("\"a\"=\"C:\\Temp\"\r\n"), 4},
      {"escaped zero", v5("\"a\"=\"x\\0\"\r\n"), 4},
      {"backslash at the end of a text", v5("\"a\"=\"x\\\r\n"), 4},
      {"missing equals sign", v5("\"a\" \"x\"\r\n"), 4},
      {"missing data", v5("\"a\"=\r\n"), 4},
      {"unquoted name", v5("a=\"x\"\r\n"), 4},
      {"unquoted data", v5("\"a\"=x\r\n"), 4},
      {"keyword in capitals", v5("\"a\"=DWORD:00000001\r\n"), 4},
      {"dword of nine digits", v5("\"a\"=dword:123456789\r\n"), 4},
      {"dword without digits", v5("\"a\"=dword:\r\n"), 4},
      {"dword with a prefix", v5("\"a\"=dword:0x5\r\n"), 4},
      {"dword followed by junk", v5("\"a\"=dword:5 x\r\n"), 4},
      {"hex byte of three digits", v5("\"a\"=hex:001\r\n"), 4},
      {"hex bytes without commas", v5("\"a\"=hex:01 02\r\n"), 4},
      {"blank before a comma", v5("\"a\"=hex:01 ,02\r\n"), 4},
      {"hex bytes run together", v5("\"a\"=hex:0102\r\n"), 4},
      {"empty hex byte", v5("\"a\"=hex:01,,02\r\n"), 4},
      {"hex with a bad digit", v5("\"a\"=hex:0g\r\n"), 4},
      {"continuation without a comma", v5("\"a\"=hex:01\\\r\n02\r\n"), 4},
      {"continuation with junk after it", v5("\"a\"=hex:01,\\x\r\n02\r\n"), 4},
      {"continuation at the end of the text", v5("\"a\"=hex:01,\\\r\n"), 4},
      {"continuation into a value line", v5("\"a\"=hex:01,\\\r\n\"b\"=\"x\"\r\n"), 5},
      // The registry editor's import drops such a value: a continued list whose last line
      // ends in a comma and blanks.
      {"continued list ending in a comma and a blank", v5("\"a\"=hex:01,\\\r\n  02, \r\n"), 5},
      {"continued list ending in a comma and a tab", v5("\"a\"=hex:\\\r\n02,\\\r\n 03,\t\r\n"), 6},
      {"hex type without digits", v5("\"a\"=hex():01\r\n"), 4},
      {"hex type with a blank", v5("\"a\"=hex(2) :41\r\n"), 4},
      {"hex type of nine digits", v5("\"a\"=hex(123456789):01\r\n"), 4},
      {"key without its closing bracket", v5("[HKLM\\A\r\n"), 4},
      {"key with text after the bracket", v5("[HKLM\\A] x\r\n"), 4},
      {"empty key", v5("[]\r\n"), 4},
      // The import refuses an empty component before the root or right after it.
      {"key with a leading backslash", v5("[\\HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n"), 4},
      {"key with an empty component after the root", v5("[HKEY_LOCAL_MACHINE\\\\SOFTWARE\\A]\r\n"),
       4},
      {"key of the root and an empty component", v5("[HKLM\\\\]\r\n"), 4},
      {"removal with a leading backslash", v5("[-\\HKLM\\A]\r\n"), 4},
      {"removal of an empty key", v5("[-\\\\]\r\n"), 4},
      {"removal with junk", v5("\"a\"=- x\r\n"), 4},
      {"stray text", v5("hello\r\n"), 4},
      {"zero unit", utf8(kV5 + kKey + "\"a\"=\"x" + std::string(1, '\0') + "\"\r\n"), 4},
      {"invalid UTF-8", utf8(kV5 + kKey + "\"a\"=\"\xC3\x28\"\r\n"), 4},
      {"overlong UTF-8", utf8(kV5 + kKey + "\"a\"=\"\xC0\xAF\"\r\n"), 4},
      {"UTF-8 surrogate", utf8(kV5 + kKey + "\"a\"=\"\xED\xA0\x80\"\r\n"), 4},
      {"truncated UTF-8", utf8(kV5 + kKey + "\"a\"=\"\xE2\x82"), 4},
      {"big-endian byte order mark", {0xFE, 0xFF, 0, 'R'}, 1},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    size_t line = 0;
    parse(c.bytes, kParseMalformed, &line);
    EXPECT_EQ(c.line, line);
  }
  // One rule for both encodings: a surrogate code point standing alone is malformed in UTF-16
  // as it is in UTF-8 (above), wherever it stands — a value, a name, a comment.
  auto withUnit = [](const std::string& before, uint32_t unit, const std::string& after) {
    std::vector<uint8_t> bytes = utf16le(before);
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
    // No mark for the second part: the bytes FF FE in mid-text would be a character of their own.
    std::vector<uint8_t> rest = utf16le(after, false);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
  };
  struct tSurrogate {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t line;
  };
  const tSurrogate surrogates[] = {
      {"lone high surrogate in a value", withUnit(kV5 + kKey + "\"a\"=\"x", 0xD800, "\"\r\n"), 4},
      {"lone low surrogate in a value", withUnit(kV5 + kKey + "\"a\"=\"x", 0xDC80, "\"\r\n"), 4},
      {"high surrogate at the end", withUnit(kV5 + kKey + "\"a\"=\"x\"\r\n;", 0xDBFF, ""), 5},
      {"lone surrogate in a name", withUnit(kV5 + kKey + "\"", 0xDFFF, "\"=\"x\"\r\n"), 4},
      {"lone surrogate in a comment", withUnit(kV5 + "; ", 0xDC00, "\r\n" + kKey), 3},
  };
  for (const tSurrogate& c : surrogates) {
    SCOPED_TRACE(c.name);
    size_t line = 0;
    parse(c.bytes, kParseMalformed, &line);
    EXPECT_EQ(c.line, line);
  }
  // A pair stays a character: U+1F600 in UTF-16 and in UTF-8 reads the same.
  EXPECT_EQ(parse(utf8(kV5 + kKey + "\"a\"=\"\xF0\x9F\x98\x80\"\r\n")),
            parse(withUnit(kV5 + kKey + "\"a\"=\"\xF0\x9F\x98\x80", '"', "\r\n")));

  // An odd byte at the end of UTF-16 text.
  std::vector<uint8_t> odd = utf16le(kV5 + kKey + "\"a\"=\"x\"\r\n");
  odd.push_back('x');
  size_t line = 0;
  parse(odd, kParseMalformed, &line);
  EXPECT_EQ(5u, line);
}

// Reports are made as the text is read, so the key and value before the bad line have already
// reached the handler. The key after it must not appear, even though it is well-formed.
TEST(RegistryText, NothingAfterTheFaultIsReported) {
  tEvents events =
      parse(utf8(kV5 + "[HKLM\\A]\r\n\"a\"=\"x\"\r\nbad\r\n[HKLM\\B]\r\n"), kParseMalformed);
  EXPECT_EQ((tEvents{"[HKLM\\A]", std::string("a=") + kTextX}), events);
}

TEST(RegistryText, HandlerCanStopTheParse) {
  std::vector<uint8_t> text = utf8(kV5 + "[HKLM\\A]\r\n\"a\"=\"x\"\r\n\"b\"=\"x\"\r\n");
  // Stopping at 1 refuses the key and at 2 the first value, so both callbacks are shown to end the
  // parse. The event count proves that nothing is delivered after the refusal.
  for (long stop : {1, 2}) {
    tRecorder recorder;
    recorder.stopAfter = stop;
    // A null error pointer is passed here, so callers that do not want the position may leave it
    // out.
    EXPECT_EQ(kParseStopped, parseRegistryText(text.data(), text.size(), recorder, nullptr));
    EXPECT_EQ(static_cast<size_t>(stop), recorder.events.size());
  }
}

// Exhaustion at every allocation of a parse: a clean kParseOutOfMemory, nothing kept.
TEST(RegistryText, OutOfMemoryAtEachStep) {
  // The text has a key, a quoted value, a continued hex list and a typed hex value, so that the
  // failures fall in different parts of the parser.
  std::vector<uint8_t> text = utf16le(kV5 +
                                      "[HKLM\\A]\r\n\"name\"=\"some text\"\r\n"
                                      "\"b\"=hex:01,02,\\\r\n 03\r\n\"c\"=hex(2):41,00\r\n");
  tEvents complete = parse(text);
  // Taken after the input and the complete result exist, so blocks they may hold are part of the
  // baseline and do not look like leaks.
  size_t live = ztest::liveBlocks();
  // Each round fails a later allocation, until a round needs fewer than n and nothing is injected.
  // That round must parse completely and ends the loop.
  for (unsigned n = 1;; ++n) {
    SCOPED_TRACE(n);
    tRecorder recorder;
    tParseResult result;
    unsigned injected;
    {
      // The inner scope ends the injection before the checks run, so that gtest's own work is not
      // disturbed. The count is read while the object still exists.
      ztest::tFailAllocation failing(n, true);
      result = parseRegistryText(text.data(), text.size(), recorder, nullptr);
      injected = failing.injected();
    }
    EXPECT_EQ(live, ztest::liveBlocks());
    if (injected == 0) {
      EXPECT_EQ(kParseOk, result);
      EXPECT_EQ(complete, recorder.events);
      // Requires at least three rounds with an injected failure. Without it the test would pass
      // even if the injection never reached the parser.
      EXPECT_GT(n, 3u);
      break;
    }
    EXPECT_EQ(kParseOutOfMemory, result);
    // Bounds the loop: if a failure were injected in every round, the break above would never be
    // reached.
    ASSERT_LT(n, 100u);
  }
}

// Shapes that would make a careless parser quadratic or overrun; each parse touches every
// unit a bounded number of times, so these megabyte-sized inputs finish at once.
TEST(RegistryText, LargeAndHostileShapes) {
  const size_t n = 1 << 20;
  {
    // A key made only of backslashes has no root, so it is malformed however long it is.
    std::string text = kV5 + "[" + std::string(n, '\\') + "]\r\n";
    parse(utf8(text), kParseMalformed);
  }
  {
    std::string text = kV5 + "[HKLM\\" + std::string(n, ']') + "\r\n";
    tEvents events = parse(utf8(text));
    ASSERT_EQ(1u, events.size());
    // Only the last bracket closes the key; the other n - 1 belong to its name. The event is
    // "[HKLM\" with 6 characters, then n - 1 brackets, then the closing one: n + 6.
    EXPECT_EQ(n + 6, events[0].size());
  }
  {
    std::string text = kV5 + kKey + "\"" + std::string(n, 'a') + "\"=hex:";
    for (size_t i = 0; i < n / 8; ++i) text += "01,\\\r\n";
    text += "02\r\n";
    tEvents events = parse(utf8(text));
    ASSERT_EQ(2u, events.size());
    // The name gives n characters, "=3:" gives 3, and the n / 8 + 1 bytes give three each less the
    // missing last comma. With n at 1048576 that is 131073 bytes, or 393218 characters.
    EXPECT_EQ(n + 3 + (n / 8 + 1) * 3 - 1, events[1].size());
  }
  {
    std::string text = kV5 + kKey;
    for (size_t i = 0; i < n / 16; ++i) text += "\"v\"=dword:00000001\r\n";
    // 65536 values of the same name give 65536 events, plus one for the key: the parser reports
    // repeats and does not merge them.
    EXPECT_EQ(n / 16 + 1, parse(utf8(text)).size());
  }
  {
    // The even run of backslashes reads as n / 2 escaped pairs, and the text then ends without a
    // quote or a line end.
    std::string text = kV5 + kKey + "\"a\"=\"" + std::string(n, '\\');  // no closing quote
    parse(utf8(text), kParseMalformed);
  }
}

}  // namespace
