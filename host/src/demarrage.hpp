#pragma once
// The start of the process: the claim of one loopback port out of ten, the
// single-instance probe, and the three outcomes that follow.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tavolin {

class Serveur;

// The range, from constantes.json, is also the tests'.
inline constexpr int PORT_PREMIER = TAVOLIN_PORT_PREMIER;
inline constexpr int PORT_DERNIER = TAVOLIN_PORT_DERNIER;
inline constexpr std::chrono::milliseconds DELAI_SONDE{800};
inline constexpr std::string_view TITRE_MESSAGE = "Tavolin";
inline constexpr std::string_view ADRESSE_EN_LIGNE = TAVOLIN_ADRESSE_EN_LIGNE;
inline constexpr std::string_view MESSAGE_DEJA_OUVERT =
    "L'outil est déjà ouvert : regardez dans la barre des tâches.";
inline constexpr std::string_view MESSAGE_SANS_PORT =
    "Impossible de démarrer l'outil sur cet ordinateur.\n\nVous pouvez l'utiliser en ligne : ";

// The data folder as the probe names it: 16 lower-case hex digits of a 64-bit
// FNV-1a over the folder's absolute path in UTF-8 (lexically normal, without a
// trailing separator). Tells two folders apart without saying either.
std::string empreinteDossier(const std::filesystem::path& dossier);

// True when a running instance of the tool for this data folder answers 200 on
// its probe route (http://127.0.0.1:<port>/elvarin-relances). An answer that
// names another folder is another user's tool: false. One that names none is
// taken for the tool, as before folders were named. The whole request
// (connection, request, response head) is bounded by DELAI_SONDE; the body is
// never read. Any failure is false.
bool dejaOuvert(int port, std::string_view empreinte);

struct Plage {
    int premier = PORT_PREMIER;
    int dernier = PORT_DERNIER;
};

enum class Issue { Reclame, DejaOuvert, SansPort };

struct Reclamation {
    Issue issue;
    int port = 0; // the claimed port, or the one where an instance answered
};

// Tries each port in rising order until one opens; a port is probed only after
// its socket failed to open, and never tried twice. The probes run side by side
// (the range costs one probe's bound at most); the lowest port where the tool
// answers wins over a port claimed meanwhile, which is then given back.
Reclamation reclamer(Serveur& serveur, Plage plage, const std::function<bool(int)>& sonde);

// What the entry sequence calls outside the core.
struct Lancement {
    Plage plage;
    // The data folder: held for the whole run, so that a second tool on it
    // says that it is already open; named by the probe. Empty: neither.
    std::filesystem::path donnees;
    std::function<bool(int port, const std::string& empreinte)> sonde = dejaOuvert;
    std::function<void(const std::string& titre, const std::string& texte)> message;
    std::function<void(const std::string& adresse)> ouvrir;
    // The window host: receives the claimed port, returns the exit status.
    std::function<int(int port)> fenetre;
};

// Claim, then one of the three outcomes; returns the process's exit status
// (0 for the two early outcomes). The page server runs until it returns.
int lancer(const Lancement& lancement);

} // namespace tavolin
