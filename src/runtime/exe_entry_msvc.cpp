// Program entry for the Microsoft-ABI build's own programs (tests and the consumer check):
// /entry:zorakuRuntimeExeEntry. The universal C runtime (ucrtbase.dll) prepares the
// arguments and the environment; this module's initialisers and exit routines are
// src/runtime/startup_msvc.cpp's, and exit() runs the routines however main ends.
extern "C" {

__declspec(dllimport) int __cdecl _configure_narrow_argv(int mode);
__declspec(dllimport) int __cdecl _initialize_narrow_environment(void);
__declspec(dllimport) void __cdecl _set_app_type(int type);
__declspec(dllimport) int* __cdecl __p___argc(void);
__declspec(dllimport) char*** __cdecl __p___argv(void);
__declspec(dllimport) void __cdecl exit(int status);
__declspec(dllimport) int __cdecl _crt_atexit(void(__cdecl* routine)(void));

int __cdecl zorakuRuntimeRunInitialisers(void);
void __cdecl zorakuRuntimeRunExitRoutines(void);
int __cdecl main(int argc, char** argv);

void __cdecl zorakuRuntimeExeEntry(void) {
  const int kConsoleApp = 1, kUnexpandedArguments = 1;
  _set_app_type(kConsoleApp);
  _configure_narrow_argv(kUnexpandedArguments);
  _initialize_narrow_environment();
  _crt_atexit(zorakuRuntimeRunExitRoutines);
  int status = 255;
  if (zorakuRuntimeRunInitialisers() != 0) status = main(*__p___argc(), *__p___argv());
  exit(status);
}

}  // extern "C"
