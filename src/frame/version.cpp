// The module's version identity and the check of a caller's version range.
#include <zoraku/version.h>

#include <brasku/trace.h>

namespace nZORAK100 {
namespace {

const u32 kCurrentVersion = 0x0230C000;           // 2.3.0f0
const u32 kOldestCompatibleVersion = 0x01004404;  // 1.0.0a1028

// The trace entry names this file relative to the source root ("src/frame/version.cpp"): the
// build maps the root away (-ffile-prefix-map, cmake/ZorakuBuild.cmake).
const char kSourcePath[] = __FILE__;

const char kCategory[] = "warning";
const char kComponent[] = "zoraku";
// These numbers are constants, not __LINE__: the two message forms report different lines, and
// edits in this file do not shift them.
const u32 kLineWithoutComponent = 107;
const u32 kLineWithComponent = 119;
const u32 kEntryNumber = 105;

// Both ranges include their ends, and the result is 0 when they overlap. An upper of 0x01004404
// still passes, as does a lower of 0x0220C000; an upper of 0x01004403 is one short and gives
// kStatusVersionTooNew. The order test comes first because the overlap tests assume lower <=
// upper.
tStatus verdictFor(u32 upper, u32 lower) {
  if (upper < lower) return kStatusVersionRangeInvalid;
  if (upper < kOldestCompatibleVersion) return kStatusVersionTooNew;
  if (kCurrentVersion < lower) return kStatusVersionTooOld;
  return 0;
}

void traceFailure(tStatus status, const tKWVersion& upper, const tKWVersion& lower,
                  const char* componentName) {
  char upperText[tKWVersion::kTextSize];
  char lowerText[tKWVersion::kTextSize];
  char currentText[tKWVersion::kTextSize];
  char oldestText[tKWVersion::kTextSize];
  upper.toString(upperText);
  lower.toString(lowerText);
  tKWVersion(kCurrentVersion).toString(currentText);
  tKWVersion(kOldestCompatibleVersion).toString(oldestText);

  const tKWVersion version(kCurrentVersion);
  const u32 line = componentName != nullptr ? kLineWithComponent : kLineWithoutComponent;
  if (!nBRASK100::evalCheck(kCategory, kComponent, version, line, kSourcePath)) return;
  nBRASK100::notificationAction(kCategory, kComponent, version, line, kSourcePath,
                                "CHECK(tavStatusIsNonfatal(status))");
  nBRASK100::continuationAction(kCategory, kComponent, version, line, kSourcePath);
  nBRASK100::tTrace& stream = nBRASK100::tTrace::getInstance(nullptr).putPrefix(
      kComponent, version, line, kSourcePath, kEntryNumber, nBRASK100::kTraceTypeWarning);
  nBRASK100::tTrace* entry;
  if (componentName == nullptr) {
    entry = &stream.putf(
        "version check failed with status = %d. The calling component desires the "
        "range %s - %s however the installed range is %s - %s",
        static_cast<int>(status), lowerText, upperText, oldestText, currentText);
  } else {
    entry = &stream.putf(
        "version check failed with status = %d. Component '%s' desires the range "
        "%s - %s however the installed range is %s - %s",
        static_cast<int>(status), componentName, lowerText, upperText, oldestText, currentText);
  }
  entry->endl();
}

}  // namespace

tKWVersion getCurrentVersion(tStatus&) { return tKWVersion(kCurrentVersion); }

tKWVersion getOldestCompatibleVersion(tStatus&) { return tKWVersion(kOldestCompatibleVersion); }

void compareVersion(const tKWVersion& upper, const tKWVersion& lower, tStatus& status,
                    const char* componentName) {
  if (status < 0) return;
  const tStatus verdict = verdictFor(upper, lower);
  // A warning already there survives a verdict of 0; an error replaces it.
  if (status == 0 || verdict < 0) status = verdict;
  // Zero and positive results return without a trace.
  if (status >= 0) return;
  traceFailure(status, upper, lower, componentName);
}

}  // namespace nZORAK100
