// Unwind data of the 64-bit Windows builds. x86-64 Windows has no frame-pointer chain: a
// debugger, a crash dump or RtlCaptureStackBackTrace walks a stack only through each
// function's entry in the image's exception directory (.pdata/.xdata). Checked here:
//   - every exported function of zoraku.dll, taviru.dll and brasku.dll has an entry, or is a
//     leaf that the ABI lets go without one;
//   - the runtime's stack probe has one (the Microsoft-ABI build carries its own __chkstk);
//   - a stack walked from inside a call that the library makes back into this program (the
//     bus constructor asking a device node for its bus), under a frame large enough to need
//     the probe, finds every frame in order, the library's too.
// No C++ standard library and no GoogleTest: the program prints a summary and answers its exit
// status, in every x86-64 Windows build.
#include <stdio.h>
#include <windows.h>

#if defined(_MSC_VER)
// Wine's headers, which the Microsoft-ABI build reads, do not declare it (kernel32 exports it).
extern "C" __declspec(dllimport) WORD WINAPI
    RtlCaptureStackBackTrace(DWORD skip, DWORD count, void** frames, DWORD* hash);
#endif

#include <taviru/device.h>
#include <zoraku/zoraku.h>

#include "bus/fake_device.h"

namespace {

int gChecks = 0;
int gFailures = 0;

void check(bool ok, const char* what) {
  ++gChecks;
  if (!ok) {
    ++gFailures;
    printf("FAIL %s\n", what);
  }
}

// The start of the function that holds a code address, as its unwind entry gives it; 0 when
// no entry covers the address.
DWORD64 functionStart(const void* code) {
  DWORD64 base = 0;
  PRUNTIME_FUNCTION entry = RtlLookupFunctionEntry(reinterpret_cast<DWORD64>(code), &base, nullptr);
  return entry != nullptr ? base + entry->BeginAddress : 0;
}

HMODULE moduleOf(const void* code) {
  HMODULE module = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      static_cast<const char*>(code), &module);
  return module;
}

// Whether code begins with a prologue: a push, or RSP lowered by sub or lea. A function that
// moves RSP or saves a register is no leaf in the x86-64 ABI's sense and must have an entry.
bool beginsWithPrologue(const unsigned char* code) {
  if (code[0] >= 0x50 && code[0] <= 0x57) return true;                     // push r64
  if (code[0] == 0x41 && code[1] >= 0x50 && code[1] <= 0x57) return true;  // push r8-r15
  if (code[0] == 0x48 && (code[1] == 0x83 || code[1] == 0x81) && code[2] == 0xEC) return true;
  // lea rsp, [rsp + d8 or d32]: ModRM names RSP as the register and a SIB byte of base RSP.
  if (code[0] == 0x48 && code[1] == 0x8D && (code[2] & 0x3F) == 0x24 && code[3] == 0x24) {
    return true;
  }
  return false;
}

// Every exported function (an export whose address lies in an executable section) of a
// loaded module has an unwind entry that starts exactly there. GCC gives every function one;
// clang, as Visual C++, leaves leaf functions without one (the ABI allows it for a function
// that neither moves RSP nor saves a register, and the unwinder then reads the return address
// at RSP): such a function must not begin with a prologue.
void exportedFunctionsHaveEntries(const char* name) {
  HMODULE module = GetModuleHandleA(name);
  char what[160];
  snprintf(what, sizeof what, "%s is loaded", name);
  check(module != nullptr, what);
  if (module == nullptr) return;
  const unsigned char* base = reinterpret_cast<const unsigned char*>(module);
  const IMAGE_NT_HEADERS64* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const IMAGE_EXPORT_DIRECTORY* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  const DWORD* addresses = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
  const DWORD* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  const WORD* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
  const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
  int functions = 0, leaves = 0;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    DWORD rva = addresses[ordinals[i]];
    bool code = false;
    for (WORD s = 0; s < nt->FileHeader.NumberOfSections; ++s) {
      const IMAGE_SECTION_HEADER& section = sections[s];
      if (rva >= section.VirtualAddress &&
          rva < section.VirtualAddress + section.Misc.VirtualSize) {
        code = (section.Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0;
      }
    }
    if (!code) continue;  // data: a constant, a vtable
    ++functions;
    const char* function = reinterpret_cast<const char*>(base + names[i]);
    DWORD64 start = functionStart(base + rva);
    if (start == 0) {
      ++leaves;
#if defined(_MSC_VER)
      snprintf(what, sizeof what, "%s: %s has a prologue but no unwind entry", name, function);
      check(!beginsWithPrologue(base + rva), what);
#else
      snprintf(what, sizeof what, "%s: an unwind entry for %s", name, function);
      check(false, what);
#endif
      continue;
    }
    snprintf(what, sizeof what, "%s: the unwind entry of %s starts at it", name, function);
    check(start == reinterpret_cast<DWORD64>(base + rva), what);
  }
  snprintf(what, sizeof what, "%s exports functions", name);
  check(functions > 0, what);
  printf("%s: %d exported functions, %d with an unwind entry, %d leaves without one\n", name,
         functions, functions - leaves, leaves);
}

// ---- A stack through the library -----------------------------------------------------------

const int kMaxFrames = 16;
void* gFrames[kMaxFrames];
int gFrameCount = 0;

// The device node: lending its bus, which the library's bus constructor asks for before it
// records the windows, it walks the stack.
class tWalkingDevice : public ztest::tFakeDevice {
 public:
  nZORAK100::iBus* acquireBus(nZORAK100::tStatus* status) override {
    gFrameCount = RtlCaptureStackBackTrace(0, kMaxFrames, gFrames, nullptr);
    return ztest::tFakeDevice::acquireBus(status);
  }
};

const nZORAK100::u32 kDevice = 0x00AB6401;

// A frame of many pages (the compiler probes it with __chkstk) between this program's
// functions and the library.
__attribute__((noinline)) nZORAK100::iBus* throughALargeFrame(unsigned char* window) {
  volatile unsigned char block[64 * 1024];
  block[0] = 1;
  block[sizeof block - 1] = 2;
  nZORAK100::tStatus status = 0;
  nZORAK100::iBus* bus = new nZORAK100::tMemMappedBus(kDevice, window, 16, nullptr, 0, nullptr, 0,
                                                      nullptr, 0, nullptr, 0, nullptr, 0, &status);
  check(status == 0 && block[0] + block[sizeof block - 1] == 3, "the bus is complete");
  return bus;
}

void describe(int i) {
  char name[MAX_PATH] = "?";
  GetModuleFileNameA(moduleOf(gFrames[i]), name, sizeof name);
  printf("  frame %d: %p in %s, function at %p\n", i, gFrames[i], name,
         reinterpret_cast<void*>(functionStart(gFrames[i])));
}

__attribute__((noinline)) void stackThroughTheLibrary() {
  ztest::tCountingBus deviceBus;
  tWalkingDevice device;
  device.bus = &deviceBus;
  ztest::tRegisteredDevice registration(kDevice, &device);
  unsigned char window[16];
  nZORAK100::iBus* bus = throughALargeFrame(window);
  check(bus != nullptr && device.acquireCalls == 1, "the library asked the device");
  delete bus;

  // The walk: this program's device, the library's constructor, the large frame, this
  // function, then main; each frame lies in a function with an unwind entry.
  HMODULE self = GetModuleHandleA(nullptr);
  HMODULE library = GetModuleHandleA("zoraku.dll");
  int failuresBefore = gFailures;
  check(gFrameCount >= 5, "the walk reaches main");
  if (gFrameCount < 5) return;
  for (int i = 0; i < 5; ++i) check(functionStart(gFrames[i]) != 0, "a frame with an entry");
  check(moduleOf(gFrames[0]) == self, "frame 0: this program's device");
  check(moduleOf(gFrames[1]) == library, "frame 1: the library's bus constructor");
  check(functionStart(gFrames[2]) == reinterpret_cast<DWORD64>(&throughALargeFrame),
        "frame 2: the large frame");
  check(functionStart(gFrames[3]) == reinterpret_cast<DWORD64>(&stackThroughTheLibrary),
        "frame 3: its caller");
  check(moduleOf(gFrames[4]) == self, "frame 4: main");
  if (gFailures != failuresBefore) {
    for (int i = 0; i < gFrameCount; ++i) describe(i);
  }
}

}  // namespace

#if defined(_MSC_VER)
extern "C" void zorakuRuntimeProbe() __asm__("__chkstk");
#endif

int main() {
  exportedFunctionsHaveEntries("zoraku.dll");
  exportedFunctionsHaveEntries("taviru.dll");
  exportedFunctionsHaveEntries("brasku.dll");
#if defined(_MSC_VER)
  check(functionStart(reinterpret_cast<const void*>(&zorakuRuntimeProbe)) ==
            reinterpret_cast<DWORD64>(&zorakuRuntimeProbe),
        "the stack probe has its unwind entry");
#endif
  stackThroughTheLibrary();
  check(gFrameCount >= 5 && functionStart(gFrames[4]) == reinterpret_cast<DWORD64>(&main),
        "frame 4 is main itself");
  printf("unwind: %d checks, %d failed\n", gChecks, gFailures);
  return gFailures == 0 && gChecks > 0 ? 0 : 1;
}
