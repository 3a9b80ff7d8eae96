// Storage of bus objects: the module allocation, whichever module creates or deletes them.
#include <zoraku/bus.h>

#include "frame/allocation.h"

namespace nZORAK100 {

void* iBus::operator new(size_t size) noexcept { return moduleAllocate(size); }

void iBus::operator delete(void* block) noexcept { moduleRelease(block); }

}  // namespace nZORAK100
