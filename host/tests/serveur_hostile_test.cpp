// The page server in a process of its own, under clients that try to take it
// down: an idle flood past the open-file limit, requests too big to keep, bad
// lengths, and no thread to be had.
#include "rebouclage.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The server, started by a shell that first sets its limits (`ulimit ...`).
class ServeurAPart {
public:
    ServeurAPart(int port, const std::string& limites) {
        int entree[2], sortie[2];
        if (::pipe2(entree, O_CLOEXEC) != 0 || ::pipe2(sortie, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        const std::string commande = limites + "; exec " + TAVOLIN_SERVEUR_LIGNE + " " + std::to_string(port);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(entree[0], 0);
            ::dup2(sortie[1], 1);
            ::execl("/bin/sh", "sh", "-c", commande.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(entree[0]);
        ::close(sortie[1]);
        stdinServeur = entree[1];
        char tampon[16] = {};
        pret = ::read(sortie[0], tampon, sizeof tampon - 1) > 0 && std::string(tampon).starts_with("pret");
        ::close(sortie[0]);
    }
    ~ServeurAPart() {
        ::close(stdinServeur);
        int statut;
        ::waitpid(pid, &statut, 0);
    }
    // A line of /proc/PID/status, in kB.
    long statut(const std::string& cle) const {
        std::ifstream f("/proc/" + std::to_string(pid) + "/status");
        for (std::string l; std::getline(f, l);)
            if (l.starts_with(cle + ":")) return std::stol(l.substr(cle.size() + 1));
        return -1;
    }
    size_t descripteurs() const {
        size_t n = 0;
        for ([[maybe_unused]] auto& e :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
            ++n;
        return n;
    }
    bool pret = false;
    pid_t pid = -1;

private:
    int stdinServeur = -1;
};

// The first answer line on a fresh connection (empty when closed unanswered).
std::string premiereLigne(const std::string& reponse) { return reponse.substr(0, reponse.find("\r\n")); }

// Waits until the socket reads its end: true when it ended, false when it is
// still open after `ms` (a hang, not a slowness: nothing here waits on work).
bool finie(int s, int ms = 20000) {
    pollfd p{s, POLLIN, 0};
    char tampon[65536];
    for (;;) {
        if (::poll(&p, 1, ms) <= 0) return false;
        if (::recv(s, tampon, sizeof tampon, 0) <= 0) return true;
    }
}

void leverMaLimite() {
    rlimit l{};
    ::getrlimit(RLIMIT_NOFILE, &l);
    l.rlim_cur = l.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &l);
}

TEST(ServeurHostile, MilleCentConnexionsInactivesSousMilleVingtQuatreFichiers) {
    leverMaLimite();
    const int port = rebouclage::plageLibre(1);
    ServeurAPart serveur(port, "ulimit -n 1024");
    ASSERT_TRUE(serveur.pret);
    std::vector<int> inactives;
    for (int i = 0; i < 1100; ++i) {
        const int s = rebouclage::connecter(port);
        ASSERT_GE(s, 0) << i;
        inactives.push_back(s);
    }
    // Every newcomer is let in: the page, the probe, a second start's probe.
    for (const auto& requete : {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n",
                                "GET /elvarin-relances HTTP/1.1\r\nConnection: close\r\n\r\n",
                                "GET /elvarin-relances HTTP/1.1\r\nConnection: close\r\n\r\n"})
        EXPECT_EQ(premiereLigne(rebouclage::echanger(port, requete)), "HTTP/1.1 200 OK");
    // The longest idle were closed to make room; the server stayed under its limit.
    size_t fermees = 0;
    for (int s : inactives) fermees += finie(s, 0) ? 1 : 0;
    EXPECT_GE(fermees, 1100u - 512u);
    EXPECT_LT(serveur.descripteurs(), 1024u);
    for (int s : inactives) ::close(s);
}

// Clients that ask for the page again and again and never read it: every
// answer stalls in the socket. They give way at the cap as idle ones do, so the
// probe still gets in, and each gives up its place once its write times out.
TEST(ServeurHostile, LecteursQuiNeLisentJamais) {
    leverMaLimite();
    const int port = rebouclage::plageLibre(1);
    ServeurAPart serveur(port, "ulimit -n 1024");
    ASSERT_TRUE(serveur.pret);
    std::string vingt;
    for (int i = 0; i < 20; ++i) vingt += "GET / HTTP/1.1\r\n\r\n";
    std::vector<int> muets;
    for (int i = 0; i < 520; ++i) {
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int petit = 4096;
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &petit, sizeof petit);
        auto a = rebouclage::adresse(port);
        ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << i;
        rebouclage::envoyer(s, vingt);
        muets.push_back(s);
    }
    // Long enough for every answer to stall.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int essai = 0; essai < 3; ++essai)
        EXPECT_EQ(premiereLigne(rebouclage::echanger(
                      port, "GET /elvarin-relances HTTP/1.1\r\nConnection: close\r\n\r\n")),
                  "HTTP/1.1 200 OK")
            << essai;
    // Stalled answers end with the write time-out; the server lets go of them.
    bool liberees = false;
    for (int i = 0; i < 120 && !liberees; ++i) {
        liberees = serveur.descripteurs() < 64;
        if (!liberees) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(liberees) << serveur.descripteurs() << " descripteurs encore ouverts";
    for (int s : muets) ::close(s);
}

TEST(ServeurHostile, UneRequeteDemesureeNeFaitPasGrossirLaMemoire) {
    const int port = rebouclage::plageLibre(1);
    ServeurAPart serveur(port, "true");
    ASSERT_TRUE(serveur.pret);
    EXPECT_EQ(premiereLigne(rebouclage::echanger(port, "GET / HTTP/1.1\r\nConnection: close\r\n\r\n")),
              "HTTP/1.1 200 OK");
    const long avant = serveur.statut("VmHWM");
    ASSERT_GT(avant, 0);

    const std::string mega(1024 * 1024, 'a');
    struct Cas {
        const char* nom;
        std::string debut;
        std::string attendue;
    };
    const std::vector<Cas> cas = {
        {"ligne", "GET /", "HTTP/1.1 414 URI Too Long"},
        {"en-tete", "GET / HTTP/1.1\r\nX: ", "HTTP/1.1 431 Request Header Fields Too Large"},
        {"corps annonce", "POST / HTTP/1.1\r\nContent-Length: 314572800\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large"},
        {"corps en morceaux", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n200000\r\n",
         "HTTP/1.1 413 Payload Too Large"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // 300 MiB offered, several at once; the server reads what its limit needs.
        std::vector<std::thread> clients;
        std::vector<std::string> reponses(4);
        for (int i = 0; i < 4; ++i)
            clients.emplace_back([&, i] {
                const int s = rebouclage::connecter(port);
                std::string envoi = c.debut;
                rebouclage::envoyer(s, envoi);
                for (int m = 0; m < 300; ++m)
                    if (::send(s, mega.data(), mega.size(), MSG_NOSIGNAL) <= 0) break;
                reponses[i] = rebouclage::lireTout(s);
                ::close(s);
            });
        for (auto& t : clients) t.join();
        for (const auto& r : reponses) {
            // The answer may be lost in a reset when the peer writes on after
            // the close; when it arrives it is this one.
            if (!r.empty()) {
                EXPECT_EQ(premiereLigne(r), c.attendue);
            }
        }
    }
    EXPECT_LT(serveur.statut("VmHWM") - avant, 32 * 1024) << "kB";
}

TEST(ServeurHostile, LongueurDeCorpsFausse) {
    const int port = rebouclage::plageLibre(1);
    ServeurAPart serveur(port, "true");
    ASSERT_TRUE(serveur.pret);
    for (const auto& longueur : {"-5", "", "5x", "0x10", "1e3", "18446744073709551617"}) {
        SCOPED_TRACE(longueur);
        const auto r = rebouclage::echanger(port, std::string("POST / HTTP/1.1\r\nContent-Length: ") +
                                                      longueur + "\r\n\r\nhello GET / HTTP/1.1\r\n\r\n");
        EXPECT_EQ(premiereLigne(r), "HTTP/1.1 400 Bad Request");
        EXPECT_NE(r.find("\r\nConnection: close\r\n"), std::string::npos);
        EXPECT_EQ(r.find("HTTP/1.1 200"), std::string::npos);
    }
}

// Address space for a few threads only: past them, a connection cannot get a
// thread and must be closed, never left open with nobody to read it. Each
// client asks for the page again and again and reads little, so its answers
// keep their thread.
TEST(ServeurHostile, SansFilLaConnexionEstFermee) {
    leverMaLimite();
    const int port = rebouclage::plageLibre(1);
    ServeurAPart serveur(port, "ulimit -v 1200000");
    ASSERT_TRUE(serveur.pret);
    std::vector<int> clients;
    for (int i = 0; i < 400; ++i) {
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int petit = 4096;
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &petit, sizeof petit);
        auto a = rebouclage::adresse(port);
        ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        clients.push_back(s);
    }
    // Those that got a thread answer; the others are closed at once.
    size_t repondues = 0, fermees = 0;
    for (int s : clients) {
        std::string vingt;
        for (int i = 0; i < 20; ++i) vingt += "GET / HTTP/1.1\r\n\r\n";
        rebouclage::envoyer(s, vingt);
        pollfd p{s, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 20000), 1) << "une connexion sans réponse ni fermeture";
        char tampon[512];
        const auto n = ::recv(s, tampon, sizeof tampon, 0);
        (n > 0 ? repondues : fermees) += 1;
    }
    EXPECT_GT(repondues, 0u);
    EXPECT_GT(fermees, 0u) << "la limite n'a privé aucune connexion de fil : le test ne prouve rien";
    for (int s : clients) ::close(s);
}

} // namespace
