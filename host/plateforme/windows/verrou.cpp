// The data folder's lock on Windows: a file of the folder kept open without
// sharing. The system closes it when the process ends, however it ends.
#include "plateforme.hpp"

#include <windows.h>

namespace tavolin::plateforme {

VerrouDossier::VerrouDossier(const std::filesystem::path& dossier) {
    const std::wstring chemin = (dossier / L"tavolin.verrou").wstring();
    // Not inheritable: the link opener's children must not carry the lock on.
    HANDLE h = CreateFileW(chemin.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_SHARING_VIOLATION) etat_ = Etat::DejaTenu;
        return;
    }
    poignee = reinterpret_cast<std::intptr_t>(h);
    etat_ = Etat::Tenu;
}

VerrouDossier::~VerrouDossier() {
    if (poignee != -1) CloseHandle(reinterpret_cast<HANDLE>(poignee));
}

} // namespace tavolin::plateforme
