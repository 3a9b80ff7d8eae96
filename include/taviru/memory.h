/// @file
/// The platform allocator. It never throws: exhaustion is a null pointer.
///
/// Every module of the platform takes its memory here (the library's containers and objects
/// included), so the testing controls below see, and can fail, each allocation of a module.
#ifndef TAVIRU_MEMORY_H
#define TAVIRU_MEMORY_H

#include <taviru/export.h>
#include <taviru/types.h>

namespace nTAVIRU100 {

/// Flags of _memNewUsingCRT().
typedef u32 tMemAllocationFlags;

/// Bit 0 of the flags asks for zero-filled memory; the other bits are reserved and ignored.
const tMemAllocationFlags kMemAllocationZeroFill = 1;

/// A block of at least size bytes (a size of 0 still gives a distinct block), or null when
/// memory is exhausted. A non-null status that is not negative receives kTavStatusOutOfMemory
/// on failure; a negative status is not looked at (the allocation is made all the same).
/// Safe on any thread.
/// @code
/// nTAVIRU100::tStatus status = 0;
/// void* block = nTAVIRU100::_memNewUsingCRT(64, nTAVIRU100::kMemAllocationZeroFill, &status);
/// if (block == nullptr) return;  // status is kTavStatusOutOfMemory
/// nTAVIRU100::_memDelete(block);
/// @endcode
TAVIRU_API void* _memNewUsingCRT(size_t size, tMemAllocationFlags flags, tStatus* status);

/// Releases a block of _memNewUsingCRT(). Null is ignored.
TAVIRU_API void _memDelete(void* block);

// ---- Testing control --------------------------------------------------------------------
/// Testing control: makes the n-th call of _memNewUsingCRT() from now fail (n = 1: the very
/// next one); with persistent set, that call and every later one fail. n = 0 switches
/// injection off. Process-wide; also resets the count of tavMemInjectedFailures().
TAVIRU_API void tavMemFailAfter(u32 n, bool persistent);
/// Testing control: how many calls failed by injection since the last tavMemFailAfter().
TAVIRU_API u32 tavMemInjectedFailures();
/// Testing control: blocks handed out and not yet released, process-wide.
TAVIRU_API size_t tavMemLiveBlocks();
/// Testing control: calls of _memNewUsingCRT() since the process started (successful or
/// not).
TAVIRU_API uint64_t tavMemAllocationCalls();

}  // namespace nTAVIRU100

#endif
