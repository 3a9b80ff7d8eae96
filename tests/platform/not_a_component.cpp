// A shared library that the loader must refuse: it lacks the component entry points.
#if defined(_WIN32)
extern "C" __declspec(dllexport) int notAComponent() { return 1; }
#else
extern "C" __attribute__((visibility("default"))) int notAComponent() { return 1; }
#endif
