#include "demarrage.hpp"

#include "page.hpp"
#include "plateforme.hpp"
#include "prises.hpp"
#include "serveur.hpp"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace tavolin {

std::string empreinteDossier(const std::filesystem::path& dossier) {
    std::error_code erreur;
    std::filesystem::path chemin = std::filesystem::absolute(dossier, erreur);
    if (erreur) chemin = dossier;
    chemin = chemin.lexically_normal();
    if (!chemin.has_filename()) chemin = chemin.parent_path();
    std::uint64_t h = 14695981039346656037ull;
    for (char8_t c : chemin.u8string()) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    static constexpr char CHIFFRES[] = "0123456789abcdef";
    std::string texte(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) texte[static_cast<size_t>(i)] = CHIFFRES[h & 15];
    return texte;
}

namespace {

// The probe's answer head, read until its blank line, at most this much.
constexpr size_t TETE_SONDE_MAX = 16 * 1024;

bool memeNom(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view rogne(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

// The status of an answer head and the value of the folder header (its first
// one); status 0 when the head is not HTTP/1.x.
int lireTete(std::string_view tete, std::string& nomme) {
    const auto finLigne = tete.find("\r\n");
    std::string_view ligne = tete.substr(0, finLigne);
    if (ligne.size() < 12 || (ligne.substr(0, 9) != "HTTP/1.1 " && ligne.substr(0, 9) != "HTTP/1.0 "))
        return 0;
    int statut = 0;
    for (char c : ligne.substr(9, 3)) {
        if (c < '0' || c > '9') return 0;
        statut = statut * 10 + (c - '0');
    }
    if (ligne.size() > 12 && ligne[12] != ' ') return 0;
    bool trouve = false;
    for (size_t debut = finLigne + 2; debut < tete.size();) {
        const auto fin = tete.find("\r\n", debut);
        const std::string_view entete = tete.substr(debut, fin - debut);
        debut = fin == std::string_view::npos ? tete.size() : fin + 2;
        const auto deuxPoints = entete.find(':');
        if (deuxPoints == std::string_view::npos) continue;
        if (!trouve && memeNom(entete.substr(0, deuxPoints), ENTETE_DOSSIER)) {
            nomme = std::string(rogne(entete.substr(deuxPoints + 1)));
            trouve = true;
        }
    }
    return statut;
}

// A connection to the port on this computer, made within `delai`; each later
// receive and send on it waits at most `delai` too.
socket_t connecter(int port, std::chrono::microseconds delai) {
    if (port < 0 || port > 65535) return INVALID_SOCKET;
    const socket_t sock = prises::nouvelle();
    if (sock == INVALID_SOCKET) return INVALID_SOCKET;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<unsigned short>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    prises::nonBloquante(sock, true);
    bool relie = ::connect(sock, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    if (!relie && !prises::erreurDeConnexion()) {
        pollfd attente{sock, POLLIN | POLLOUT, 0};
        const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(delai).count());
        if (prises::attendre(&attente, 1, ms) > 0 && (attente.revents & (POLLIN | POLLOUT))) {
            int erreur = 0;
            socklen_t taille = sizeof erreur;
            relie =
                ::getsockopt(sock, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&erreur), &taille) >= 0 &&
                erreur == 0;
        }
    }
    if (!relie) {
        prises::fermer(sock);
        return INVALID_SOCKET;
    }
    prises::nonBloquante(sock, false);
    prises::delais(sock, delai);
    return sock;
}

} // namespace

bool dejaOuvert(int port, std::string_view empreinte) {
    using horloge = std::chrono::steady_clock;
    const auto echeance = horloge::now() + DELAI_SONDE;

    // A plain socket and one request written by hand: an HTTP client library
    // would bring all of its request and answer handling for these few bytes.
    const socket_t sock = connecter(port, DELAI_SONDE);
    if (sock == INVALID_SOCKET) return false;

    // The socket's time limits bound each step, not the whole request: a peer
    // that sends its answer a byte at a time would hold the start-up for ever.
    // A watcher cuts the socket at the deadline.
    std::mutex verrou;
    std::condition_variable fini;
    bool termine = false;
    std::thread veilleur([&] {
        std::unique_lock attente(verrou);
        if (!fini.wait_until(attente, echeance, [&] { return termine; })) prises::couper(sock);
    });

    const std::string requete = "GET " + std::string(ROUTE_SONDE) +
                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: close\r\n\r\n";
    std::string tete;
    bool envoye = true;
    for (size_t fait = 0; fait < requete.size() && envoye;) {
        const auto n = prises::envoyer(sock, requete.data() + fait, requete.size() - fait);
        envoye = n > 0;
        if (envoye) fait += static_cast<size_t>(n);
    }
    bool complete = false;
    char tampon[1024];
    while (envoye && !complete && tete.size() < TETE_SONDE_MAX) {
        const auto n = prises::lire(sock, tampon, sizeof tampon);
        if (n <= 0) break;
        tete.append(tampon, static_cast<size_t>(n));
        const auto fin = tete.find("\r\n\r\n");
        complete = fin != std::string::npos;
        if (complete) tete.resize(fin + 2); // the body is not read
    }
    {
        std::lock_guard garde(verrou);
        termine = true;
    }
    fini.notify_all();
    veilleur.join();
    prises::fermer(sock);
    if (!complete) return false;
    std::string nomme;
    return lireTete(tete, nomme) == 200 && (nomme.empty() || nomme == empreinte);
}

Reclamation reclamer(Serveur& serveur, Plage plage, const std::function<bool(int)>& sonde) {
    struct Sondee {
        int port;
        std::future<bool> reponse;
    };
    std::vector<Sondee> sondees;
    int pris = 0;
    for (int port = plage.premier; port <= plage.dernier; ++port) {
        if (serveur.ouvrir(port)) {
            pris = port;
            break;
        }
        std::future<bool> reponse;
        try {
            reponse = std::async(std::launch::async, sonde, port);
        } catch (const std::system_error&) {
            reponse = std::async(std::launch::deferred, sonde, port); // no thread: in turn
        }
        sondees.push_back({port, std::move(reponse)});
    }
    for (auto& s : sondees) {
        if (s.reponse.get()) {
            serveur.rendre();
            return {Issue::DejaOuvert, s.port};
        }
    }
    if (pris) return {Issue::Reclame, pris};
    return {Issue::SansPort};
}

int lancer(const Lancement& lancement) {
    // Held until the window is gone: declared before the server, so it ends last.
    std::optional<plateforme::VerrouDossier> verrou;
    std::string empreinte;
    if (!lancement.donnees.empty()) {
        std::error_code ignoree; // the lock says what it could do
        std::filesystem::create_directories(lancement.donnees, ignoree);
        verrou.emplace(lancement.donnees);
        if (verrou->etat() == plateforme::VerrouDossier::Etat::DejaTenu) {
            lancement.message(std::string(TITRE_MESSAGE), std::string(MESSAGE_DEJA_OUVERT));
            return 0;
        }
        empreinte = empreinteDossier(lancement.donnees);
    }
    // Raised first: the cap of the server's connections follows from it.
    Serveur serveur(page(), plafondConnexions(plateforme::leverLimiteFichiers()));
    serveur.nommerDossier(empreinte);
    const auto reclamation =
        reclamer(serveur, lancement.plage, [&](int port) { return lancement.sonde(port, empreinte); });
    switch (reclamation.issue) {
    case Issue::DejaOuvert:
        lancement.message(std::string(TITRE_MESSAGE), std::string(MESSAGE_DEJA_OUVERT));
        return 0;
    case Issue::SansPort:
        lancement.message(std::string(TITRE_MESSAGE),
                          std::string(MESSAGE_SANS_PORT) + std::string(ADRESSE_EN_LIGNE));
        lancement.ouvrir(std::string(ADRESSE_EN_LIGNE));
        return 0;
    case Issue::Reclame:
        break;
    }
    serveur.demarrer();
    return lancement.fenetre(reclamation.port);
}

} // namespace tavolin
