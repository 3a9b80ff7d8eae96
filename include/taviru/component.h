// What a component library exports for the loader (<taviru/loader.h>).
#ifndef TAVIRU_COMPONENT_H
#define TAVIRU_COMPONENT_H

#include <taviru/types.h>

#if defined(_WIN32)
#  define TAVIRU_COMPONENT_EXPORT extern "C" __declspec(dllexport)
#else
#  define TAVIRU_COMPONENT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// A component defines both:
//   TAVIRU_COMPONENT_EXPORT void* tavComponentCreateObject(const char* className,
//       nTAVIRU100::u32 arg0, nTAVIRU100::u32 arg1, nTAVIRU100::tStatus* status);
//   TAVIRU_COMPONENT_EXPORT void tavComponentDestroyObject(void* object);
// createObject answers null and stores kTavStatusClassNotFound for a class it does not make.
#define TAVIRU_COMPONENT_CREATE_SYMBOL "tavComponentCreateObject"
#define TAVIRU_COMPONENT_DESTROY_SYMBOL "tavComponentDestroyObject"

namespace nTAVIRU100 {
typedef void* (*tComponentCreateFunction)(const char* className, u32 arg0, u32 arg1,
                                          tStatus* status);
typedef void (*tComponentDestroyFunction)(void* object);
}  // namespace nTAVIRU100

#endif
