// zoraku num: reads a number in one radix and writes it in another, with the library's
// conversions in both directions.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <zoraku/numeric.h>
#include <zoraku/types.h>

#include "command.h"
#include "report.h"

namespace nZorakuTool {

namespace {

// Converts an unsigned number of up to 64 bits from one radix to another. The work is split in
// two: the parse callback turns the option texts into radixes and a width and has parseNumber
// validate the value, so bad input is thrown as a CLI11 validation error; runNum then only formats
// a number already known to be good. The radix to read in must be settled before the value is
// parsed, and the value must be known before the width limit can be tested. The library does the
// conversions, while the checks around them catch what it would let through.
struct tNumOptions {
  std::string value;
  // The options as given: plain decimal, read by decimalOption (CLI11 would read "010" in
  // radix 8 and "0x10" in radix 16).
  std::string fromText;
  std::string toText = "10";
  std::string widthText;
  unsigned from = 0;  // 0: as the library reads it (decimal, 0x hex, or R#digits)
  unsigned to = 10;
  int width = -1;  // -1: no padding
  bool prefixed = false;
  bool json = false;
};

// The radix is the one the digits were really read in, never the 0 that stands for "as the library
// reads it".
struct tParsedNumber {
  unsigned radix;
  uint64_t value;
};

// 99 lies above the highest radix, 36, so the single test "digitValue(c) >= radix" refuses both a
// character that is no digit and a digit too large for the radix.
int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

std::string written(uint64_t value, unsigned radix) {
  // The longest text is 64 digits, for a full 64-bit value in radix 2, plus the terminator.
  char buffer[80];
  nZORAK100::itoa(buffer, nZORAK100::u64(value), radix);
  return buffer;
}

// The readers stop quietly at a stray character and wrap on overflow; the tool refuses both,
// so that the number printed is always the number given.
tParsedNumber parseNumber(const std::string& text, unsigned from) {
  unsigned radix = from;
  std::string digits = text;
  // With a radix given, prefixes mean nothing and the text is all digits: under --from 16, "0x1F"
  // fails at the 'x' (33) and "16#1F" at the '#', while under --from 36 "0x1F" is a valid
  // four-digit number.
  if (radix == 0) {
    const size_t hash = text.find('#');
    // The library's readers take only a lower-case "0x" (xatou64 reads "0X1F" as 0); the tool
    // takes both, as a user writes them, and hands the library the digits in the R# form.
    if (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0) {
      radix = 16;
      digits = text.substr(2);
    } else if (hash != std::string::npos) {
      const std::string prefix = text.substr(0, hash);
      // At most two decimal digits reach stoul, so it can neither throw nor overflow. Any other
      // prefix becomes 0 and fails the range test below: "02#101" is read in radix 2, "#5" and
      // "016#1F" are refused.
      const bool decimal = !prefix.empty() && prefix.size() <= 2 &&
                           prefix.find_first_not_of("0123456789") == std::string::npos;
      radix = decimal ? static_cast<unsigned>(std::stoul(prefix)) : 0;
      if (radix < 2 || radix > 36) {
        throw CLI::ValidationError("VALUE", "'" + text + "': the radix before '#' must be 2 to 36");
      }
      digits = text.substr(hash + 1);
    } else {
      radix = 10;
    }
  }
  // Catches an empty VALUE as well as a prefix with nothing after it, such as "0x" or "2#".
  if (digits.empty()) throw CLI::ValidationError("VALUE", "'" + text + "' has no digits");
  for (char c : digits) {
    if (digitValue(c) >= static_cast<int>(radix)) {
      throw CLI::ValidationError(
          "VALUE", "'" + text + "' is not a number in radix " + std::to_string(radix));
    }
  }
  // All forms reach the library as R#digits: "255" goes in as "10#255" and "0x1f" as "16#1f".
  const std::string readable = std::to_string(radix) + "#" + digits;
  const uint64_t value = nZORAK100::xatou64(readable.c_str());

  // For text that is all zeros find_first_not_of returns npos; min cuts that to the length, so
  // substr gives an empty string instead of throwing, and "000" ends as "0".
  std::string canonical = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
  // The library writes its letters in upper case, so the digits must match that before they are
  // compared.
  for (char& c : canonical) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (canonical.empty()) canonical = "0";
  // Overflow shows up by writing the value back: 18446744073709551616 (2 to the 64th) wraps to 0,
  // and "0" differs from the digits given. Leading zeros and letter case were evened out above so
  // that they cannot cause a false mismatch.
  if (written(value, radix) != canonical) {
    throw CLI::ValidationError("VALUE", "'" + text + "' does not fit in 64 bits (at most " +
                                            written(UINT64_MAX, radix) + " in radix " +
                                            std::to_string(radix) + ")");
  }
  return {radix, value};
}

// An option's value as plain decimal digits (leading zeros allowed) from lowest to highest.
unsigned decimalOption(const std::string& name, const std::string& text, unsigned lowest,
                       unsigned highest) {
  unsigned long long value = 0;
  bool valid = !text.empty();
  for (char c : text) {
    if (c < '0' || c > '9') {
      valid = false;
      break;
    }
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Stopping here keeps value from overflowing on text of any length: before each step it is at
    // most highest, so with 4096 it never passes 40969. Characters after this point go unread, but
    // the range test refuses the text anyway.
    if (value > highest) break;
  }
  if (!valid || value < lowest || value > highest) {
    throw CLI::ValidationError(name, "'" + text + "' is not a plain decimal number from " +
                                         std::to_string(lowest) + " to " + std::to_string(highest));
  }
  return static_cast<unsigned>(value);
}

int runNum(const tNumOptions& options, const tParsedNumber& number) {
  std::string text;
  if (options.width >= 0) {
    // One character more than the digits, for the terminator; a width of 0 still gets a buffer of
    // one.
    std::vector<char> buffer(options.width + 1);
    // The cast to 32 bits loses nothing, because the callback has refused larger values whenever a
    // width is given.
    nZORAK100::paditoa(buffer.data(), static_cast<nZORAK100::u32>(number.value),
                       static_cast<nZORAK100::u32>(options.width), options.to);
    text = buffer.data();
  } else if (options.prefixed) {
    char buffer[80];
    nZORAK100::xitoa(buffer, nZORAK100::u64(number.value), options.to);
    text = buffer;
  } else {
    text = written(number.value, options.to);
  }

  if (!options.json) {
    std::cout << text << '\n';
    return kExitSuccess;
  }
  tReport report;
  report.addText("input", "input", options.value);
  report.addNumber("from", "from", number.radix);
  report.addNumber("value", "value", number.value);
  report.addNumber("to", "to", options.to);
  report.addText("text", "text", text);
  report.print(std::cout, true);
  return kExitSuccess;
}

}  // namespace

void addNumCommand(CLI::App& app, tCommandRun& run) {
  auto options = std::make_shared<tNumOptions>();
  CLI::App* num = app.add_subcommand("num", "Convert a number between radices");
  num->add_option("VALUE", options->value, "The number: decimal, 0x (or 0X) hex or R#digits")
      ->required();
  CLI::Option* from = num->add_option("--from", options->fromText,
                                      "Read VALUE as bare digits in this radix (2-36, in decimal)");
  num->add_option("--to", options->toText, "Write the number in this radix (2-36, in decimal)")
      ->capture_default_str();
  CLI::Option* width =
      num->add_option("--width", options->widthText,
                      "Write exactly N digits: zero-padded, or the N lowest (0-4096, in decimal)");
  // The exclusion means runNum never has to choose between padding and a prefix.
  num->add_flag("--prefixed", options->prefixed,
                "Name the radix in front: 0x for 16, none for 10, else R#")
      ->excludes(width);
  num->add_flag("--json", options->json, "Print one JSON object instead of the text alone");
  num->footer(
      "VALUE is read as the library reads numbers: decimal digits, hex digits after '0x',\n"
      "or digits after 'R#' for radix R ('2#101' is 5, '36#Z' is 35, the text --prefixed\n"
      "writes). With --from R it is bare digits in radix R. Letters may be of either case,\n"
      "the x of '0x' too: the tool reads '0XFF' as 255, where the library's readers take\n"
      "only a lower-case '0x' (xatou64 reads '0X1F' as 0; the tool hands it 16#1F).\n"
      "The number is unsigned, at most 64 bits; a stray character or a larger number is a\n"
      "bad command line (exit status 2), never a silently different number.\n"
      "--from, --to and --width are plain decimal: '--to 010' is radix 10, '--to 08'\n"
      "radix 8; '0x10' or '1e1' is refused.\n"
      "Digits are written 0-9 then A-Z. --width N works on 32-bit numbers: exactly N\n"
      "digits, zero-padded on the left or only the N least significant ones.\n"
      "JSON members: input, from (the radix read), value (in decimal), to, text.\n");
  num->callback([options, from, width, &run] {
    // Testing the count, not the text, separates an option left out, which keeps its 0 or -1
    // default, from one given an empty value, which decimalOption refuses. --to needs no such
    // test, since its text starts as "10".
    if (from->count() != 0) {
      options->from = decimalOption("--from", options->fromText, 2, 36);
    }
    options->to = decimalOption("--to", options->toText, 2, 36);
    if (width->count() != 0) {
      options->width = static_cast<int>(decimalOption("--width", options->widthText, 0, 4096));
    }
    const tParsedNumber number = parseNumber(options->value, options->from);
    if (options->width >= 0 && number.value > UINT32_MAX) {
      throw CLI::ValidationError(
          "--width", "works on 32-bit numbers; '" + options->value + "' is larger than 4294967295");
    }
    // The parsed number is copied into the closure, so VALUE is not parsed a second time.
    run = [options, number] { return runNum(*options, number); };
  });
}

}  // namespace nZorakuTool
