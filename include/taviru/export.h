/// @file
/// Export control of the platform layer: one macro, switched on by the library's own build.
#ifndef TAVIRU_EXPORT_H
#define TAVIRU_EXPORT_H

#if defined(_WIN32)
#if defined(TAVIRU_BUILDING)
#define TAVIRU_API __declspec(dllexport)
#else
#define TAVIRU_API __declspec(dllimport)
#endif
#else
/// Marks what the platform layer exports: dllexport in its own Windows build, dllimport for
/// its callers there, default visibility elsewhere.
#define TAVIRU_API __attribute__((visibility("default")))
#endif

#endif
