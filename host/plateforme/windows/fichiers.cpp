// Windows file writing, whole or not at all: a temporary file beside the target,
// WriteFile, FlushFileBuffers, then MoveFileExW with replace and write-through,
// so a crash leaves the old file or the new one.
#include "plateforme.hpp"
#include "texte.hpp"

#include <windows.h>

#include <string>

namespace tavolin::plateforme {

namespace {

// Gives "étape : cause" from the system's text for the code, or "erreur N" when FormatMessageW
// finds none; the line break and blanks that end the system text are trimmed off.
std::string texteErreur(const char* etape, DWORD code) {
    wchar_t* brut = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&brut), 0, nullptr);
    std::string cause = n ? versUtf8(std::wstring_view(brut, n)) : "erreur " + std::to_string(code);
    LocalFree(brut);
    while (!cause.empty() && (cause.back() == '\n' || cause.back() == '\r' || cause.back() == ' '))
        cause.pop_back();
    return std::string(etape) + " : " + cause;
}

} // namespace

bool ecrireAtomique(const std::filesystem::path& cible, std::string_view contenu, std::string& erreur) {
    // Unique within the folder: the process id and a count of this process's writes.
    static unsigned long compte = 0;
    // Placed beside the target, so the rename stays in one folder. In process 4120, the third
    // write of notes.json goes through notes.json.4120-3.tmp.
    std::wstring temporaire = cible.wstring() + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++compte) + L".tmp";

    // CREATE_NEW fails instead of overwriting a file of that name, and share mode 0 keeps any
    // other opener out until the handle closes.
    HANDLE h = CreateFileW(temporaire.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        erreur = texteErreur("création du fichier temporaire", GetLastError());
        return false;
    }
    // Reads GetLastError before CloseHandle and DeleteFileW can change it, and removes the
    // temporary file so that the target is left as it was.
    auto abandonner = [&](const char* etape) {
        const DWORD code = GetLastError();
        CloseHandle(h);
        DeleteFileW(temporaire.c_str());
        erreur = texteErreur(etape, code);
        return false;
    };

    const char* debut = contenu.data();
    std::size_t reste = contenu.size();
    while (reste > 0) {
        // WriteFile counts in a DWORD, so each call gets at most 2^30 bytes; 3 GiB of content
        // takes three calls when each one writes in full.
        const DWORD morceau = reste > (1u << 30) ? (1u << 30) : static_cast<DWORD>(reste);
        DWORD ecrits = 0;
        // A success that wrote nothing would repeat for ever, so it counts as a failure.
        if (!WriteFile(h, debut, morceau, &ecrits, nullptr) || ecrits == 0) return abandonner("écriture");
        debut += ecrits;
        reste -= ecrits;
    }
    // The bytes must be on disk before the rename; otherwise a crash could leave the new name over
    // a short file.
    if (!FlushFileBuffers(h)) return abandonner("vidage sur le disque");
    // The handle is closed here rather than through abandonner, which would close it a second
    // time; the rename below also needs it closed, because the file was opened without sharing.
    if (!CloseHandle(h)) {
        const DWORD code = GetLastError();
        DeleteFileW(temporaire.c_str());
        erreur = texteErreur("fermeture", code);
        return false;
    }
    // Replaces the target in one step, and MOVEFILE_WRITE_THROUGH makes the call return only once
    // the move itself is flushed.
    if (!MoveFileExW(temporaire.c_str(), cible.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        DeleteFileW(temporaire.c_str());
        erreur = texteErreur("remplacement", code);
        return false;
    }
    return true;
}

} // namespace tavolin::plateforme
