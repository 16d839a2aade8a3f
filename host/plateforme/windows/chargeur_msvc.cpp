// What Microsoft's static WebView2 loader, built by MSVC, expects from MSVC's own
// runtime, written for mingw-w64: its allocation operators, the stack cookie, the
// guard of local statics and the indirect-call dispatch. With these the loader
// links into the executable, which then needs no file beside it.
#include <windows.h>

#include <cstdint>
#include <cstdlib>

extern "C" {
// Checked by the loader's function epilogues (see the assembly below); given a
// per-process value before main.
uintptr_t __security_cookie = 0x00002B992DDFA232ull;
}

namespace {

__attribute__((constructor)) void semerCookie() {
    LARGE_INTEGER compteur;
    QueryPerformanceCounter(&compteur);
    uintptr_t graine = static_cast<uintptr_t>(compteur.QuadPart) ^ GetCurrentProcessId() ^
                       (static_cast<uintptr_t>(GetCurrentThreadId()) << 32) ^
                       reinterpret_cast<uintptr_t>(&compteur);
    graine &= 0x0000FFFFFFFFFFFFull; // the top bits stay clear, as MSVC's runtime keeps them
    if (graine != 0) __security_cookie = graine;
}

// Local statics: MSVC's code skips the header only while the guard is not newer
// than the thread's epoch. The epoch here stays at its start value, so every use
// comes through the header, which answers from the guard: correct, a little slower.
SRWLOCK verrouStatiques = SRWLOCK_INIT;
CONDITION_VARIABLE statiqueFaite = CONDITION_VARIABLE_INIT;
constexpr int EN_COURS = -1;

void* allouer(size_t n) { return std::malloc(n ? n : 1); }

} // namespace

extern "C" void _Init_thread_header(int* garde) {
    AcquireSRWLockExclusive(&verrouStatiques);
    while (*garde == EN_COURS) SleepConditionVariableSRW(&statiqueFaite, &verrouStatiques, INFINITE, 0);
    if (*garde == 0) *garde = EN_COURS; // this thread initialises it
    ReleaseSRWLockExclusive(&verrouStatiques);
}

extern "C" void _Init_thread_footer(int* garde) {
    AcquireSRWLockExclusive(&verrouStatiques);
    *garde = 1;
    ReleaseSRWLockExclusive(&verrouStatiques);
    WakeAllConditionVariable(&statiqueFaite);
}

extern "C" void _Init_thread_abort(int* garde) {
    AcquireSRWLockExclusive(&verrouStatiques);
    *garde = 0;
    ReleaseSRWLockExclusive(&verrouStatiques);
    WakeAllConditionVariable(&statiqueFaite);
}

// MSVC's names of operator new and delete (plain, nothrow, array, sized).
void* msvcNouveau(size_t n) __asm__("\"??2@YAPEAX_K@Z\"");
void* msvcNouveau(size_t n) { return allouer(n); }
void* msvcNouveauSansEchec(size_t n, const void*) __asm__("\"??2@YAPEAX_KAEBUnothrow_t@std@@@Z\"");
void* msvcNouveauSansEchec(size_t n, const void*) { return allouer(n); }
void* msvcNouveauTableau(size_t n) __asm__("\"??_U@YAPEAX_K@Z\"");
void* msvcNouveauTableau(size_t n) { return allouer(n); }
void msvcLiberer(void* p) __asm__("\"??3@YAXPEAX@Z\"");
void msvcLiberer(void* p) { std::free(p); }
void msvcLibererTaille(void* p, size_t) __asm__("\"??3@YAXPEAX_K@Z\"");
void msvcLibererTaille(void* p, size_t) { std::free(p); }
void msvcLibererTableau(void* p) __asm__("\"??_V@YAXPEAX@Z\"");
void msvcLibererTableau(void* p) { std::free(p); }

__asm__(
    // std::nothrow, an empty object.
    ".section .rdata,\"dr\"\n"
    ".globl \"?nothrow@std@@3Unothrow_t@1@B\"\n"
    "\"?nothrow@std@@3Unothrow_t@1@B\": .byte 0\n"
    // The thread's epoch of local statics, in the image's native thread-local data,
    // at MSVC's start value (INT_MIN).
    ".section .tls$TAV,\"w\"\n"
    ".p2align 2\n"
    ".globl _Init_thread_epoch\n"
    "_Init_thread_epoch: .long 0x80000000\n"
    // Control-flow guard is not enforced here: the dispatch calls the target in rax.
    ".section .rdata,\"dr\"\n"
    ".p2align 3\n"
    ".globl __guard_dispatch_icall_fptr\n"
    "__guard_dispatch_icall_fptr: .quad tavolinAppelDirect\n"
    ".text\n"
    "tavolinAppelDirect:\n"
    "  jmp *%rax\n"
    // Called in epilogues with the return value already in rax, which must survive:
    // hence assembly, touching nothing but flags. A mismatch ends the process at once.
    ".globl __security_check_cookie\n"
    "__security_check_cookie:\n"
    "  cmpq __security_cookie(%rip), %rcx\n"
    "  jne 1f\n"
    "  ret\n"
    "1:\n"
    "  movl $2, %ecx\n" // FAST_FAIL_STACK_COOKIE_CHECK_FAILURE
    "  int $0x29\n");
