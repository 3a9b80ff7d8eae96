// The platform layer's loader as the calibration reaches it (internal). The calibration of a
// cycle counter loads the component zorakk, asks its socket and unloads it; tests replace
// these two entries (with nOs::tOsOverride) to put a component of their own in its place and
// watch every call it gets. Calibration only: nothing on a hot path goes through this table.
#ifndef ZORAKU_SRC_TIMING_CALIBRATION_CALLS_H
#define ZORAKU_SRC_TIMING_CALIBRATION_CALLS_H

#include <taviru/loader.h>

namespace nZORAK100 {
namespace nTimingDetail {

struct tCalibrationCalls {
  nTAVIRU100::iLib* (*libLoad)(const nTAVIRU100::iLib::tParamLoad& record,
                               nTAVIRU100::tStatus* status);
  void (*libUnload)(nTAVIRU100::iLib* lib, nTAVIRU100::tStatus* status);
};

// The live table; it starts with the platform layer's own libLoad and libUnload. Made on
// first use, so that it is ready for the calibrations of the module's static initialisation.
tCalibrationCalls& calibrationCalls();

}  // namespace nTimingDetail
}  // namespace nZORAK100

#endif
