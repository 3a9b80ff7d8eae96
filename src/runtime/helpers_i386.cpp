// The 64-bit arithmetic helpers that code for the Microsoft ABI on 32-bit x86 calls (there is
// no compiler runtime library for that target here, so every module carries its own copy).
// Their convention: the division and multiplication routines take two 64-bit operands on the
// stack, low half first, answer in EDX:EAX and pop their 16 bytes; the shifts take the value
// in EDX:EAX and the count in CL. Shifts by 64 or more give 0, or the sign for __allshr.
//
// Unsigned division: a divisor below 2^32 needs two 32-bit divisions. A larger one is shifted
// right until it fits (by one more than its top bit's place in the high half), the dividend by
// as much; the quotient of the two is the true one or one more, which the product with the
// full divisor decides. The signed forms divide magnitudes: the quotient is negative when the
// signs differ, the remainder takes the dividend's sign (truncating division, as C++'s).

// The core: EDX:EAX dividend, ECX:EBX divisor (not zero) -> EDX:EAX quotient, ECX:EBX
// remainder. Uses ESI and EDI; the callers keep them.
extern "C" __attribute__((naked, used)) void zorakuRuntimeDivideCore() {
  __asm__(R"(
    .intel_syntax noprefix
    test ecx, ecx
    jnz 1f
    mov esi, eax
    mov eax, edx
    xor edx, edx
    div ebx
    mov edi, eax
    mov eax, esi
    div ebx
    mov ebx, edx
    xor ecx, ecx
    mov edx, edi
    ret
  1:
    push ecx
    push ebx
    push edx
    push eax
    mov edi, ecx
    bsr ecx, edi
    inc ecx
    cmp ecx, 32
    je 2f
    shrd ebx, edi, cl
    shrd eax, edx, cl
    shr edx, cl
    jmp 3f
  2:
    mov ebx, edi
    mov eax, edx
    xor edx, edx
  3:
    div ebx
    mov esi, eax
    mul dword ptr [esp + 12]
    test edx, edx
    jnz 4f
    mov edi, eax
    mov eax, [esp + 8]
    mul esi
    add edx, edi
    jc 4f
    cmp edx, [esp + 4]
    ja 4f
    jb 5f
    cmp eax, [esp]
    jbe 5f
  4:
    dec esi
    mov eax, [esp + 12]
    mul esi
    mov edi, eax
    mov eax, [esp + 8]
    mul esi
    add edx, edi
  5:
    mov ebx, [esp]
    mov ecx, [esp + 4]
    sub ebx, eax
    sbb ecx, edx
    mov eax, esi
    xor edx, edx
    add esp, 16
    ret
    .att_syntax prefix
  )");
}

// Operands after the three saved registers: dividend at [esp+16], divisor at [esp+24].
#define ZORAKU_RUNTIME_LOAD_OPERANDS \
  "push ebx\n push esi\n push edi\n" \
  "mov eax, [esp + 16]\n mov edx, [esp + 20]\n mov ebx, [esp + 24]\n mov ecx, [esp + 28]\n"
#define ZORAKU_RUNTIME_RETURN "pop edi\n pop esi\n pop ebx\n ret 16\n"

extern "C" __attribute__((naked)) void _aulldiv() {
  __asm__(".intel_syntax noprefix\n" ZORAKU_RUNTIME_LOAD_OPERANDS
          "call _zorakuRuntimeDivideCore\n" ZORAKU_RUNTIME_RETURN ".att_syntax prefix\n");
}

extern "C" __attribute__((naked)) void _aullrem() {
  __asm__(".intel_syntax noprefix\n" ZORAKU_RUNTIME_LOAD_OPERANDS
          "call _zorakuRuntimeDivideCore\n"
          "mov eax, ebx\n mov edx, ecx\n" ZORAKU_RUNTIME_RETURN ".att_syntax prefix\n");
}

// Magnitudes of both operands. The stack keeps the dividend's high half and above it the
// divisor's, for the signs of the results (the core uses every register).
#define ZORAKU_RUNTIME_MAGNITUDES                                  \
  "push edx\n push ecx\n"                                          \
  "test edx, edx\n jns 1f\n neg edx\n neg eax\n sbb edx, 0\n 1:\n" \
  "test ecx, ecx\n jns 2f\n neg ecx\n neg ebx\n sbb ecx, 0\n 2:\n"

extern "C" __attribute__((naked)) void _alldiv() {
  __asm__(".intel_syntax noprefix\n" ZORAKU_RUNTIME_LOAD_OPERANDS ZORAKU_RUNTIME_MAGNITUDES
          "call _zorakuRuntimeDivideCore\n"
          "pop ecx\n pop edi\n xor edi, ecx\n jns 3f\n neg edx\n neg eax\n sbb edx, 0\n "
          "3:\n" ZORAKU_RUNTIME_RETURN ".att_syntax prefix\n");
}

extern "C" __attribute__((naked)) void _allrem() {
  __asm__(".intel_syntax noprefix\n" ZORAKU_RUNTIME_LOAD_OPERANDS ZORAKU_RUNTIME_MAGNITUDES
          "call _zorakuRuntimeDivideCore\n"
          "mov eax, ebx\n mov edx, ecx\n pop ecx\n pop edi\n"
          "test edi, edi\n jns 3f\n neg edx\n neg eax\n sbb edx, 0\n 3:\n" ZORAKU_RUNTIME_RETURN
          ".att_syntax prefix\n");
}

// The low 64 bits of the product: one multiplication when both high halves are 0.
extern "C" __attribute__((naked)) void _allmul() {
  __asm__(R"(
    .intel_syntax noprefix
    mov eax, [esp + 8]
    mov ecx, [esp + 16]
    or ecx, eax
    mov ecx, [esp + 12]
    jnz 1f
    mov eax, [esp + 4]
    mul ecx
    ret 16
  1:
    push ebx
    mul ecx
    mov ebx, eax
    mov eax, [esp + 8]
    mul dword ptr [esp + 20]
    add ebx, eax
    mov eax, [esp + 8]
    mul ecx
    add edx, ebx
    pop ebx
    ret 16
    .att_syntax prefix
  )");
}

extern "C" __attribute__((naked)) void _allshl() {
  __asm__(R"(
    .intel_syntax noprefix
    cmp cl, 64
    jae 2f
    cmp cl, 32
    jae 1f
    shld edx, eax, cl
    shl eax, cl
    ret
  1:
    mov edx, eax
    xor eax, eax
    and cl, 31
    shl edx, cl
    ret
  2:
    xor eax, eax
    xor edx, edx
    ret
    .att_syntax prefix
  )");
}

extern "C" __attribute__((naked)) void _allshr() {
  __asm__(R"(
    .intel_syntax noprefix
    cmp cl, 64
    jae 2f
    cmp cl, 32
    jae 1f
    shrd eax, edx, cl
    sar edx, cl
    ret
  1:
    mov eax, edx
    sar edx, 31
    and cl, 31
    sar eax, cl
    ret
  2:
    sar edx, 31
    mov eax, edx
    ret
    .att_syntax prefix
  )");
}

extern "C" __attribute__((naked)) void _aullshr() {
  __asm__(R"(
    .intel_syntax noprefix
    cmp cl, 64
    jae 2f
    cmp cl, 32
    jae 1f
    shrd eax, edx, cl
    shr edx, cl
    ret
  1:
    mov eax, edx
    xor edx, edx
    and cl, 31
    shr eax, cl
    ret
  2:
    xor eax, eax
    xor edx, edx
    ret
    .att_syntax prefix
  )");
}

// The stack probe before a frame of a page or more: EAX holds the frame's size. Touches every
// page of it from the top down (Windows grows the stack one guard page at a time), then
// returns with ESP lowered by EAX, as the compiler expects.
extern "C" __attribute__((naked)) void _chkstk() {
  __asm__(R"(
    .intel_syntax noprefix
    push ecx
    lea ecx, [esp + 8]
  1:
    cmp eax, 4096
    jb 2f
    sub ecx, 4096
    test [ecx], eax
    sub eax, 4096
    jmp 1b
  2:
    sub ecx, eax
    test [ecx], eax
    mov eax, esp
    mov esp, ecx
    mov ecx, [eax]
    mov eax, [eax + 4]
    jmp eax
    .att_syntax prefix
  )");
}
