/*
 * Formats a version into the caller's buffer, which must hold kTextSize bytes: 1.2.3, phase 3,
 * build 4 becomes 1.2.3f4.
 */
#include <taviru/version.h>

#include <stdio.h>

namespace nTAVIRU100 {

char* tKWVersion::toString(char* buffer) const {
  static const char kPhaseLetters[4] = {'d', 'a', 'b', 'f'};
  snprintf(buffer, kTextSize, "%u.%u.%u%c%u", static_cast<unsigned>(getMajor()),
           static_cast<unsigned>(getMinor()), static_cast<unsigned>(getUpdate()),
           kPhaseLetters[getPhase()], static_cast<unsigned>(getBuild()));
  return buffer;
}

}  // namespace nTAVIRU100
