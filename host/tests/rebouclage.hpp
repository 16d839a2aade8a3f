#pragma once
// Loopback helpers for the host's tests: free port ranges, foreign listeners
// and a raw HTTP client that sees the answer byte for byte.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace rebouclage {

inline sockaddr_in adresse(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A listening socket on 127.0.0.1:port, or -1.
inline int ecouter(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto a = adresse(port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 64) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// The first port of `n` consecutive ports that are free right now, taken below
// the ephemeral range so that client sockets do not land on them.
inline int plageLibre(int n) {
    std::mt19937 alea(std::random_device{}());
    for (int essai = 0; essai < 1000; ++essai) {
        int base = 20000 + static_cast<int>(alea() % 10000);
        std::vector<int> tenus;
        for (int p = base; p < base + n; ++p) {
            int s = ecouter(p);
            if (s < 0) break;
            tenus.push_back(s);
        }
        for (int s : tenus) ::close(s);
        if (static_cast<int>(tenus.size()) == n) return base;
    }
    throw std::runtime_error("aucune plage de ports libre");
}

inline int connecter(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto a = adresse(port);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

inline void envoyer(int s, const std::string& donnees) {
    size_t fait = 0;
    while (fait < donnees.size()) {
        auto n = ::send(s, donnees.data() + fait, donnees.size() - fait, MSG_NOSIGNAL);
        if (n <= 0) return;
        fait += static_cast<size_t>(n);
    }
}

// Everything the peer sends until it closes.
inline std::string lireTout(int s) {
    std::string tout;
    char tampon[65536];
    for (;;) {
        auto n = ::recv(s, tampon, sizeof tampon, 0);
        if (n <= 0) return tout;
        tout.append(tampon, static_cast<size_t>(n));
    }
}

// One request on a fresh connection; the whole answer, read until the close.
inline std::string echanger(int port, const std::string& requete) {
    int s = connecter(port);
    if (s < 0) return {};
    envoyer(s, requete);
    auto reponse = lireTout(s);
    ::close(s);
    return reponse;
}

// A kept-alive connection that reads one framed answer at a time.
class Connexion {
public:
    explicit Connexion(int port) : s(connecter(port)) {}
    ~Connexion() {
        if (s >= 0) ::close(s);
    }
    Connexion(const Connexion&) = delete;
    Connexion& operator=(const Connexion&) = delete;

    bool ouverte() const { return s >= 0; }
    void envoyer(const std::string& d) { rebouclage::envoyer(s, d); }

    // The next answer (head and, unless `tete`, its Content-Length body);
    // nothing when the peer closed first.
    std::optional<std::string> reponse(bool tete = false) {
        size_t finTete;
        while ((finTete = recu.find("\r\n\r\n")) == std::string::npos)
            if (!remplir()) return std::nullopt;
        finTete += 4;
        size_t longueur = 0;
        if (!tete) {
            auto entete = recu.substr(0, finTete);
            for (auto& c : entete) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            auto i = entete.find("\r\ncontent-length: ");
            if (i != std::string::npos) longueur = std::stoul(entete.substr(i + 18));
        }
        while (recu.size() < finTete + longueur)
            if (!remplir()) return std::nullopt;
        auto r = recu.substr(0, finTete + longueur);
        recu.erase(0, finTete + longueur);
        return r;
    }

    // True when the peer has closed (reads to the end).
    bool fermeeParLePair() {
        while (remplir()) {}
        return true;
    }

    std::string resteRecu() const { return recu; }

private:
    bool remplir() {
        char tampon[65536];
        auto n = ::recv(s, tampon, sizeof tampon, 0);
        if (n <= 0) return false;
        recu.append(tampon, static_cast<size_t>(n));
        return true;
    }
    int s;
    std::string recu;
};

// A foreign program on a port: it accepts connections and, for each, reads the
// request head and writes `reponse` (then closes). With no answer it only
// listens, never accepting: the kernel completes connections all the same.
class Etranger {
public:
    Etranger(int port, std::optional<std::string> reponse) : s(ecouter(port)) {
        if (s < 0) throw std::runtime_error("port " + std::to_string(port) + " occupé");
        if (!reponse) return;
        fil = std::thread([this, r = *reponse] {
            for (;;) {
                int c = ::accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) return;
                std::string tete;
                char octet;
                while (tete.find("\r\n\r\n") == std::string::npos && ::recv(c, &octet, 1, 0) == 1)
                    tete += octet;
                ++requetes;
                envoyer(c, r);
                ::shutdown(c, SHUT_RDWR);
                ::close(c);
            }
        });
    }
    ~Etranger() {
        ::shutdown(s, SHUT_RDWR);
        if (fil.joinable()) fil.join();
        ::close(s);
    }
    std::atomic<int> requetes{0};

private:
    int s;
    std::thread fil;
};

inline const std::string REPONSE_404 =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
inline const std::string REPONSE_200 = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";

} // namespace rebouclage
