/// @file
/// What a component library exports for the loader (`taviru/loader.h`).
#ifndef TAVIRU_COMPONENT_H
#define TAVIRU_COMPONENT_H

#include <taviru/types.h>

#if defined(_WIN32)
#define TAVIRU_COMPONENT_EXPORT extern "C" __declspec(dllexport)
#else
/// Declares an entry point of a component library: C linkage, exported from the library.
#define TAVIRU_COMPONENT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

/// The name of the entry point that makes an object (tComponentCreateFunction).
///
/// A component defines both entry points:
///
///     TAVIRU_COMPONENT_EXPORT void* tavComponentCreateObject(const char* className,
///         nTAVIRU100::u32 arg0, nTAVIRU100::u32 arg1, nTAVIRU100::tStatus* status);
///     TAVIRU_COMPONENT_EXPORT void tavComponentDestroyObject(void* object);
///
/// createObject answers null and stores kTavStatusClassNotFound for a class it does not make.
#define TAVIRU_COMPONENT_CREATE_SYMBOL "tavComponentCreateObject"
/// The name of the entry point that releases an object (tComponentDestroyFunction).
#define TAVIRU_COMPONENT_DESTROY_SYMBOL "tavComponentDestroyObject"

namespace nTAVIRU100 {
/// A component's tavComponentCreateObject: the object of className, made with the two words
/// arg0 and arg1; null, with an error in the status, when it makes none.
typedef void* (*tComponentCreateFunction)(const char* className, u32 arg0, u32 arg1,
                                          tStatus* status);
/// A component's tavComponentDestroyObject: releases an object it made.
typedef void (*tComponentDestroyFunction)(void* object);
}  // namespace nTAVIRU100

#endif
