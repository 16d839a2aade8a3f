#include "serveur.hpp"

#include "plateforme.hpp"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace tavolin {
namespace {

// A connection's stream: plain blocking reads and writes. The library's own
// stream waits with time-outs before each of them; here a connection lives as
// long as its peer keeps it open.
class Flux final : public httplib::Stream {
public:
    explicit Flux(socket_t s) : sock(s) {}

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }

    ssize_t read(char* ptr, size_t taille) override {
        if (debut == fin) {
            // Large reads (request bodies) skip the buffer.
            if (taille >= tampon.size()) return httplib::detail::read_socket(sock, ptr, taille, 0);
            auto n = httplib::detail::read_socket(sock, tampon.data(), tampon.size(), 0);
            if (n <= 0) return n;
            debut = 0;
            fin = static_cast<size_t>(n);
        }
        auto n = std::min(taille, fin - debut);
        std::memcpy(ptr, tampon.data() + debut, n);
        debut += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t taille) override {
        return httplib::detail::send_socket(sock, ptr, taille, CPPHTTPLIB_SEND_FLAGS);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        httplib::detail::get_remote_ip_and_port(sock, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        httplib::detail::get_local_ip_and_port(sock, ip, port);
    }
    socket_t socket() const override { return sock; }

private:
    socket_t sock;
    std::array<char, 4096> tampon{};
    size_t debut = 0;
    size_t fin = 0;
};

// Set by the answer's last look when the connection must not carry another
// request (an answer to a request the library could not take).
thread_local bool fermerApres = false;

bool aUnCorps(const httplib::Request& req) {
    return req.has_header("Content-Length") || req.has_header("Transfer-Encoding");
}

} // namespace

struct Serveur::Impl final : httplib::Server {
    std::string_view page;
    std::thread fil;
    bool demarre = false;

    std::mutex verrou;
    std::condition_variable finies;
    std::set<socket_t> connexions;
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
            // The queue itself ends with the accept loop; the server outlives
            // every connection thread (see arreter).
            try {
                std::thread([&s = serveur, tache = std::move(tache)] {
                    tache();
                    s.finie();
                }).detach();
            } catch (const std::system_error&) {
                // No thread to be had: that connection goes unanswered rather
                // than the whole server ending.
                serveur.finie();
            }
        }
        void shutdown() override {}
    };

    explicit Impl(std::string_view p) : page(p) {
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

        set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            // A body the library knows how to read is read before answering, so
            // that the next request on the connection starts where it should.
            if (aUnCorps(req) && httplib::detail::expect_content(req)) return HandlerResponse::Unhandled;
            if (aUnCorps(req)) fermerApres = true; // a body nobody will read
            repondre(req, res);
            return HandlerResponse::Handled;
        });
        auto gestionnaire = [this](const httplib::Request& req, httplib::Response& res) {
            repondre(req, res);
        };
        const std::string tout = R"([\s\S]*)";
        Post(tout, gestionnaire);
        Put(tout, gestionnaire);
        Patch(tout, gestionnaire);
        Delete(tout, gestionnaire);

        set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
            // The library's keep-alive advertisement carries limits this server
            // does not have, and HEAD must show what GET shows.
            res.headers.erase("Keep-Alive");
            res.headers.erase("Accept-Ranges");
            if (res.status != 200 && res.status != 404) fermerApres = true;
            if (fermerApres) {
                res.set_header("Connection", "close");
            } else if (req.version == "HTTP/1.0" && req.get_header_value("Connection") == "Keep-Alive") {
                // An HTTP/1.0 peer only keeps the connection when told (the
                // library keeps it on exactly this condition).
                res.set_header("Connection", "keep-alive");
            }
        });
    }

    void repondre(const httplib::Request& req, httplib::Response& res) const {
        if (req.path == ROUTE_SONDE) {
            res.status = 200;
        } else if (req.path == "/") {
            res.status = 200;
            res.set_header("Cache-Control", std::string(CACHE_PAGE));
            // Sent straight from the embedded bytes, in one write.
            res.set_content_provider(page.size(), std::string(TYPE_PAGE),
                                     [p = page](size_t, size_t, httplib::DataSink& sink) {
                                         sink.write(p.data(), p.size());
                                         return true;
                                     });
        } else {
            res.status = 404;
            res.set_header("X-Content-Type-Options", "nosniff");
            res.set_content(std::string(CORPS_INTROUVABLE), std::string(TYPE_INTROUVABLE));
        }
    }

    void finie() {
        std::lock_guard garde(verrou);
        --enCours;
        finies.notify_all();
    }

    bool inscrire(socket_t sock) {
        std::lock_guard garde(verrou);
        if (arret) return false;
        connexions.insert(sock);
        return true;
    }

    void desinscrire(socket_t sock) {
        std::lock_guard garde(verrou);
        connexions.erase(sock);
    }

    // Replaces the library's connection loop, which ends idle connections after
    // a few seconds and any connection after a few requests.
    bool process_and_close_socket(socket_t sock) override {
        if (inscrire(sock)) {
            Flux flux(sock);
            for (;;) {
                fermerApres = false;
                bool lue = false;
                bool fermee = false;
                const bool ecrite = process_request(flux, false, fermee, [&](httplib::Request& req) {
                    lue = true;
                    // The page is always sent whole, whatever range is asked.
                    req.ranges.clear();
                });
                if (!ecrite || !lue || fermee || fermerApres || svr_sock_ == INVALID_SOCKET) break;
            }
            desinscrire(sock);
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
        for (auto sock : connexions) httplib::detail::shutdown_socket(sock);
        finies.wait(verrouille, [this] { return enCours == 0; });
    }
};

Serveur::Serveur(std::string_view page) : impl(std::make_unique<Impl>(page)) {}

Serveur::~Serveur() { impl->arreter(); }

bool Serveur::ouvrir(int port) { return impl->bind_to_port("127.0.0.1", port); }

void Serveur::demarrer() {
    if (impl->demarre) return;
    impl->demarre = true;
    impl->fil = std::thread([i = impl.get()] { i->listen_after_bind(); });
}

} // namespace tavolin
