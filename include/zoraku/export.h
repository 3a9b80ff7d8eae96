/// @file
/// Export control of the library: one macro, switched on by the library's own build.
#ifndef ZORAKU_EXPORT_H
#define ZORAKU_EXPORT_H

#if defined(_WIN32)
#if defined(ZORAKU_BUILDING)
#define ZORAKU_API __declspec(dllexport)
#elif defined(ZORAKU_STATIC)
#define ZORAKU_API
#else
#define ZORAKU_API __declspec(dllimport)
#endif
#else
/// Marks what the library exports: dllexport in its own Windows build, nothing for a static
/// build (ZORAKU_STATIC), dllimport for its callers there; default visibility elsewhere.
#define ZORAKU_API __attribute__((visibility("default")))
#endif

#endif
