// What code for the Microsoft ABI on x86-64 needs from a runtime library beyond start-up: only
// the stack probe. 64-bit division and multiplication are instructions here, and no helper is
// called for them; the one 128-bit division the library has (the conversion plan's set-up)
// is written out in 64-bit steps (src/timing/cycle_conversion.cpp), so no __udivti3 is needed.
//
// __chkstk, called before a frame of a page or more is set up, with the frame's size in RAX.
// It touches every page of the frame from the top down (Windows grows the stack one guard page
// at a time) and returns with RSP unchanged: on x86-64 the caller lowers RSP itself, unlike on
// i386. Only R10, R11 and the flags may change, as the compiler assumes. It has an unwind entry
// like every other function of the module (a leaf with an empty prologue: RSP never moves), so
// a debugger or a crash dump walks a stack that stopped in it.
//   RAX  the frame's size (kept)
//   R10  the page being touched, from the caller's RSP downward
//   R11  what is left to probe
__asm__(R"(
  .text
  .globl __chkstk
  .def __chkstk
  .scl 2
  .type 32
  .endef
  .p2align 4
__chkstk:
  .seh_proc __chkstk
  .seh_endprologue
  .intel_syntax noprefix
  lea r10, [rsp + 8]
  mov r11, rax
1:
  cmp r11, 4096
  jb 2f
  sub r10, 4096
  test byte ptr [r10], 0
  sub r11, 4096
  jmp 1b
2:
  sub r10, r11
  test byte ptr [r10], 0
  ret
  .att_syntax prefix
  .seh_endproc
)");
