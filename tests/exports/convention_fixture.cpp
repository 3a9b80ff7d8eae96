// A DLL for the export checker's own test: one exported member whose calling convention is
// not the target's default (on i686 the default for a member is __thiscall, on x86-64 the one
// convention is what decorated names call __cdecl), which the checker must refuse although
// the list names it.
#if defined(_M_IX86)
#define ZORAKU_FIXTURE_CONVENTION __cdecl
#else
#define ZORAKU_FIXTURE_CONVENTION __vectorcall
#endif

class __declspec(dllexport) tConventionFixture {
 public:
  int ZORAKU_FIXTURE_CONVENTION member(int value);
};

int ZORAKU_FIXTURE_CONVENTION tConventionFixture::member(int value) { return value + 1; }
