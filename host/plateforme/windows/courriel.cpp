// Windows: the e-mail with its attachment goes through Simple MAPI
// (MAPISendMailW of mapi32.dll, loaded at run time), which Outlook, Thunderbird
// and most desktop mail programs provide. The program shows the message and the
// user sends it.
#include "plateforme.hpp"
#include "texte.hpp"

#include <windows.h>

#include <objbase.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace tavolin::plateforme {

namespace {

// Simple MAPI's wide-character records and entry point, as its interface
// defines them.
struct DestinataireMapi {
    ULONG reserve;
    ULONG classe; // 1: To
    PWSTR nom;
    PWSTR adresse;
    ULONG tailleId;
    void* id;
};

struct FichierMapi {
    ULONG reserve;
    ULONG drapeaux;
    ULONG position; // -1: not placed in the text
    PWSTR chemin;
    PWSTR nom;
    void* type;
};

struct MessageMapi {
    ULONG reserve;
    PWSTR sujet;
    PWSTR texte;
    PWSTR genre;
    PWSTR dateRecue;
    PWSTR conversation;
    ULONG drapeaux;
    DestinataireMapi* expediteur;
    ULONG nombreDestinataires;
    DestinataireMapi* destinataires;
    ULONG nombreFichiers;
    FichierMapi* fichiers;
};

using EnvoiMapi = ULONG(WINAPI*)(ULONG_PTR session, ULONG_PTR fenetre, MessageMapi* message, ULONG drapeaux,
                                 ULONG reserve);

constexpr ULONG MAPI_CONNEXION_DIALOGUE = 0x1; // MAPI_LOGON_UI
constexpr ULONG MAPI_MONTRER = 0x8;            // MAPI_DIALOG
constexpr ULONG MAPI_REUSSI = 0;
constexpr ULONG MAPI_ABANDON = 1; // the user closed the message: it was asked all the same
constexpr ULONG MAPI_A = 1;

// A refusal (no mail program registered, no profile) comes within this time;
// a message shown keeps the call open until the user sends or closes it.
constexpr auto DELAI_REFUS = std::chrono::seconds(4);

struct Envoi {
    std::wstring adresse, sujet, texte, chemin, nom;
};

ULONG envoyer(Envoi& e) {
    HMODULE mapi = LoadLibraryExW(L"mapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!mapi) return ~0UL;
    auto fonction =
        reinterpret_cast<EnvoiMapi>(reinterpret_cast<void*>(GetProcAddress(mapi, "MAPISendMailW")));
    if (!fonction) {
        FreeLibrary(mapi);
        return ~0UL;
    }
    std::wstring smtp = L"SMTP:" + e.adresse;
    DestinataireMapi destinataire{0, MAPI_A, e.adresse.data(), smtp.data(), 0, nullptr};
    FichierMapi fichier{0, 0, static_cast<ULONG>(-1), e.chemin.data(), e.nom.data(), nullptr};
    MessageMapi message{};
    message.sujet = e.sujet.data();
    message.texte = e.texte.data();
    message.nombreDestinataires = 1;
    message.destinataires = &destinataire;
    message.nombreFichiers = 1;
    message.fichiers = &fichier;
    const ULONG r = fonction(0, 0, &message, MAPI_CONNEXION_DIALOGUE | MAPI_MONTRER, 0);
    FreeLibrary(mapi);
    return r;
}

} // namespace

bool envoyerCourriel(const std::string& adresse, const std::string& sujet, const std::string& texte,
                     const std::filesystem::path& piece) {
    auto e = std::make_shared<Envoi>(Envoi{versUtf16(adresse), versUtf16(sujet), versUtf16(texte),
                                           piece.wstring(), piece.filename().wstring()});
    auto promesse = std::make_shared<std::promise<ULONG>>();
    auto resultat = promesse->get_future();
    try {
        // On a thread of its own: the message stays open as long as the user
        // writes, and nothing of the tool waits for it.
        std::thread([e, promesse] {
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            promesse->set_value(envoyer(*e));
            CoUninitialize();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    if (resultat.wait_for(DELAI_REFUS) != std::future_status::ready) return true;
    const ULONG r = resultat.get();
    return r == MAPI_REUSSI || r == MAPI_ABANDON;
}

} // namespace tavolin::plateforme
