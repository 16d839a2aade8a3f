#include "serveur.hpp"

#include "actifs.hpp"
#include "connexions.hpp"
#include "http.hpp"
#include "plateforme.hpp"

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

// cpp-httplib only accepts connections here: its listening socket and accept
// loop, and four socket helpers. Requests are read and answered by http.hpp,
// within its limits. What this file takes from the library beyond its public
// interface, checked against the version below (Debian 12's, scripts/httplib.sh):
//   - Server::process_and_close_socket, overridden: called once per accepted
//     socket, through the task queue, and owns it from then on;
//   - Server::svr_sock_, the listening socket, closed to stop;
//   - detail::read_socket, send_socket, shutdown_socket, close_socket.
static_assert(std::string_view(CPPHTTPLIB_VERSION) == "0.11.4",
              "serveur.cpp relies on cpp-httplib internals: check them against this version");

namespace tavolin {
namespace {

// Set on the accept loop's thread while it closes a connection that could not
// get a thread of its own.
thread_local bool sansFil = false;

} // namespace

struct Serveur::Impl final : httplib::Server {
    std::string_view page;
    std::thread fil;
    bool demarre = false;

    std::mutex verrou;
    std::condition_variable finies;
    std::condition_variable partie; // a connection left the table
    Connexions connexions;
    size_t enCours = 0; // counted from the accept, before the thread runs
    bool arret = false;

    // One thread per connection, never a pool: an idle keep-alive connection
    // must not keep a new one waiting.
    struct FilParConnexion final : httplib::TaskQueue {
        Impl& serveur;
        explicit FilParConnexion(Impl& s) : serveur(s) {}
        void enqueue(std::function<void()> tache) override {
            {
                std::lock_guard garde(serveur.verrou);
                ++serveur.enCours;
            }
            try {
                std::thread([&s = serveur, tache] {
                    tache();
                    s.finie();
                }).detach();
            } catch (const std::system_error&) {
                // No thread to be had: the connection is closed at once, here.
                sansFil = true;
                tache();
                sansFil = false;
                serveur.finie();
            }
        }
        void shutdown() override {}
    };

    Impl(std::string_view p, size_t plafond) : page(p), connexions(plafond) {
        set_address_family(AF_INET);
        // The head and the page go out in two writes: without this, the page's
        // last segment waits for the peer's delayed acknowledgement.
        set_tcp_nodelay(true);
        // Not the library's options (SO_REUSEPORT would let two instances
        // share a port): a held port must make the open fail.
        set_socket_options([](socket_t s) { plateforme::reglerEcoute(static_cast<std::intptr_t>(s)); });
        // Zero leaves accepted sockets without any send or receive time-out.
        set_read_timeout(0, 0);
        set_write_timeout(0, 0);
        // The accept loop wakes this often with nothing to do (without it, it
        // spins on Windows); it never touches a connection.
        set_idle_interval(3600);
        new_task_queue = [this] { return new FilParConnexion(*this); };
    }

    void finie() {
        std::lock_guard garde(verrou);
        --enCours;
        finies.notify_all();
    }

    static auto maintenant() { return std::chrono::steady_clock::now(); }

    bool admettre(socket_t sock) {
        std::unique_lock garde(verrou);
        Connexions::Admission admission;
        for (;;) {
            if (arret) return false;
            admission = connexions.admettre(static_cast<Connexions::Id>(sock), maintenant());
            if (!admission.attendre) break;
            // Enough are already leaving: wait for one to be gone.
            partie.wait(garde);
        }
        // Its own thread closes the socket once it is out of the table, so the
        // number shut here cannot have gone to another connection meanwhile.
        if (admission.evincee) httplib::detail::shutdown_socket(static_cast<socket_t>(*admission.evincee));
        return admission.admise;
    }

    void noter(socket_t sock, bool occupee) {
        std::lock_guard garde(verrou);
        connexions.activite(static_cast<Connexions::Id>(sock), maintenant());
        connexions.occupee(static_cast<Connexions::Id>(sock), occupee);
    }

    bool ecrire(socket_t sock, std::string_view octets) {
        while (!octets.empty()) {
            const auto n =
                httplib::detail::send_socket(sock, octets.data(), octets.size(), CPPHTTPLIB_SEND_FLAGS);
            if (n <= 0) return false;
            octets.remove_prefix(static_cast<size_t>(n));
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
        } else if (req.chemin == "/") {
            entetes.push_back({"Cache-Control", CACHE_PAGE});
            if (!connexion.empty()) entetes.push_back({"Connection", connexion});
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

    void servir(socket_t sock) {
        http::Lecteur lecteur(
            [this, sock](char* tampon, size_t taille) -> long {
                const auto n = httplib::detail::read_socket(sock, tampon, taille, 0);
                if (n > 0) noter(sock, false);
                return static_cast<long>(n);
            },
            [this, sock](std::string_view octets) { return ecrire(sock, octets); });
        for (;;) {
            http::Requete req;
            const auto issue = lecteur.lire(req);
            if (issue == http::Issue::Finie) return;
            noter(sock, true);
            if (issue == http::Issue::Erreur) {
                const std::string date = http::dateHttp(std::chrono::system_clock::now());
                ecrire(sock, http::teteReponse(lecteur.statut(), {{"Connection", "close"}}, 0, date));
                noter(sock, false);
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
                return;
            }
            const bool garder = req.garder && svr_sock_ != INVALID_SOCKET;
            const bool ecrite = repondre(sock, req, garder);
            noter(sock, false);
            if (!ecrite || !garder) return;
        }
    }

    // Replaces the library's connection loop, which ends idle connections after
    // a few seconds and any connection after a few requests.
    bool process_and_close_socket(socket_t sock) override {
        if (!sansFil && admettre(sock)) {
            servir(sock);
            std::lock_guard garde(verrou);
            connexions.retirer(static_cast<Connexions::Id>(sock));
            partie.notify_all();
        }
        httplib::detail::shutdown_socket(sock);
        httplib::detail::close_socket(sock);
        return true;
    }

    void arreter() {
        // Shutting the listening socket down wakes the accept loop, whether or
        // not it has begun.
        auto ecoute = svr_sock_.exchange(INVALID_SOCKET);
        if (ecoute != INVALID_SOCKET) {
            httplib::detail::shutdown_socket(ecoute);
            httplib::detail::close_socket(ecoute);
        }
        if (fil.joinable()) fil.join();
        std::unique_lock verrouille(verrou);
        arret = true;
        partie.notify_all();
        for (auto id : connexions.toutes()) httplib::detail::shutdown_socket(static_cast<socket_t>(id));
        finies.wait(verrouille, [this] { return enCours == 0; });
    }
};

Serveur::Serveur(std::string_view page, size_t plafond) : impl(std::make_unique<Impl>(page, plafond)) {}

Serveur::~Serveur() { impl->arreter(); }

bool Serveur::ouvrir(int port) { return impl->bind_to_port("127.0.0.1", port); }

void Serveur::demarrer() {
    if (impl->demarre) return;
    impl->demarre = true;
    impl->fil = std::thread([i = impl.get()] { i->listen_after_bind(); });
}

} // namespace tavolin
