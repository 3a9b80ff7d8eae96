// The order of the module's start-up (internal). The only static initialisation of the
// module's own objects is the calibration of the two cycle counters; the load hook of a
// system without a loader entry (src/os/posix/entry_posix.cpp) must run after it, as the
// Windows entry runs after the runtime's start-up. Initialisation priorities fix that order
// across translation units: lower numbers run first, and both run before every initialiser
// without a priority.
#ifndef ZORAKU_SRC_FRAME_LOAD_ORDER_H
#define ZORAKU_SRC_FRAME_LOAD_ORDER_H

// clang for the Microsoft ABI (no __GNUC__ there) places prioritised initialisers in
// .CRT$XCT<priority> sections, ahead of the plain ones in .CRT$XCU; src/runtime runs them.
#if defined(__GNUC__) || defined(__clang__)
#define ZORAKU_COUNTER_INIT_ORDER __attribute__((init_priority(200)))
#define ZORAKU_LOAD_HOOK_ORDER __attribute__((constructor(300)))
// No priority: the unload hook then runs before the runtime's exit routines (those run from
// the first destructor entry of the image, which runs last).
#define ZORAKU_UNLOAD_HOOK_ORDER __attribute__((destructor))
#else
#error "the module's start-up order needs init_priority and constructor attributes"
#endif

#endif
