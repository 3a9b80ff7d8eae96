// zoraku version: the installed version range, and the check of a caller's range against it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include <taviru/log.h>
#include <taviru/version.h>
#include <zoraku/status.h>
#include <zoraku/version.h>

#include "command.h"
#include "report.h"
#include "status_text.h"
#include "system.h"

namespace nZorakuTool {

namespace {

// The parser fills this through the pointers given to add_option and add_flag, and the shared
// pointer captured by the callbacks keeps it alive after addVersionCommand returns. The range
// stays as typed text until the check callback parses it; json is the one field behind both --json
// flags.
struct tVersionOptions {
  std::string lower;
  std::string upper;
  bool json = false;
};

// A letter's position here is the phase value that parseVersion packs: d is 0, a 1, b 2 and f 3.
// Reordering the letters would change the number a text stands for.
const char kPhaseLetters[] = "dabf";

std::string versionText(nTAVIRU100::tKWVersion version) {
  char text[nTAVIRU100::tKWVersion::kTextSize];
  return version.toString(text);
}

// Reads the decimal digits at text[at...] into value, at most limit; false when there are none
// or the number is larger.
bool readField(const std::string& text, size_t& at, uint32_t limit, uint32_t& value) {
  // Where the field began, which gives both the digit count and the test for an empty field.
  const size_t start = at;
  value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + static_cast<uint32_t>(text[at] - '0');
    // Testing after each digit keeps value small enough that the next multiplication by ten cannot
    // wrap. A sixth digit is refused whatever its value, so "00255" passes a limit of 255 and
    // "000255" does not.
    if (value > limit || at - start >= 5) return false;
    ++at;
  }
  return at > start;
}

// A version as its text ("2.2.0f0", which tKWVersion writes) or as the packed number in hex
// ("0x0220C000") or decimal.
nTAVIRU100::tKWVersion parseVersion(const std::string& text, const char* what) {
  const std::string problem =
      "'" + text + "' is not a version: write it as 2.2.0f0 (phase d, a, b or f) or 0x0220C000";
  if (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0) {
    const std::string digits = text.substr(2);
    // strtoul would skip blanks, take a sign and stop quietly at a bad character, so the digits
    // are checked first. Eight of them at most fill 32 bits exactly.
    if (digits.empty() || digits.size() > 8 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      throw CLI::ValidationError(what, problem);
    }
    return static_cast<nTAVIRU100::u32>(std::strtoul(digits.c_str(), nullptr, 16));
  }
  // Digits alone are always the packed number: "2" means the value 2, not major version 2.
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    // Ten digits fit in unsigned long long, so the comparison is exact: 4294967295 passes and
    // 4294967296 is refused. The narrower strtoul below is reached only by values that fit.
    if (text.size() > 10 || std::strtoull(text.c_str(), nullptr, 10) > UINT32_MAX) {
      throw CLI::ValidationError(what, problem);
    }
    return static_cast<nTAVIRU100::u32>(std::strtoul(text.c_str(), nullptr, 10));
  }
  size_t at = 0;
  uint32_t major, minor, update, build;
  const char* phase = nullptr;
  // The order matters: each readField moves at forward, and each size test guards the text[at++]
  // after it. The limits are the widths of the packed fields, 8, 4, 4 and 14 bits. strchr also
  // finds the terminator of kPhaseLetters, so a NUL character in the text needs the test of
  // *phase. The last test refuses anything after the build.
  const bool valid = readField(text, at, 255, major) && at < text.size() && text[at++] == '.' &&
                     readField(text, at, 15, minor) && at < text.size() && text[at++] == '.' &&
                     readField(text, at, 15, update) && at < text.size() &&
                     (phase = std::strchr(kPhaseLetters, text[at++])) != nullptr &&
                     *phase != '\0' && readField(text, at, 16383, build) && at == text.size();
  if (!valid) throw CLI::ValidationError(what, problem);
  // For "1.0.0a1028" the phase is 1, giving 0x01000000 | 0x4000 | 0x404 = 0x01004404.
  const uint32_t phaseValue = static_cast<uint32_t>(phase - kPhaseLetters);
  return static_cast<nTAVIRU100::u32>(major << 24 | minor << 20 | update << 16 | phaseValue << 14 |
                                      build);
}

// Both runVersion and runCheck call this first, so their reports open with the same two members.
void addInstalledRange(tReport& report) {
  nZORAK100::tStatus status = 0;
  report.addText("current", "current version", versionText(nZORAK100::getCurrentVersion(status)));
  report.addText("oldest_compatible", "oldest compatible version",
                 versionText(nZORAK100::getOldestCompatibleVersion(status)));
}

int runVersion(const tVersionOptions& options) {
  tReport report;
  addInstalledRange(report);
  report.print(std::cout, options.json);
  return kExitSuccess;
}

// A failed check also makes the library write its trace entry (and the trace library's two
// lines before it). On standard error they would come first and read as a fault of the tool,
// while the tool's own message says the same and what to do; so unless BRASKU_LOG_FILE names
// a file that keeps them, the tool quietens that one check as any caller may, through
// BRASKU_SUPPRESS.
void quietenTraceOnStandardError() {
  if (nTAVIRU100::tavLogSinkOf("BRASKU_LOG_FILE") == nTAVIRU100::kLogSinkFile) return;
  const char* rules = std::getenv("BRASKU_SUPPRESS");
  // Rules the user already set are kept in front, joined by a comma; an unset or empty variable
  // adds no comma.
  std::string quieter = rules != nullptr && *rules != '\0' ? std::string(rules) + "," : "";
  nSystem::setEnvironment("BRASKU_SUPPRESS", quieter + "warning:zoraku");
}

// What the caller of a range can do about each verdict.
std::string remedy(nZORAK100::tStatus status, nTAVIRU100::tKWVersion lower,
                   nTAVIRU100::tKWVersion upper) {
  nZORAK100::tStatus ignored = 0;
  switch (status) {
    case nZORAK100::kStatusVersionRangeInvalid:
      return "UPPER " + versionText(upper) + " is below LOWER " + versionText(lower) +
             ": give the oldest version the caller accepts first";
    case nZORAK100::kStatusVersionTooNew:
      return "this zoraku serves callers of " +
             versionText(nZORAK100::getOldestCompatibleVersion(ignored)) +
             " and later; a caller that accepts nothing newer than " + versionText(upper) +
             " needs an older zoraku";
    case nZORAK100::kStatusVersionTooOld:
      return "this zoraku is " + versionText(nZORAK100::getCurrentVersion(ignored)) +
             "; a caller that needs " + versionText(lower) + " or later needs a newer zoraku";
    default:
      // Any other status gives an empty text, and runCheck then leaves out the "; " part of its
      // message.
      break;
  }
  return std::string();
}

int runCheck(const tVersionOptions& options, nTAVIRU100::tKWVersion lower,
             nTAVIRU100::tKWVersion upper) {
  // Must come before compareVersion, whose trace entry it is there to hold back.
  quietenTraceOnStandardError();
  nZORAK100::tStatus status = 0;
  // UPPER goes in before LOWER, the reverse of this function's own parameters. Both have the same
  // type, so the compiler would not notice a swap.
  nZORAK100::compareVersion(upper, lower, status, "zoraku-tool");

  tReport report;
  addInstalledRange(report);
  report.addText("lower", "lower", versionText(lower));
  report.addText("upper", "upper", versionText(upper));
  const char* name = statusConstantName(status);
  report.addSigned(
      "status", "verdict", status,
      status == 0 ? "(compatible)" : "(" + std::string(name != nullptr ? name : "?") + ")");
  // Without a constant name the JSON member is marked absent, while the text line above shows "?"
  // for a nonzero status.
  report.addJsonOptionalText("status_name", name != nullptr, name != nullptr ? name : "");
  report.print(std::cout, options.json);
  // The report is printed for a failed check too; flushing it here sends it on its way before the
  // message on standard error.
  std::cout.flush();
  if (status < 0) {
    nZORAK100::tStatus ignored = 0;
    const char* meaning = statusMeaning(status);
    const std::string what = remedy(status, lower, upper);
    return reportFailure("the range " + versionText(lower) + " .. " + versionText(upper) +
                         " does not meet the installed range " +
                         versionText(nZORAK100::getOldestCompatibleVersion(ignored)) + " .. " +
                         versionText(nZORAK100::getCurrentVersion(ignored)) + ": " +
                         describeStatus(status) +
                         (meaning != nullptr ? std::string(": ") + meaning : "") +
                         (what.empty() ? "" : "; " + what));
  }
  return kExitSuccess;
}

}  // namespace

void addVersionCommand(CLI::App& app, tCommandRun& run) {
  auto options = std::make_shared<tVersionOptions>();
  CLI::App* version =
      app.add_subcommand("version", "Show the installed version range, or check a range");
  version->add_flag("--json", options->json, "Print one JSON object instead of text");
  // Zero is allowed so that a bare "version" reaches runVersion.
  version->require_subcommand(0, 1);
  version->footer(
      "Without a subcommand: the library's version and the oldest version whose callers it\n"
      "still serves; 'zoraku version check --help' tells how to check a range.\n"
      "JSON members: current, oldest_compatible.\n");

  CLI::App* check =
      version->add_subcommand("check", "Check that a range of versions meets the installed one");
  // The loop in runTool sets this heading only for the top-level commands, so the nested one sets
  // its own.
  check->group("Commands");
  check->add_option("LOWER", options->lower, "The oldest version the caller accepts")->required();
  check->add_option("UPPER", options->upper, "The newest version the caller accepts")->required();
  check->add_flag("--json", options->json, "Print one JSON object instead of text");
  check->footer(
      "Versions are written as the library writes them, major.minor.update, the phase\n"
      "(d development, a alpha, b beta, f final) and the build: 2.2.0f0, 1.0.0a1028; or\n"
      "as the packed number, 0x0220C000. The ranges meet when they overlap, ends included.\n"
      "Exit status 1 when they do not: kStatusVersionRangeInvalid (UPPER below LOWER),\n"
      "kStatusVersionTooNew (the library is newer than UPPER), kStatusVersionTooOld (the\n"
      "library is older than LOWER), with what the caller can do. The library's own trace\n"
      "entry of the failed check goes to BRASKU_LOG_FILE when that names a file; it is kept\n"
      "off standard error, where the tool's message says the same.\n"
      "JSON members: current, oldest_compatible, lower, upper, status (0 or the error),\n"
      "status_name (null for 0).\n");

  // Parsing here, while app.parse is still running, lets a malformed version end as a command-line
  // error with exit status 2. Thrown from run, it would reach the handler in main and give 1.
  check->callback([options, &run] {
    const nTAVIRU100::tKWVersion lower = parseVersion(options->lower, "LOWER");
    const nTAVIRU100::tKWVersion upper = parseVersion(options->upper, "UPPER");
    run = [options, lower, upper] { return runCheck(*options, lower, upper); };
  });
  // This callback also runs when check was given. The test for a chosen subcommand keeps it from
  // replacing the runCheck call already stored in run.
  version->callback([options, version, &run] {
    if (version->get_subcommands().empty()) run = [options] { return runVersion(*options); };
  });
}

}  // namespace nZorakuTool
