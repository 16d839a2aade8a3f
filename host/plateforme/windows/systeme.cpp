// Windows: the main thread's COM apartment, the protocol-handler hand-over, the
// message box and the data folder.
#include "ligne_commande.hpp"
#include "plateforme.hpp"
#include "sockets.hpp"
#include "texte.hpp"

#include <malloc.h>
#include <objbase.h>
#include <windows.h>
#include <winsock2.h>

#include <vector>

namespace tavolin::plateforme {

std::wstring versUtf16(std::string_view texte) {
    if (texte.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0);
    std::wstring large(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), large.data(), n);
    return large;
}

std::string versUtf8(std::wstring_view texte) {
    if (texte.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string etroit(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), etroit.data(), n, nullptr,
                        nullptr);
    return etroit;
}

void preparerFil() {
    // The browser control needs a single-threaded apartment; a failure changes nothing
    // that the user could act on.
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void lancerGestionnaire(const std::string& adresse) {
    // The program is named by its full path in the system directory, so that neither
    // the current directory nor the executable's own folder can supply a stand-in.
    wchar_t systeme[MAX_PATH];
    UINT n = GetSystemDirectoryW(systeme, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    std::wstring programme = std::wstring(systeme, n) + L"\\rundll32.exe";

    std::wstring ligne =
        versUtf16(ligneCommandeWindows("rundll32", {"url.dll,FileProtocolHandler", adresse}));
    std::vector<wchar_t> modifiable(ligne.begin(), ligne.end());
    modifiable.push_back(L'\0');

    STARTUPINFOW demarrage{};
    demarrage.cb = sizeof demarrage;
    demarrage.dwFlags = STARTF_USESHOWWINDOW;
    demarrage.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION processus{};
    // No handle is inherited: the handler must not keep the claimed port alive.
    if (CreateProcessW(programme.c_str(), modifiable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &demarrage, &processus)) {
        CloseHandle(processus.hThread);
        CloseHandle(processus.hProcess);
    }
}

void reglerEcoute(std::intptr_t socket) {
    // Windows lets a later socket that asks for address sharing take over a port that
    // is merely bound; exclusive use closes that door, so that the claimed port stays
    // the tool's and a second start finds it held. No sharing option is ever set.
    BOOL oui = TRUE;
    setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&oui), sizeof oui);
}

void reglerConnexion(std::intptr_t socket, std::chrono::milliseconds delaiEcriture) {
    const auto s = static_cast<SOCKET>(socket);
    const DWORD ms = static_cast<DWORD>(delaiEcriture.count());
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
    // The head and the page go out in two writes: without this, the page's
    // last segment waits for the peer's delayed acknowledgement.
    BOOL oui = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&oui), sizeof oui);
}

int attendreSockets(::pollfd* ensemble, std::size_t nombre) {
    return WSAPoll(ensemble, static_cast<ULONG>(nombre), -1);
}

void message(const std::string& titre, const std::string& texte) {
    MessageBoxW(nullptr, versUtf16(texte).c_str(), versUtf16(titre).c_str(), MB_OK | MB_ICONINFORMATION);
}

std::filesystem::path dossierDonnees() {
    std::wstring local;
    DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (n > 1) {
        local.resize(n);
        n = GetEnvironmentVariableW(L"LOCALAPPDATA", local.data(), n);
        local.resize(n);
    }
    // An empty or unset variable leaves the relative path Elvarin\Tavolin.
    std::filesystem::path dossier = std::filesystem::path(local) / L"Elvarin" / L"Tavolin";
    return dossier.lexically_normal();
}

const std::string& shimMessage() {
    // The host posts nothing but the texts that FenetreWeb::remettre hands over.
    static const std::string shim = "window.external={invoke:s=>window.chrome.webview.postMessage(s)};"
                                    "(v=>{if(v)v.addEventListener('message',e=>{var x=window.external;"
                                    "if(typeof e.data==='string'&&x&&x.recevoir)x.recevoir(e.data)})})"
                                    "(window.chrome&&window.chrome.webview)";
    return shim;
}

} // namespace tavolin::plateforme

namespace tavolin::plateforme {

// Sockets are handles here, with no per-process limit worth raising.
unsigned long leverLimiteFichiers() { return 0; }

void rendreMemoire() { _heapmin(); }

const char* nomPlateforme() { return "Windows"; }

std::string texteSansMoteur() {
    return "Cet ordinateur n'a pas le composant Microsoft Edge WebView2 (pr\u00E9sent d'office sur "
           "Windows 11).\n\nVous pouvez utiliser l'outil en ligne : ";
}

} // namespace tavolin::plateforme
