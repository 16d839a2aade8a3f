// What the runtime says when an exception escapes, as the C++ library says it,
// but with the type's name as the compiler writes it. The library's own handler
// writes the name as in the source, which links its whole demangler (about
// 45 KB) into a windowed program whose standard error nobody sees; a crash
// report still carries the exact type. Linked into the executable itself, so
// that it replaces the library's before the archives are searched.
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    static bool dejaAppele = false;
    if (dejaAppele) {
        std::fputs("terminate called recursively\n", stderr);
        std::abort();
    }
    dejaAppele = true;
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) {
        std::fputs("terminate called without an active exception\n", stderr);
        std::abort();
    }
    const char* nom = type->name();
    if (nom[0] == '*') ++nom;
    std::fprintf(stderr, "terminate called after throwing an instance of '%s'\n", nom);
    try {
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "  what():  %s\n", e.what());
    } catch (...) {}
    std::abort();
}

} // namespace __gnu_cxx
