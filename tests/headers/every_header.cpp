// Every public header in one file, and each template of them instantiated, as a C++11 caller
// would use them: a template's body is only checked once it is used.
#include <brasku/trace.h>
#include <taviru/component.h>
#include <taviru/taviru.h>
#include <zorakk/socket.h>
#include <zoraku/zoraku.h>

using namespace nZORAK100;

// Not called: the file is compiled, never linked.
u32 useEveryTemplate(const tCPUCycleCounter& counter, tTimerTimeUnit unit) {
  tString text("alpha");
  text.append(text);
  text.push_back('b');
  text.resize(3, 'c');
  tString copy(text);
  copy = text;
  tString moved(nTAVIRU100::nLanguage::move(copy));
  tWString wide;
  wide.push_back(tWChar('w'));

  tVector<tString> names;
  names.push_back(text);
  names.push_back(nTAVIRU100::nLanguage::move(moved));
  tVector<tString> names2(names);
  names2 = names;
  names2.pop_back();
  tVector<tVector<tString> > nested;
  nested.push_back(names);

  char buffer[70];
  itoa(buffer, 5, 10);
  itoa(buffer, static_cast<unsigned long long>(5), 2);
  xitoa(buffer, static_cast<unsigned char>(5), 16);
  xitoa(buffer, static_cast<uint64_t>(5), 36);

  uint64_t counts = counter.convertToCycles(static_cast<uint64_t>(1), unit);
  counts += counter.convertFromCycles(static_cast<long long>(counts), unit);

  tStatus status = 0;
  setStatusError(status, kStatusNotFound);
  nTAVIRU100::tavStatusSetError(&status, nZORAK::kZorakkStatusUnknownControl);
  const bool same = tBusType(1) == kBusTypeMemoryMapped || tBusType(2) != tBusType();
  const tKWVersion version(0x0220C000u);
  return static_cast<u32>(counts) + u32(version.getMajor()) + (same ? 1u : 0u) +
         (names == names2 ? 1u : 0u) + (text == "abc" ? 1u : 0u) +
         (getStatusName(status) != nullptr ? 1u : 0u) + u32(nested.size() + wide.size());
}
