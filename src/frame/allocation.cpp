// The module allocation: every object of the module takes its memory from the platform layer
// and gives it back there. Exhaustion is a null pointer, never an exception, so library code
// is compiled with -fcheck-new and tests every new-expression's result.
#include <taviru/memory.h>

#include "frame/allocation.h"

namespace nZORAK100 {

void* moduleAllocate(size_t size) noexcept { return nTAVIRU100::_memNewUsingCRT(size, 0, nullptr); }

void* moduleAllocate(size_t size, nTAVIRU100::tMemAllocationFlags flags) noexcept {
  return nTAVIRU100::_memNewUsingCRT(size, flags, nullptr);
}

void moduleRelease(void* block) noexcept { nTAVIRU100::_memDelete(block); }

}  // namespace nZORAK100
