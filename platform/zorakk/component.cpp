// The component's entry points and its socket (<zorakk/socket.h>).
#include <taviru/component.h>
#include <taviru/language.h>
#include <taviru/status.h>
#include <taviru/timebase.h>
#include <zorakk/socket.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "frequency.h"

namespace nZORAK {
namespace {

const uint32_t kDefaultMeasureMicroseconds = 1000;

// The first error sticks: a negative status is kept, while 0 or a positive warning is overwritten.
// A null status drops the error.
void storeError(tStatus* status, tStatus error) {
  if (status != nullptr && *status >= 0) *status = error;
}

// A status the environment asks for: an error replaces 0 or a warning, a warning is stored
// only over 0.
void storeRequested(tStatus* status, tStatus requested) {
  if (status == nullptr || requested == 0) return;
  if (requested < 0) {
    storeError(status, requested);
  } else if (*status == 0) {
    *status = requested;
  }
}

// A whole decimal number of the environment; absent is fine, unreadable is not.
enum tReadResult { kAbsent, kRead, kUnreadable };

// Writes value only on kRead, so a caller can preload a default and keep it when the variable is
// absent or empty.
tReadResult readUnsigned(const char* name, uint64_t& value) {
  const char* text = getenv(name);
  if (text == nullptr || *text == '\0') return kAbsent;
  // strtoull itself would skip leading spaces and take a sign, turning "-1" into a huge number;
  // demanding a digit first rules both out.
  if (*text < '0' || *text > '9') return kUnreadable;
  char* end = nullptr;
  errno = 0;
  unsigned long long parsed = strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return kUnreadable;
  value = parsed;
  return kRead;
}

// Stops at the first character that is not part of the number and hands it back in end; each
// caller decides which terminator is acceptable there.
bool parseStatus(const char* text, const char** end, tStatus& value) {
  char* stop = nullptr;
  errno = 0;
  long parsed = strtol(text, &stop, 10);
  // Where long has 64 bits, strtol accepts numbers that the cast to tStatus would cut, hence the
  // explicit 32-bit range.
  if (errno != 0 || stop == text || parsed < -2147483647L - 1 || parsed > 2147483647L) {
    return false;
  }
  value = static_cast<tStatus>(parsed);
  *end = stop;
  return true;
}

// ZORAKK_CONTROL_STATUS for code: "N" for every code, or "code:N,code:N".
tReadResult requestedStatus(u32 code, tStatus& requested) {
  // requested is meaningful only on kRead: an entry that matched before a malformed one may
  // already have set it when kUnreadable is returned.
  const char* text = getenv("ZORAKK_CONTROL_STATUS");
  requested = 0;
  if (text == nullptr || *text == '\0') return kAbsent;
  if (strchr(text, ':') == nullptr) {
    const char* end;
    if (!parseStatus(text, &end, requested) || *end != '\0') return kUnreadable;
    return kRead;
  }
  const char* at = text;
  while (*at != '\0') {
    const char* end;
    tStatus listedCode, listedStatus;
    if (!parseStatus(at, &end, listedCode) || *end != ':') return kUnreadable;
    if (!parseStatus(end + 1, &end, listedStatus) || (*end != ',' && *end != '\0')) {
      return kUnreadable;
    }
    // No early exit on a match: the rest of the list is still checked for syntax, and the last
    // match wins. For code 5, "5:-3,5:0" ends with 0. A negative listed code matches nothing.
    if (listedCode >= 0 && static_cast<u32>(listedCode) == code) requested = listedStatus;
    // Without this test a closing comma would end the loop quietly, and "5:-3," would count as
    // readable.
    if (*end == ',' && end[1] == '\0') return kUnreadable;
    at = *end == ',' ? end + 1 : end;
  }
  return kRead;
}

// The time-stamp counter's frequency by the source the environment names (auto by default).
tStatus tscFrequency(uint64_t& frequency) {
  const char* source = getenv("ZORAKK_TSC_SOURCE");
  if (source == nullptr || *source == '\0') source = "auto";
  bool any = strcmp(source, "auto") == 0;
  if (!any && strcmp(source, "perf") != 0 && strcmp(source, "cpuid") != 0 &&
      strcmp(source, "measure") != 0) {
    return kZorakkStatusInvalidOverride;
  }
  uint64_t microseconds = kDefaultMeasureMicroseconds;
  // When absent, the default of 1000 stays and passes the range check. A bad value is refused even
  // if the chosen source never measures.
  tReadResult length = readUnsigned("ZORAKK_MEASURE_MICROSECONDS", microseconds);
  if (length == kUnreadable || microseconds < 100 || microseconds > 1000000) {
    return kZorakkStatusInvalidOverride;
  }

  // The first perf event of a while costs milliseconds (the kernel patches its scheduler
  // hooks in), which auto spends only where the page can answer: not in a guest.
  bool tryOs = any ? !nFrequency::runsUnderHypervisor() : strcmp(source, "perf") == 0;
  // auto goes from the OS to CPUID to measurement and takes the first that answers. A source named
  // explicitly is tried alone, so its failure ends in kZorakkStatusSourceUnavailable and not in a
  // fallback.
  if (tryOs && nFrequency::tscFrequencyFromOs(frequency)) return 0;
  if ((any || strcmp(source, "cpuid") == 0) && nFrequency::tscFrequencyFromCpuid(frequency)) {
    return 0;
  }
  if ((any || strcmp(source, "measure") == 0) &&
      nFrequency::tscFrequencyByMeasurement(static_cast<uint32_t>(microseconds), frequency)) {
    return 0;
  }
  return kZorakkStatusSourceUnavailable;
}

class tSocket final : public iSocket {
 public:
  void control(const void*, u32, void* output, u32 outputSize, u32* count, u32 code, u32,
               tStatus* status) override {
    if (status != nullptr && *status < 0) return;
    if (code != kSocketControlTscFrequency && code != kSocketControlTimebaseFrequency) {
      storeError(status, kZorakkStatusUnknownControl);
      return;
    }
    if (output == nullptr || outputSize < 8) {
      storeError(status, kZorakkStatusOutputTooSmall);
      return;
    }
    tStatus requested;
    if (requestedStatus(code, requested) == kUnreadable) {
      storeError(status, kZorakkStatusInvalidOverride);
      return;
    }

    uint64_t frequency = 0;
    const char* overrideName =
        code == kSocketControlTscFrequency ? "ZORAKK_TSC_FREQUENCY" : "ZORAKK_TIMEBASE_FREQUENCY";
    tReadResult given = readUnsigned(overrideName, frequency);
    // A counter of frequency 0 would make every conversion a silent wrong answer (a duration
    // of 1 count, a count of 10^(13-3u) units), so 0 is refused like any other bad text.
    if (given == kUnreadable || (given == kRead && frequency == 0)) {
      storeError(status, kZorakkStatusInvalidOverride);
      return;
    }
    if (given == kAbsent) {
      if (code == kSocketControlTimebaseFrequency) {
        frequency = nTAVIRU100::tTimerTimebasePrecise::getFrequency();
      } else if (tStatus failed = tscFrequency(frequency)) {
        storeError(status, failed);
        return;
      }
      if (frequency == 0) {
        storeError(status, kZorakkStatusSourceUnavailable);
        return;
      }
    }

    unsigned char* bytes = static_cast<unsigned char*>(output);
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(frequency >> (8 * i));
    if (count != nullptr) *count = 8;
    storeRequested(status, requested);
  }
};

}  // namespace
}  // namespace nZORAK

TAVIRU_COMPONENT_EXPORT void* tavComponentCreateObject(const char* className, nTAVIRU100::u32,
                                                       nTAVIRU100::u32,
                                                       nTAVIRU100::tStatus* status) {
  if (status != nullptr && *status < 0) return nullptr;
  if (className == nullptr || strcmp(className, ZORAKK_SOCKET_CLASS_NAME) != 0) {
    nZORAK::storeError(status, nTAVIRU100::kTavStatusClassNotFound);
    return nullptr;
  }
  const char* refusal = getenv("ZORAKK_CREATE_STATUS");
  if (refusal != nullptr && *refusal != '\0') {
    const char* end;
    nTAVIRU100::tStatus refused;
    // Any non-empty value refuses creation. Only a negative number is used as the status; "0", "5"
    // or "-3x" give kZorakkStatusInvalidOverride instead.
    if (!nZORAK::parseStatus(refusal, &end, refused) || *end != '\0' || refused >= 0) {
      refused = nZORAK::kZorakkStatusInvalidOverride;
    }
    nZORAK::storeError(status, refused);
    return nullptr;
  }
  // The C runtime's allocator rather than operator new: the component then needs nothing of
  // the C++ runtime library, which keeps it small and quick to load.
  void* memory = malloc(sizeof(nZORAK::tSocket));
  if (memory == nullptr) {
    nZORAK::storeError(status, nTAVIRU100::kTavStatusOutOfMemory);
    return nullptr;
  }
  // Converted to iSocket before it becomes void*, because tavComponentDestroyObject casts back
  // through the same type; the two conversions must stay matched.
  nZORAK::iSocket* socket = ::new (nTAVIRU100::nLanguage::tPlace(), memory) nZORAK::tSocket;
  return socket;
}

TAVIRU_COMPONENT_EXPORT void tavComponentDestroyObject(void* object) {
  if (object == nullptr) return;
  nZORAK::tSocket* socket = static_cast<nZORAK::tSocket*>(static_cast<nZORAK::iSocket*>(object));
  // Destructor and free are separate steps that mirror the malloc and placement new of creation; a
  // delete expression would not match that malloc.
  socket->~tSocket();
  free(socket);
}
