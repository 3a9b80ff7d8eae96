/// @file
/// The socket of the calibration component zorakk: the one object the component makes.
///
/// A caller loads the component through the platform layer's loader
/// (libLoad with "tavktp://localhost/zorakk"), asks it for an object of class "nZORAK::Socket"
/// (iLib::createObject with the words 0 and 0) and converts the answer to an iSocket*. It then
/// sends control requests and gives the object back with iLib::destroyObject before unloading.
///
/// Control codes (every answer is 8 bytes, the value's low 32 bits first):
///
///     1  the counts per second of the processor's time-stamp counter
///     2  the counts per second of the platform's precise timebase (tTimerTimebasePrecise)
///
/// Status rules of control: a negative status on entry makes it do nothing. An unknown code or
/// an output smaller than 8 bytes stores an error and writes nothing. Otherwise the 8 bytes are
/// written and, when count is not null, *count is set to 8.
///
/// The environment can stand in for the measurements, so that tests can fix the frequencies:
///
///     ZORAKK_TSC_FREQUENCY       decimal counts per second answered for code 1 (1 or more)
///     ZORAKK_TIMEBASE_FREQUENCY  decimal counts per second answered for code 2 (1 or more)
///     ZORAKK_CONTROL_STATUS      a decimal status that every control call also reports, or a
///                                list "code:status,code:status" for single codes; the answer is
///                                still written (an error replaces 0 or a warning, a warning is
///                                stored only over 0)
///     ZORAKK_CREATE_STATUS       a negative decimal status: createObject then makes nothing and
///                                reports it
///     ZORAKK_TSC_SOURCE          auto (default), perf, cpuid or measure: forces how code 1 finds
///                                the frequency (perf: the kernel's conversion published in a
///                                perf-event page, Linux only; cpuid: leaf 0x15; measure: a
///                                comparison with the precise timebase)
///     ZORAKK_MEASURE_MICROSECONDS  the length of that comparison, 100 .. 1,000,000 (default 1000)
///
/// A value that cannot be read, or a frequency of 0, stores kZorakkStatusInvalidOverride and
/// writes nothing. No answer is ever a frequency of 0: a source that gives 0 stores
/// kZorakkStatusSourceUnavailable instead.
#ifndef ZORAKK_SOCKET_H
#define ZORAKK_SOCKET_H

#include <taviru/types.h>

/// The calibration component `zorakk`: its socket object and statuses.
namespace nZORAK {

using nTAVIRU100::tStatus;
using nTAVIRU100::u32;

/// The class name that createObject takes.
#define ZORAKK_SOCKET_CLASS_NAME "nZORAK::Socket"
/// The component's URL for libLoad.
#define ZORAKK_COMPONENT_URL "tavktp://localhost/zorakk"

/// The control codes of iSocket::control().
enum tSocketControlCode {
  kSocketControlTscFrequency = 1,       ///< The time-stamp counter's counts per second.
  kSocketControlTimebaseFrequency = 2,  ///< The precise timebase's counts per second.
};

/// The component's own statuses; the range sits apart from the library's and the platform's.
/// One X(name, value, meaning) per status, as the other status tables.
// name, value, meaning
#define ZORAKK_STATUS_MAP(X)                                                                \
  X(kZorakkStatusUnknownControl, -52001, "a control code the socket does not know")         \
  X(kZorakkStatusOutputTooSmall, -52002, "no room for the 8-byte answer")                   \
  X(kZorakkStatusInvalidOverride, -52003, "an environment override that is malformed or 0") \
  X(kZorakkStatusSourceUnavailable, -52004, "no frequency source of this machine answers")

/// @cond
#define ZORAKK_STATUS_CONSTANT(name, value, text) const tStatus name = value;
/// @endcond
ZORAKK_STATUS_MAP(ZORAKK_STATUS_CONSTANT)
#undef ZORAKK_STATUS_CONSTANT

/// The socket: what createObject of class "nZORAK::Socket" answers. Given back with
/// iLib::destroyObject, never deleted.
/// @code
/// nTAVIRU100::tStatus status = 0;
/// uint64_t frequency = 0;
/// nTAVIRU100::u32 count = 0;
/// socket->control(nullptr, 0, &frequency, sizeof frequency, &count,
///                 nZORAK::kSocketControlTscFrequency, 0, &status);
/// // status 0: frequency holds the counts per second, count is 8
/// @endcode
class iSocket {
 public:
  /// Answers the request code into output (see the file's description for the codes, the
  /// statuses and the environment overrides). reserved is 0; input and inputSize are not
  /// used by the two codes. Statuses: kZorakkStatusUnknownControl, kZorakkStatusOutputTooSmall,
  /// kZorakkStatusInvalidOverride, kZorakkStatusSourceUnavailable.
  virtual void control(const void* input, u32 inputSize, void* output, u32 outputSize, u32* count,
                       u32 code, u32 reserved, tStatus* status) = 0;

 protected:
  ~iSocket() {}
};

}  // namespace nZORAK

#endif
