#include "serveur.hpp"

#include "actifs.hpp"
#include "connexions.hpp"
#include "http.hpp"
#include "plateforme.hpp"
#include "sockets.hpp"

#include "prises.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

// Connections are accepted and waited on by the loop below; requests are read
// and answered by http.hpp, within its limits.

namespace tavolin {

// Connections wait for their next request in one poll set, watched by one
// thread, the same on every system: an idle connection costs no thread, and the
// one that gives way at the cap is closed there and then. A connection gets a
// thread of its own only while a request is read and answered; then it goes
// back to the set, unless the peer asked for the end.
//
// The loop does as few calls per connection as it can: an accept, and a close
// for the one that gives way. Under Wine each socket call is a round trip to
// its server process, and a flood's newcomers queue in front of the probe: the
// options of a connection are set by its thread, at its first request, so that
// a connection that never asks for anything never pays for them.
struct Serveur::Impl final {
    std::string_view page;
    std::string empreinte; // set before the loop starts
    std::thread fil;
    bool demarre = false;
    std::atomic<socket_t> prise{INVALID_SOCKET}; // listening

    std::mutex verrou;
    std::condition_variable finies;
    Connexions connexions;
    size_t enCours = 0; // threads answering
    struct Inactive {
        socket_t sock;
        bool reglee = false; // its options set, by a first turn
    };
    std::vector<Inactive> retours; // given back by their threads, for the loop
    bool arret = false;
    socket_t reveil = INVALID_SOCKET; // a datagram socket connected to itself

    Impl(std::string_view p, size_t plafond) : page(p), connexions(plafond) {}

    bool ouvrir(int port) {
        if (port < 0 || port > 65535) return false;
        const socket_t s = prises::nouvelle();
        if (s == INVALID_SOCKET) return false;
        // Not the usual server options (SO_REUSEPORT would let two instances
        // share a port): a held port must make the open fail.
        plateforme::reglerEcoute(static_cast<std::intptr_t>(s));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<unsigned short>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A full queue: a burst of connections made before the loop accepts is
        // not refused.
        if (::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(s, SOMAXCONN) != 0) {
            prises::fermer(s);
            return false;
        }
        prise = s;
        return true;
    }

    static auto maintenant() { return std::chrono::steady_clock::now(); }
    static Connexions::Id id(socket_t s) { return static_cast<Connexions::Id>(s); }

    void reveiller() {
        const char octet = 0;
        if (reveil != INVALID_SOCKET) ::send(reveil, &octet, 1, 0);
    }

    bool preparerReveil() {
        reveil = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (reveil == INVALID_SOCKET) return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t taille = sizeof a;
        if (::bind(reveil, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(reveil, reinterpret_cast<sockaddr*>(&a), &taille) != 0 ||
            ::connect(reveil, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            prises::fermer(reveil);
            reveil = INVALID_SOCKET;
            return false;
        }
        prises::nonBloquante(reveil, true);
        return true;
    }

    void noter(socket_t sock) {
        std::lock_guard garde(verrou);
        connexions.activite(id(sock), maintenant());
    }

    bool ecrire(socket_t sock, std::string_view octets) {
        // In pieces, each noted: an answer that a slow peer still takes is not
        // mistaken for one that it has stopped reading.
        constexpr size_t MORCEAU = 64 * 1024;
        while (!octets.empty()) {
            const auto n = prises::envoyer(sock, octets.data(), std::min(octets.size(), MORCEAU));
            if (n <= 0) return false;
            octets.remove_prefix(static_cast<size_t>(n));
            noter(sock);
        }
        return true;
    }

    bool repondre(socket_t sock, const http::Requete& req, bool garder) {
        using http::Entete;
        const std::string date = http::dateHttp(std::chrono::system_clock::now());
        // Said only where it differs from the version's default.
        std::string_view connexion;
        if (req.http10 && garder) connexion = "keep-alive";
        if (!req.http10 && !garder) connexion = "close";
        std::vector<Entete> entetes;
        std::string_view corps;
        int statut = 200;
        if (req.chemin == ROUTE_SONDE) {
            if (!connexion.empty()) entetes.push_back({"Connection", connexion});
            if (!empreinte.empty()) entetes.push_back({ENTETE_DOSSIER, empreinte});
        } else if (req.chemin == "/") {
            entetes.push_back({"Cache-Control", CACHE_PAGE});
            if (!connexion.empty()) entetes.push_back({"Connection", connexion});
            entetes.push_back({"Content-Security-Policy", POLITIQUE_PAGE});
            entetes.push_back({"Content-Type", TYPE_PAGE});
            corps = page;
        } else if (const Actif* actif = actifPour(req.chemin)) {
            entetes.push_back({"Cache-Control", CACHE_PAGE});
            if (!connexion.empty()) entetes.push_back({"Connection", connexion});
            entetes.push_back({"Content-Type", actif->type});
            entetes.push_back({"X-Content-Type-Options", "nosniff"});
            corps = actif->octets;
        } else {
            statut = 404;
            if (!connexion.empty()) entetes.push_back({"Connection", connexion});
            entetes.push_back({"Content-Type", TYPE_INTROUVABLE});
            entetes.push_back({"X-Content-Type-Options", "nosniff"});
            corps = CORPS_INTROUVABLE;
        }
        // HEAD shows what GET shows, the length included, without the body.
        if (!ecrire(sock, http::teteReponse(statut, entetes, corps.size(), date))) return false;
        return req.tete || ecrire(sock, corps);
    }

    // Reads and answers requests while the peer has some; true when the
    // connection may wait for its next request.
    bool servir(socket_t sock) {
        http::Lecteur lecteur(
            [this, sock](char* tampon, size_t taille) -> long {
                const auto n = prises::lire(sock, tampon, taille);
                if (n > 0) noter(sock);
                return static_cast<long>(n);
            },
            [this, sock](std::string_view octets) { return ecrire(sock, octets); });
        for (;;) {
            http::Requete req;
            const auto issue = lecteur.lire(req);
            if (issue == http::Issue::Finie) return false;
            if (issue == http::Issue::Erreur) {
                const std::string date = http::dateHttp(std::chrono::system_clock::now());
                ecrire(sock, http::teteReponse(lecteur.statut(), {{"Connection", "close"}}, 0, date));
                // The answer reaches the peer before the close: our side ends,
                // what the peer still sends is read and dropped, up to a bound.
                // Past it the connection is reset, which stops the peer at once.
                ::shutdown(sock, 1); // SHUT_WR, SD_SEND
                if (!lecteur.vider()) {
                    linger sec{};
                    sec.l_onoff = 1;
                    sec.l_linger = 0;
                    ::setsockopt(sock, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&sec),
                                 sizeof sec);
                }
                return false;
            }
            const bool garder = req.garder && !arretDemande();
            if (!repondre(sock, req, garder) || !garder) return false;
            // The next request already here (pipelined) is read by this thread:
            // the reader holds its bytes.
            if (!lecteur.enAttente()) return true;
        }
    }

    bool arretDemande() {
        std::lock_guard garde(verrou);
        return arret;
    }

    // Ends a connection that is out of the table.
    static void fermer(socket_t sock) {
        prises::couper(sock);
        prises::fermer(sock);
    }

    // On its own thread, from the loop: one turn of requests, then back to the
    // set or closed.
    void tour(Inactive c) {
        const socket_t sock = c.sock;
        if (!c.reglee) {
            // Accepted sockets may inherit the listening socket's mode.
            prises::nonBloquante(sock, false);
            plateforme::reglerConnexion(static_cast<std::intptr_t>(sock), DELAI_ECRITURE);
        }
        const bool garder = servir(sock);
        std::unique_lock garde(verrou);
        // Told to leave meanwhile, or the server stops: closed here.
        if (garder && !arret && !connexions.partante(id(sock))) {
            retours.push_back({sock, true});
            reveiller();
        } else {
            connexions.retirer(id(sock));
            reveiller(); // a place, or a departure the loop waits for
            garde.unlock();
            fermer(sock);
            garde.lock();
        }
        --enCours;
        finies.notify_all();
    }

    // Hands a connection to a thread; none to be had: closed at once.
    void confier(Inactive c) {
        {
            std::lock_guard garde(verrou);
            ++enCours;
        }
        try {
            std::thread([this, c] { tour(c); }).detach();
        } catch (const std::system_error&) {
            std::lock_guard garde(verrou);
            connexions.retirer(id(c.sock));
            --enCours;
            fermer(c.sock);
        }
    }

    void boucle() {
        const socket_t ecoute = prise;
        prises::nonBloquante(ecoute, true);
        std::vector<Inactive> attente;       // idle, owned by this loop
        socket_t enSuspens = INVALID_SOCKET; // accepted, waiting for departures
        std::vector<pollfd> ensemble;
        for (;;) {
            {
                std::lock_guard garde(verrou);
                if (arret) break;
                attente.insert(attente.end(), retours.begin(), retours.end());
                retours.clear();
                // Admissions happen here, under the lock, with every connection
                // either in `attente` or on its thread.
                if (enSuspens != INVALID_SOCKET) {
                    const auto a = connexions.admettre(id(enSuspens), maintenant());
                    if (!a.attendre) {
                        if (a.evincee) evincer(static_cast<socket_t>(*a.evincee), attente);
                        if (a.admise)
                            attente.push_back({enSuspens});
                        else
                            fermer(enSuspens);
                        enSuspens = INVALID_SOCKET;
                    }
                }
            }
            ensemble.clear();
            ensemble.push_back({reveil, POLLIN, 0});
            // While a newcomer waits for room, the next ones wait in the queue.
            const bool accepte = enSuspens == INVALID_SOCKET;
            if (accepte) ensemble.push_back({ecoute, POLLIN, 0});
            const size_t premier = ensemble.size();
            for (const auto& c : attente) ensemble.push_back({c.sock, POLLIN, 0});
            if (plateforme::attendreSockets(ensemble.data(), ensemble.size()) < 0) continue;

            if (ensemble[0].revents) {
                char tampon[64];
                while (::recv(reveil, tampon, sizeof tampon, 0) > 0) {}
            }
            // Bytes on an idle connection: a thread reads them. Its end (or a
            // reset) is taken here: a thread is dear to make (under Wine, tens
            // of milliseconds on a busy machine), and a flood that ends would
            // otherwise ask for hundreds in a row.
            std::vector<Inactive> restent;
            for (size_t i = 0; i < attente.size(); ++i) {
                const auto& c = attente[i];
                if (!ensemble[premier + i].revents) {
                    restent.push_back(c);
                    continue;
                }
                switch (regarder(c.sock)) {
                case Regard::Octets:
                    confier(c);
                    break;
                case Regard::Rien:
                    restent.push_back(c);
                    break;
                case Regard::Fin: {
                    std::lock_guard garde(verrou);
                    connexions.retirer(id(c.sock));
                    prises::fermer(c.sock);
                    break;
                }
                }
            }
            attente = std::move(restent);
            if (accepte && ensemble[1].revents) accepter(ecoute, attente, enSuspens);
        }
        for (const auto& c : attente) {
            std::lock_guard garde(verrou);
            connexions.retirer(id(c.sock));
            fermer(c.sock);
        }
        if (enSuspens != INVALID_SOCKET) fermer(enSuspens);
    }

    enum class Regard { Octets, Fin, Rien };
    // What an idle connection that the poll said ready holds, left in place.
    static Regard regarder(socket_t sock) {
        char octet;
        const auto n = ::recv(sock, &octet, 1, MSG_PEEK);
        if (n > 0) return Regard::Octets;
        if (n < 0 && !prises::erreurDeConnexion()) return Regard::Rien; // a false alarm
        return Regard::Fin;
    }

    // Under the lock. An idle one is closed at once (a plain close: its end
    // goes out all the same, in one call); one on its thread is shut down,
    // which ends its read or write, and its thread closes it.
    void evincer(socket_t sock, std::vector<Inactive>& attente) {
        auto it = std::find_if(attente.begin(), attente.end(),
                               [sock](const Inactive& c) { return c.sock == sock; });
        if (it != attente.end()) {
            attente.erase(it);
            connexions.retirer(id(sock));
            prises::fermer(sock);
        } else {
            prises::couper(sock);
        }
    }

    // Takes every connection waiting in the queue.
    void accepter(socket_t ecoute, std::vector<Inactive>& attente, socket_t& enSuspens) {
        for (bool premier = true; enSuspens == INVALID_SOCKET; premier = false) {
            const socket_t sock = ::accept(ecoute, nullptr, nullptr);
            if (sock == INVALID_SOCKET) {
                // Said ready, yet nothing to take: out of descriptors, most
                // likely. A pause, instead of a loop that spins until one frees.
                if (premier) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return;
            }
            std::lock_guard garde(verrou);
            const auto a = connexions.admettre(id(sock), maintenant());
            if (a.attendre) {
                enSuspens = sock;
                return;
            }
            if (a.evincee) evincer(static_cast<socket_t>(*a.evincee), attente);
            if (a.admise)
                attente.push_back({sock});
            else
                fermer(sock);
        }
    }

    bool ouvert() const { return prise != INVALID_SOCKET; }

    void rendre() {
        auto ecoute = prise.exchange(INVALID_SOCKET);
        if (ecoute != INVALID_SOCKET) prises::fermer(ecoute);
    }

    void arreter() {
        {
            std::lock_guard garde(verrou);
            arret = true;
            reveiller();
        }
        if (fil.joinable()) fil.join();
        rendre();
        std::unique_lock verrouille(verrou);
        for (auto s : connexions.toutes()) prises::couper(static_cast<socket_t>(s));
        finies.wait(verrouille, [this] { return enCours == 0; });
        for (const auto& c : retours) fermer(c.sock);
        retours.clear();
        if (reveil != INVALID_SOCKET) prises::fermer(reveil);
        reveil = INVALID_SOCKET;
    }
};

Serveur::Serveur(std::string_view page, size_t plafond) : impl(std::make_unique<Impl>(page, plafond)) {}

Serveur::~Serveur() { impl->arreter(); }

bool Serveur::ouvrir(int port) { return impl->ouvrir(port); }

void Serveur::rendre() {
    if (!impl->demarre) impl->rendre();
}

void Serveur::nommerDossier(std::string empreinte) { impl->empreinte = std::move(empreinte); }

void Serveur::demarrer() {
    if (impl->demarre || !impl->ouvert()) return;
    impl->demarre = true;
    // Without its wake-up socket the loop could not be stopped: no serving.
    if (!impl->preparerReveil()) return;
    impl->fil = std::thread([i = impl.get()] { i->boucle(); });
}

} // namespace tavolin
