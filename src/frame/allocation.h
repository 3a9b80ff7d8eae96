// The module allocation (internal): the platform allocator with flags 0 and no status.
#ifndef ZORAKU_SRC_FRAME_ALLOCATION_H
#define ZORAKU_SRC_FRAME_ALLOCATION_H

#include <stddef.h>

#include <taviru/memory.h>

namespace nZORAK100 {

// A block of size bytes, or null when memory is exhausted.
void* moduleAllocate(size_t size) noexcept;
// The same with allocation flags, passed through unchanged.
void* moduleAllocate(size_t size, nTAVIRU100::tMemAllocationFlags flags) noexcept;
void moduleRelease(void* block) noexcept;

}  // namespace nZORAK100

#endif
