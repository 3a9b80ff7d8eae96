// Module start-up for the Microsoft-ABI build, which links no C runtime start-up code: the
// entry points run the C and C++ initialisers the compiler placed in the .CRT$XI* and .CRT$XC*
// sections (prioritised ones sort first: .CRT$XCT<priority> before .CRT$XCU), keep this
// module's own exit routines (atexit, as the compiler registers static destructors), and
// call DllMain in the order the C runtime's own start-up does. Every module links its copy.
//
// No C runtime header is read here: atexit is defined, not imported.
extern "C" {

typedef void(__cdecl* tInitialiser)(void);
typedef int(__cdecl* tCheckedInitialiser)(void);

// The linker sorts sections of one name by the text after "$": these bound each list.
#pragma section(".CRT$XIA", long, read)
#pragma section(".CRT$XIZ", long, read)
#pragma section(".CRT$XCA", long, read)
#pragma section(".CRT$XCZ", long, read)
__declspec(allocate(".CRT$XIA")) tCheckedInitialiser zorakuRuntimeXiA = nullptr;
__declspec(allocate(".CRT$XIZ")) tCheckedInitialiser zorakuRuntimeXiZ = nullptr;
__declspec(allocate(".CRT$XCA")) tInitialiser zorakuRuntimeXcA = nullptr;
__declspec(allocate(".CRT$XCZ")) tInitialiser zorakuRuntimeXcZ = nullptr;

// The compiler asks for this symbol wherever floating point is used.
int _fltused = 0;

}  // extern "C"

namespace {

// Exit routines of this module, run last-registered first. The compiler registers one per
// static object with a destructor; a module of this project has a handful.
const int kMaxExitRoutines = 64;
tInitialiser gExitRoutines[kMaxExitRoutines];
int gExitCount = 0;

// Walks a section's list; the bounds themselves are null. Answers false when a C initialiser
// failed, as the C runtime's start-up does.
bool runInitialisers() {
  for (tCheckedInitialiser* at = &zorakuRuntimeXiA + 1; at < &zorakuRuntimeXiZ; ++at) {
    if (*at != nullptr && (*at)() != 0) return false;
  }
  for (tInitialiser* at = &zorakuRuntimeXcA + 1; at < &zorakuRuntimeXcZ; ++at) {
    if (*at != nullptr) (*at)();
  }
  return true;
}

}  // namespace

extern "C" {

int __cdecl atexit(tInitialiser routine) {
  // Start-up runs under the loader's lock; later registrations come from initialisers too.
  if (routine == nullptr || gExitCount == kMaxExitRoutines) return -1;
  gExitRoutines[gExitCount++] = routine;
  return 0;
}

void __cdecl zorakuRuntimeRunExitRoutines(void) {
  while (gExitCount > 0) {
    tInitialiser routine = gExitRoutines[--gExitCount];
    routine();
  }
}

int __cdecl zorakuRuntimeRunInitialisers(void) { return runInitialisers() ? 1 : 0; }

// A module without a DllMain of its own gets this one (see the alternatename below).
int __stdcall zorakuRuntimeNoDllMain(void*, unsigned long, void*) { return 1; }
int __stdcall DllMain(void* instance, unsigned long reason, void* reserved);
// The symbols as each target spells them: i386 adds "_" and the stdcall byte count.
#if defined(_M_IX86)
#pragma comment(linker, "/alternatename:_DllMain@12=_zorakuRuntimeNoDllMain@12")
#else
#pragma comment(linker, "/alternatename:DllMain=zorakuRuntimeNoDllMain")
#endif

// The DLL entry (/entry:zorakuRuntimeDllEntry). Reasons: 0 process detach, 1 process attach,
// 2 thread attach, 3 thread detach.
int __stdcall zorakuRuntimeDllEntry(void* instance, unsigned long reason, void* reserved) {
  const unsigned long kProcessDetach = 0, kProcessAttach = 1;
  if (reason == kProcessAttach) {
    if (!runInitialisers()) {
      zorakuRuntimeRunExitRoutines();
      return 0;
    }
    if (DllMain(instance, reason, reserved) == 0) {
      // A refused attach: the module hears the detach, then its exit routines run.
      DllMain(instance, kProcessDetach, reserved);
      zorakuRuntimeRunExitRoutines();
      return 0;
    }
    return 1;
  }
  int result = DllMain(instance, reason, reserved);
  if (reason == kProcessDetach) zorakuRuntimeRunExitRoutines();
  return result;
}

}  // extern "C"

// Run-time type information points at type_info's vtable, which the Visual C++ runtime keeps.
// This module's own copy: dynamic_cast compares the descriptors, never calls through it, and a
// type_info of this module is never destroyed.
extern "C" void __cdecl zorakuRuntimeTypeInfoDestructor(void) {}
#if defined(_M_IX86)
__asm__(R"(
  .section .rdata,"dr"
  .globl "??_7type_info@@6B@"
  .p2align 2
"??_7type_info@@6B@":
  .long _zorakuRuntimeTypeInfoDestructor
  .text
)");
#else
__asm__(R"(
  .section .rdata,"dr"
  .globl "??_7type_info@@6B@"
  .p2align 3
"??_7type_info@@6B@":
  .quad zorakuRuntimeTypeInfoDestructor
  .text
)");
#endif

// Thread-local storage: the directory the loader reads (the linker points the image's TLS entry
// at _tls_used), bounding this module's .tls data, and on i386 the TEB offset of the thread's
// TLS array that the compiler's thread_local accesses read through FS (x86-64 code reads it
// at GS:[0x58] without asking). The directory's layout is the same at both widths: four
// pointers, then two 32-bit words.
extern "C" {
#pragma section(".tls", long, read, write)
#pragma section(".tls$ZZZ", long, read, write)
#pragma section(".CRT$XLA", long, read)
#pragma section(".CRT$XLZ", long, read)
typedef void(__stdcall* tTlsCallback)(void*, unsigned long, void*);
unsigned long _tls_index = 0;
__declspec(allocate(".tls")) char _tls_start = 0;
__declspec(allocate(".tls$ZZZ")) char _tls_end = 0;
__declspec(allocate(".CRT$XLA")) tTlsCallback __xl_a = nullptr;
__declspec(allocate(".CRT$XLZ")) tTlsCallback __xl_z = nullptr;

struct tTlsDirectory {
  const void* start;
  const void* end;
  const void* index;
  const void* callbacks;
  unsigned long zeroFill;
  unsigned long characteristics;
};
extern const tTlsDirectory _tls_used = {&_tls_start, &_tls_end, &_tls_index, &__xl_a + 1, 0, 0};

// thread_local objects with a dynamic initialiser: the compiler lists their initialisers in
// .CRT$XDU, to be run for every thread as it starts (and for the thread that loads the
// module); the loader calls __dyn_tls_init (the name the compiler asks for) through the TLS
// callback list, which .CRT$XLA/XLZ bound.
#pragma section(".CRT$XDA", long, read)
#pragma section(".CRT$XDZ", long, read)
#pragma section(".CRT$XLC", long, read)
__declspec(allocate(".CRT$XDA")) tInitialiser zorakuRuntimeXdA = nullptr;
__declspec(allocate(".CRT$XDZ")) tInitialiser zorakuRuntimeXdZ = nullptr;
void __stdcall __dyn_tls_init(void*, unsigned long reason, void*) {
  const unsigned long kProcessAttach = 1, kThreadAttach = 2;
  if (reason != kProcessAttach && reason != kThreadAttach) return;
  for (tInitialiser* at = &zorakuRuntimeXdA + 1; at < &zorakuRuntimeXdZ; ++at) {
    if (*at != nullptr) (*at)();
  }
}
__declspec(allocate(".CRT$XLC")) tTlsCallback zorakuRuntimeThreadCallback = __dyn_tls_init;
}  // extern "C"
#if defined(_M_IX86)
__asm__(R"(
  .globl __tls_array
  .set __tls_array, 44
)");
#endif
