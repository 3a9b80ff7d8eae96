// The module's operator new and delete, over the module allocation. Linked into the shared
// library only (white-box test programs keep their own): the Windows DLL carries its own copy
// of them, and on POSIX the link's version script keeps them local to the shared library.
#include <stddef.h>

#if __has_include(<new>)
#include <new>
#else
// No C++ standard library in this build (the Microsoft ABI): the module is its own runtime,
// and its nothrow forms carry the standard tag's name, which a new-expression calls.
namespace std {
struct nothrow_t;
}
#endif

#include "frame/allocation.h"

// Replacements for the module only: the Windows DLL links its own copy of them, and on POSIX
// the link's version script keeps them local to the shared library.
void* operator new(size_t size) { return nZORAK100::moduleAllocate(size); }
void* operator new[](size_t size) { return nZORAK100::moduleAllocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return nZORAK100::moduleAllocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return nZORAK100::moduleAllocate(size);
}
void operator delete(void* block) noexcept { nZORAK100::moduleRelease(block); }
void operator delete[](void* block) noexcept { nZORAK100::moduleRelease(block); }
void operator delete(void* block, size_t) noexcept { nZORAK100::moduleRelease(block); }
void operator delete[](void* block, size_t) noexcept { nZORAK100::moduleRelease(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept {
  nZORAK100::moduleRelease(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  nZORAK100::moduleRelease(block);
}
