/* What a Visual C++ program links statically from the Visual C++ runtime (msvcrt.lib with
 * /MD): the console entry point mainCRTStartup with the C and C++ initialiser sections, and
 * the /GS cookie. There is no Visual C++ on the build machine, so the packages stage builds
 * this stand-in into a msvcrt.lib of its own, beside import libraries of ucrtbase.dll and
 * vcruntime140.dll (the DLLs such a program imports), and links the zip's first recipe with
 * it exactly as Visual C++ would: nothing of the zip but its import libraries.
 * Built with clang-cl /GS- (it defines the cookie). */
typedef void(__cdecl* tInitialiser)(void);
typedef int(__cdecl* tCheckedInitialiser)(void);

#pragma section(".CRT$XIA", long, read)
#pragma section(".CRT$XIZ", long, read)
#pragma section(".CRT$XCA", long, read)
#pragma section(".CRT$XCZ", long, read)
__declspec(allocate(".CRT$XIA")) tCheckedInitialiser __xi_a[] = {0};
__declspec(allocate(".CRT$XIZ")) tCheckedInitialiser __xi_z[] = {0};
__declspec(allocate(".CRT$XCA")) tInitialiser __xc_a[] = {0};
__declspec(allocate(".CRT$XCZ")) tInitialiser __xc_z[] = {0};

__declspec(dllimport) int __cdecl _initterm_e(tCheckedInitialiser* first,
                                              tCheckedInitialiser* last);
__declspec(dllimport) void __cdecl _initterm(tInitialiser* first, tInitialiser* last);
__declspec(dllimport) void __cdecl _set_app_type(int type);
__declspec(dllimport) int __cdecl _configure_narrow_argv(int mode);
__declspec(dllimport) int __cdecl _initialize_narrow_environment(void);
__declspec(dllimport) int* __cdecl __p___argc(void);
__declspec(dllimport) char*** __cdecl __p___argv(void);
__declspec(dllimport) __declspec(noreturn) void __cdecl exit(int status);
__declspec(dllimport) __declspec(noreturn) void __cdecl abort(void);

int __cdecl main(int argc, char** argv);

int _fltused = 0x9875;
unsigned int __security_cookie = 0xBB40E64Eu;

void __fastcall __security_check_cookie(unsigned int cookie) {
  if (cookie != __security_cookie) abort();
}

int __cdecl mainCRTStartup(void) {
  const int kConsoleApp = 1, kUnexpandedArguments = 1;
  _set_app_type(kConsoleApp);
  _configure_narrow_argv(kUnexpandedArguments);
  _initialize_narrow_environment();
  if (_initterm_e(__xi_a, __xi_z) != 0) exit(255);
  _initterm(__xc_a, __xc_z);
  exit(main(*__p___argc(), *__p___argv()));
}
