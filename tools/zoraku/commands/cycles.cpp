// zoraku cycles: a duration in counts of a cycle counter, or counts as a duration.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include <zoraku/timing.h>

#include "command.h"
#include "report.h"
#include "status_text.h"

namespace nZorakuTool {

namespace {

// Converts a duration to cycle-counter counts or back, with the arithmetic done while the command
// line is still being parsed. The subcommand's callback turns VALUE into an integer, converts it
// with the chosen counter and checks the result for wrapping, so a bad or too large value raises a
// command line error. What it stores in run is a closure over the finished numbers, and that
// closure only checks the counter's calibration and prints. One shared options object is filled by
// the parser and read by both stages, so it has to outlive the function that registers the
// command.
struct tCyclesOptions {
  std::string value;
  nZORAK100::tTimerTimeUnit unit = nZORAK100::kTimerTimeUnitSeconds;
  bool fromCounts = false;
  bool safer = false;
  bool json = false;
};

// Indexed by the unit's enum value, so the order must follow the enum: ps is 0, ms is 3, h is 6.
// The map of accepted names, the report and the error text all index it without a range check.
const char* const kUnitNames[] = {"ps", "ns", "us", "ms", "s", "min", "h"};

// Every unit by its short name, its long name and its value.
std::map<std::string, nZORAK100::tTimerTimeUnit> unitsByName() {
  const char* const longNames[] = {"picoseconds", "nanoseconds", "microseconds", "milliseconds",
                                   "seconds",     "minutes",     "hours"};
  std::map<std::string, nZORAK100::tTimerTimeUnit> units;
  // Needs the enum to run without gaps from 0 to hours. On the pass for 3, "ms", "milliseconds"
  // and "3" all come to map to the same value.
  for (unsigned unit = 0; unit <= nZORAK100::kTimerTimeUnitHours; ++unit) {
    const nZORAK100::tTimerTimeUnit value = static_cast<nZORAK100::tTimerTimeUnit>(unit);
    units[kUnitNames[unit]] = value;
    units[longNames[unit]] = value;
    units[std::to_string(unit)] = value;
  }
  return units;
}

// Turns a unit's name, in any case, into its value, which the option then reads.
CLI::Validator unitValidator() {
  return CLI::Validator(
      [](std::string& text) {
        std::string lower = text;
        // Folds only the ASCII letters A to Z, whatever the locale, and works on a copy so that
        // the error message can quote the unit as it was typed.
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        const std::map<std::string, nZORAK100::tTimerTimeUnit> units = unitsByName();
        const auto found = units.find(lower);
        if (found == units.end()) {
          return "'" + text +
                 "' is not a unit: ps, ns, us, ms, s, min or h (or picoseconds ... "
                 "hours, or 0 to 6)";
        }
        // The validator edits its argument in place: "MS" leaves here as "3", a number the option
        // can convert to the enum. The empty string returned next tells CLI11 that the text was
        // accepted.
        text = std::to_string(static_cast<unsigned>(found->second));
        return std::string();
      },
      "ps|ns|us|ms|s|min|h");
}

// Accepts decimal digits only, so a sign, a space or a fraction is refused. Bad input throws a
// CLI11 error under the name in what, which means the call belongs inside a parse callback.
uint64_t parseCount(const std::string& text, const char* what) {
  uint64_t value = 0;
  // The largest 64-bit value has 20 digits. Longer text is refused even when the extra digits are
  // leading zeros.
  bool valid = !text.empty() && text.size() <= 20;
  for (char c : text) {
    if (c < '0' || c > '9') {
      valid = false;
      break;
    }
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, since the product itself could wrap. With value at
    // 1844674407370955161, a next digit of 5 passes and gives the 64-bit maximum, while 6 lowers
    // the bound to 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) {
      valid = false;
      break;
    }
    value = value * 10 + digit;
  }
  if (!valid) {
    throw CLI::ValidationError(
        what, "'" + text + "' is not a whole number from 0 to " + std::to_string(UINT64_MAX));
  }
  return value;
}

// Units in a second: 10^12 for ps down to 1 for s, 1/60 for min, 1/3600 for h.
long double unitsPerSecond(nZORAK100::tTimerTimeUnit unit) {
  // Minutes and hours come after seconds in the enum, so the loop below would run zero times for
  // them and answer 1.
  switch (unit) {
    case nZORAK100::kTimerTimeUnitMinutes:
      return 1.0L / 60;
    case nZORAK100::kTimerTimeUnitHours:
      return 1.0L / 3600;
    default:
      break;
  }
  long double units = 1;
  // One factor of 1000 for each step below seconds: ms takes one step and gives 1000, us takes two
  // and gives 1000000.
  for (unsigned i = unit; i < nZORAK100::kTimerTimeUnitSeconds; ++i) units *= 1000;
  return units;
}

// The library's 64-bit conversions wrap modulo 2^64. The exact answer is known to within far
// less than a factor of 2 from the frequency alone, so a wrapped result is told apart
// reliably: the estimate is 2^64 or more, or it is near 2^64 and the result far below it.
void refuseWrapped(const tCyclesOptions& options, uint64_t value, uint64_t converted,
                   uint64_t frequency) {
  if (frequency == 0) return;  // nothing calibrated: the conversions answer 0 and cannot wrap
  const long double perSecond = unitsPerSecond(options.unit);
  // The value becomes long double before the multiplication, so the estimate cannot wrap as the
  // integer form does. Dividing by the frequency relies on the zero check above.
  const long double estimate = options.fromCounts
                                   ? static_cast<long double>(value) * perSecond / frequency
                                   : static_cast<long double>(value) * frequency / perSecond;
  const long double limit = 18446744073709551616.0L;  // 2^64
  // At 3000000000 counts per second, 7000000000 s estimates to 2.1e19, above the limit, and is
  // refused whatever was converted. An estimate of 1.84e19 is just below it, and is refused only
  // if the converted result is under half of that, the sign of a wrap.
  if (estimate < limit && !(estimate > limit / 2 && converted < estimate / 2)) return;
  char shown[64];
  std::snprintf(shown, sizeof shown, "%.3Le", estimate);
  const std::string unit = kUnitNames[options.unit];
  const std::string question = options.fromCounts ? "'" + options.value + "' counts are"
                                                  : "'" + options.value + " " + unit + "' is";
  const std::string answer =
      options.fromCounts ? std::string(shown) + " " + unit : std::string(shown) + " counts";
  throw CLI::ValidationError("VALUE", question + " about " + answer + " at " +
                                          std::to_string(frequency) +
                                          " counts per second: more than 64 bits hold (at most "
                                          "18446744073709551615)");
}

int runCycles(const tCyclesOptions& options, uint64_t value, uint64_t converted) {
  const nZORAK100::tCPUCycleCounter* counter =
      options.safer ? nZORAK100::getSaferCPUCycleCounter() : nZORAK100::getCPUCycleCounter();
  // A counter whose calibration failed converts with whatever factors the failure left
  // (typically none: every duration is 1 count); its answers are not to be printed as right.
  const nZORAK100::tStatus calibration = counter->getCalibrationStatus();
  const std::string which = options.safer ? "safer" : "normal";
  // Calibration is tested here and not during parsing, so a counter that cannot be relied on
  // counts as a failure of the work, not as a usage error.
  if (calibration < 0) {
    return reportCalibrationFailure(
        "the " + which + " counter's calibration failed; its conversions are not to be relied on",
        calibration);
  }
  if (counter->getFrequency() == 0) {
    return reportFailure("the " + which +
                         " counter has no frequency (0 counts per second); its "
                         "conversions are not to be relied on");
  }
  // Puts the two numbers back in their roles: with --from the typed value is the count and the
  // converted one the duration, otherwise the reverse.
  const uint64_t counts = options.fromCounts ? value : converted;
  const uint64_t duration = options.fromCounts ? converted : value;
  const char* unitName = kUnitNames[options.unit];

  tReport report;
  report.addText("counter", "counter", which,
                 options.safer ? "(precise timebase)" : "(time-stamp counter)");
  report.addJsonText("direction", options.fromCounts ? "counts_to_duration" : "duration_to_counts");
  report.addNumber("frequency", "frequency", counter->getFrequency(), "counts per second");
  report.addNumber("duration", "duration", duration, unitName);
  report.addJsonText("unit", unitName);
  report.addNumber("counts", "counts", counts);
  report.print(std::cout, options.json);
  return kExitSuccess;
}

// Called from the parse callback. It must pick the counter by the same flag as runCycles, or the
// printed frequency would not belong to the conversion.
tCommandRun cyclesRun(const std::shared_ptr<tCyclesOptions>& options, uint64_t value) {
  const nZORAK100::tCPUCycleCounter* counter =
      options->safer ? nZORAK100::getSaferCPUCycleCounter() : nZORAK100::getCPUCycleCounter();
  const uint64_t converted = options->fromCounts ? counter->convertFromCycles(value, options->unit)
                                                 : counter->convertToCycles(value, options->unit);
  // Has to run before the closure is returned: its exception then reaches the parser, and no work
  // is stored for a wrapped result.
  refuseWrapped(*options, value, converted, counter->getFrequency());
  return [options, value, converted] { return runCycles(*options, value, converted); };
}
}  // namespace

void addCyclesCommand(CLI::App& app, tCommandRun& run) {
  // The options below bind to fields of this object by reference and are written during parsing,
  // after this function has returned. The callback's copy of the pointer keeps it alive.
  auto options = std::make_shared<tCyclesOptions>();
  CLI::App* cycles =
      app.add_subcommand("cycles", "Convert a duration to cycle-counter counts, or back");
  // Kept as text so that parseCount decides what a valid number is and errors can quote it as
  // typed.
  cycles->add_option("VALUE", options->value, "The duration, or with --from the count")->required();
  cycles
      ->add_option("UNIT", options->unit,
                   "The unit: ps, ns, us, ms, s, min or h, their long names (picoseconds ...\n"
                   "hours, any case) or the number 0 to 6")
      ->required()
      ->transform(unitValidator());
  cycles->add_flag("--from", options->fromCounts, "VALUE is a count: print it as a duration");
  cycles->add_flag("--safer", options->safer,
                   "Use the safer counter (precise timebase) instead of the time-stamp counter");
  cycles->add_flag("--json", options->json, "Print one JSON object instead of text");
  cycles->footer(
      "'zoraku cycles 1 ms' prints the counts of one millisecond, 'zoraku cycles --from\n"
      "3000000 ms' the duration of 3000000 counts in milliseconds, rounded up: at least 1\n"
      "for any count above 0. The conversions are the library's 64-bit forms, with the\n"
      "counter's calibrated factors: a duration converts digit by digit, each digit's\n"
      "share rounded, and never to fewer than 1 count when it is above 0. VALUE is a\n"
      "whole number from 0 to 18446744073709551615. An answer that does not fit in 64\n"
      "bits (the library's conversion would wrap modulo 2^64) is refused: exit status 2\n"
      "with the approximate answer, as num refuses a number too large. A counter whose\n"
      "calibration failed (its status in 'zoraku info') is exit status 1, never an answer.\n"
      "JSON members: counter (normal or safer), direction (duration_to_counts, or with\n"
      "--from counts_to_duration), frequency, duration, unit, counts.\n");
  cycles->callback(
      [options, &run] { run = cyclesRun(options, parseCount(options->value, "VALUE")); });
}

}  // namespace nZorakuTool
