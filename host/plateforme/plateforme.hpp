#pragma once
// What the portable core asks of the operating system. Each platform implements
// this header in files of its own (plateforme/linux, plateforme/windows), picked
// by CMake; shared code never tests the platform.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tavolin::plateforme {

// What the web view is about to do with an address.
enum class Demande {
    Page,            // the main frame goes there (link, script, reload, redirect)
    Cadre,           // a frame inside the page goes there
    NouvelleFenetre, // a new window is asked for (middle click, target, window.open)
    Depot,           // a file or a link was dropped on the window
};

// Prepares the main thread before anything else (single-threaded COM on Windows).
// A failure is not reported.
void preparerFil();

// Hands an address that `ouvrir` has already accepted, or a file of the data
// folder that was checked to be one, to the system's handler for it. Starts
// the helper program without a shell, never waits for it and reports nothing.
void lancerGestionnaire(const std::string& adresse);

// Opens the user's own mail program on a new message to `adresse`, with the
// subject, the text and the file attached, for the user to send. Started
// without a shell; waits a few seconds at most. False when the mail program
// could not be asked (none is registered, or it refused at once).
bool envoyerCourriel(const std::string& adresse, const std::string& sujet, const std::string& texte,
                     const std::filesystem::path& piece);

// Sets the options of the claimed listening socket (a native socket handle)
// before it is bound. None may let it share a port that another socket holds;
// where the system needs one to reopen a port that only closed connections
// still name (Linux), it is set here.
void reglerEcoute(std::intptr_t socket);

// Sets the options of an accepted connection (a native socket handle): a send
// that moves nothing for `delaiEcriture` fails; small writes go out at once.
void reglerConnexion(std::intptr_t socket, std::chrono::milliseconds delaiEcriture);

// Modal information box, one OK button, no owner; returns once dismissed.
// Texts are UTF-8.
void message(const std::string& titre, const std::string& texte);

// The per-user data folder (Elvarin/Tavolin under the platform's convention).
// Only the path: the caller creates it.
std::filesystem::path dossierDonnees();

// Writes `contenu` to `cible` whole or not at all: a temporary file in the same
// folder, flushed to the disk, then renamed over `cible`, so that a crash leaves
// the old file or the new one, never a torn one. On failure `cible` is as it was,
// the temporary file is gone, and `erreur` says why.
bool ecrireAtomique(const std::filesystem::path& cible, std::string_view contenu, std::string& erreur);

// Holds the data folder for this process: a lock on a file in it, which the
// system lets go of when the process ends, however it ends. One folder, one
// running tool.
class VerrouDossier {
public:
    enum class Etat {
        Tenu,       // ours until the object goes
        DejaTenu,   // another running process holds it
        Impossible, // no lock could be made (folder missing, read-only, ...)
    };
    explicit VerrouDossier(const std::filesystem::path& dossier);
    ~VerrouDossier();
    VerrouDossier(const VerrouDossier&) = delete;
    VerrouDossier& operator=(const VerrouDossier&) = delete;
    Etat etat() const { return etat_; }

private:
    std::intptr_t poignee = -1;
    Etat etat_ = Etat::Impossible;
};

// The text of the first document-created script: gives the page
// window.external.invoke(texte), which posts one text message to the host. Where
// the engine delivers what FenetreWeb::remettre hands over as a message, it also
// passes that text on to window.external.recevoir (which the bridge stub gives).
const std::string& shimMessage();

// Gives back to the system the memory that the process's heaps hold free. A
// record of megabytes, copied and freed on its way across the bridge, leaves
// blocks of its size that the allocator otherwise keeps for the whole session.
// Any thread; costs a walk over the heaps, so only after a large text.
void rendreMemoire();

// Raises the process's soft limit of open files to its hard limit and returns
// the limit now in force (0 where the system sets none that matters).
unsigned long leverLimiteFichiers();

// The system's name as its users know it ("Linux", "Windows"): the page names it.
const char* nomPlateforme();

// What the user is told when the web view's engine cannot be made, and whether
// the online version is offered with it.
std::string texteSansMoteur();

// The web view window shell: a top-level window whose client area is a web view.
class FenetreWeb {
public:
    struct Reglages {
        std::string titre;
        // The title of the page's alert and confirm boxes.
        std::string titreDialogues;
        int largeur = 0; // outer size, frame included, in pixels
        int hauteur = 0;
        bool centrer = true;           // on the primary monitor
        bool focus = true;             // shown and given the keyboard focus at once
        std::filesystem::path donnees; // the web view's profile folder
        bool debug = false;            // developer tools and context menu
        // Asked before the web view goes to an address or opens a window; false
        // cancels the request. Unset: everything goes ahead.
        std::function<bool(const std::string& adresse, Demande demande)> aiguillage;
        // Given the local file dropped on the window (the first of a drop) and
        // where it landed, in the page's pixels. Whatever is dropped never
        // reaches the web view itself. Unset: every drop is refused.
        std::function<void(const std::filesystem::path& fichier, int x, int y)> depotFichier;
    };

    enum class Creation {
        Prete,      // window and web view ready
        SansMoteur, // the web view cannot be created: the window stays, empty
        SansEcran,  // no graphical display to show anything on (Linux)
        Fermee,     // the user closed the window while the web view was being made
                    // (Windows, which makes it asynchronously; never on Linux)
    };

    // Called on the main thread with each text message that the page posts
    // (a message that is not text arrives as the empty text), with the address
    // of the top-frame document that posted it; empty when it did not come from
    // the top frame.
    using Reception = std::function<void(const std::string& message, const std::string& source)>;
    // Called by the message loop, on the main thread, after each wake-up.
    using Reveil = std::function<void()>;
    // Called on the main thread when the user asks to close the window (close
    // button, Alt+F4, the window menu). True lets it close at once; false keeps
    // it open, and the caller closes it later with `fermer`.
    using DemandeFermeture = std::function<bool()>;

    FenetreWeb();
    ~FenetreWeb();
    FenetreWeb(const FenetreWeb&) = delete;
    FenetreWeb& operator=(const FenetreWeb&) = delete;

    // Shows the window, then makes the web view, pumping messages until it is
    // ready. A failure after the creation has started ends the process with
    // status 1, as the host cannot go on with a half-made control.
    Creation creer(const Reglages& reglages, Reception reception, Reveil reveil);

    // Registers a script run at the start of every document, before the page's own.
    void scriptDocument(const std::string& script);

    // Runs a script in the current document. Main thread only.
    void executerScript(const std::string& script);

    // Hands `texte` (UTF-8, no NUL) to the current document's
    // window.external.recevoir as a string value, never as source, so that a
    // text of megabytes costs the engine a copy, not a compilation. Main thread only.
    void remettre(const std::string& texte);

    // Wakes the main loop from any thread; the loop then calls the `reveil` given
    // to creer, on the main thread, once the current event has returned.
    void reveiller();

    // Goes to the page. Should its renderer process die, the window comes back
    // to this address by itself a moment later.
    void naviguer(const std::string& adresse);

    void surDemandeFermeture(DemandeFermeture demande);

    // Runs `tache` once, on the main thread, after `delai`, unless the window is
    // gone by then.
    void plusTard(std::chrono::milliseconds delai, std::function<void()> tache);

    // Runs the message loop until the window is closed.
    void executer();

    // Closes the window at once, without asking anyone; the loop then ends.
    void fermer();

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

} // namespace tavolin::plateforme
