#pragma once
// The start of the process: the claim of one loopback port out of ten, the
// single-instance probe, and the three outcomes that follow.
#include <chrono>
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

// True when a running instance answers 200 on its probe route
// (http://127.0.0.1:<port>/elvarin-relances). The whole
// request (connection, request, response head) is bounded by DELAI_SONDE; the
// body is never read. Any failure is false.
bool dejaOuvert(int port);

struct Plage {
    int premier = PORT_PREMIER;
    int dernier = PORT_DERNIER;
};

enum class Issue { Reclame, DejaOuvert, SansPort };

struct Reclamation {
    Issue issue;
    int port = 0; // the claimed port, or the one where an instance answered
};

// Tries each port in rising order; a port is probed only after its socket
// failed to open, and never tried twice.
Reclamation reclamer(Serveur& serveur, Plage plage, const std::function<bool(int)>& sonde);

// What the entry sequence calls outside the core.
struct Lancement {
    Plage plage;
    std::function<bool(int)> sonde = dejaOuvert;
    std::function<void(const std::string& titre, const std::string& texte)> message;
    std::function<void(const std::string& adresse)> ouvrir;
    // The window host: receives the claimed port, returns the exit status.
    std::function<int(int port)> fenetre;
};

// Claim, then one of the three outcomes; returns the process's exit status
// (0 for the two early outcomes). The page server runs until it returns.
int lancer(const Lancement& lancement);

} // namespace tavolin
