// The port claim and the probe, on real loopback sockets, over a range of
// ports found free for the occasion (never the tool's own range).
#include "demarrage.hpp"
#include "page.hpp"
#include "rebouclage.hpp"
#include "serveur.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using rebouclage::Etranger;
using horloge = std::chrono::steady_clock;

long long millisecondes(horloge::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// The claim with a probe that counts and forwards to the real one.
struct Sondes {
    std::vector<int> ports;
    std::function<bool(int)> fonction() {
        return [this](int p) {
            ports.push_back(p);
            return tavolin::dejaOuvert(p);
        };
    }
};

TEST(Reclamation, LePremierPortLibreEstPrisSansSonde) {
    const int base = rebouclage::plageLibre(3);
    Sondes sondes;
    tavolin::Serveur serveur(tavolin::page());
    auto r = tavolin::reclamer(serveur, {base, base + 2}, sondes.fonction());
    EXPECT_EQ(r.issue, tavolin::Issue::Reclame);
    EXPECT_EQ(r.port, base);
    EXPECT_TRUE(sondes.ports.empty());
}

TEST(Reclamation, UnEtrangerQuiRepond404EstPasse) {
    const int base = rebouclage::plageLibre(3);
    Etranger etranger(base, rebouclage::REPONSE_404);
    Sondes sondes;
    tavolin::Serveur serveur(tavolin::page());
    auto r = tavolin::reclamer(serveur, {base, base + 2}, sondes.fonction());
    EXPECT_EQ(r.issue, tavolin::Issue::Reclame);
    EXPECT_EQ(r.port, base + 1);
    EXPECT_EQ(sondes.ports, std::vector<int>{base});
    EXPECT_EQ(etranger.requetes, 1);
}

TEST(Reclamation, UneSecondeInstanceTrouveLaPremiereDerriereUnEtranger) {
    const int base = rebouclage::plageLibre(3);
    Etranger etranger(base, rebouclage::REPONSE_404);
    tavolin::Serveur premiere(tavolin::page());
    ASSERT_EQ(tavolin::reclamer(premiere, {base, base + 2}, tavolin::dejaOuvert).port, base + 1);
    premiere.demarrer();

    Sondes sondes;
    tavolin::Serveur seconde(tavolin::page());
    auto r = tavolin::reclamer(seconde, {base, base + 2}, sondes.fonction());
    EXPECT_EQ(r.issue, tavolin::Issue::DejaOuvert);
    EXPECT_EQ(r.port, base + 1);
    EXPECT_EQ(sondes.ports, (std::vector<int>{base, base + 1}));
}

TEST(Reclamation, UnEtrangerQuiRepond200PassePourLOutil) {
    const int base = rebouclage::plageLibre(2);
    Etranger etranger(base, rebouclage::REPONSE_200);
    tavolin::Serveur serveur(tavolin::page());
    auto r = tavolin::reclamer(serveur, {base, base + 1}, tavolin::dejaOuvert);
    EXPECT_EQ(r.issue, tavolin::Issue::DejaOuvert);
    EXPECT_EQ(r.port, base);
}

TEST(Reclamation, ToutLaPlageTenueSansInstance) {
    const int base = rebouclage::plageLibre(4);
    std::vector<std::unique_ptr<Etranger>> etrangers;
    for (int p = base; p < base + 4; ++p)
        etrangers.push_back(std::make_unique<Etranger>(p, rebouclage::REPONSE_404));
    Sondes sondes;
    tavolin::Serveur serveur(tavolin::page());
    auto r = tavolin::reclamer(serveur, {base, base + 3}, sondes.fonction());
    EXPECT_EQ(r.issue, tavolin::Issue::SansPort);
    // Each port tried once, in rising order.
    EXPECT_EQ(sondes.ports, (std::vector<int>{base, base + 1, base + 2, base + 3}));
}

TEST(Sonde, ReconnaitLOutilEtRienDAutre) {
    const int base = rebouclage::plageLibre(6);
    tavolin::Serveur outil(tavolin::page());
    ASSERT_TRUE(outil.ouvrir(base));
    outil.demarrer();
    Etranger introuvable(base + 1, rebouclage::REPONSE_404);
    Etranger redirection(base + 2, "HTTP/1.1 302 Found\r\nLocation: /\r\nContent-Length: 0\r\n\r\n");
    Etranger charabia(base + 3, "SSH-2.0-OpenSSH_9.2\r\n\r\n");
    Etranger muet(base + 4, std::string{}); // accepts, reads, closes without a word
    EXPECT_TRUE(tavolin::dejaOuvert(base));
    EXPECT_FALSE(tavolin::dejaOuvert(base + 1));
    EXPECT_FALSE(tavolin::dejaOuvert(base + 2));
    EXPECT_FALSE(tavolin::dejaOuvert(base + 3));
    EXPECT_FALSE(tavolin::dejaOuvert(base + 4));
    EXPECT_FALSE(tavolin::dejaOuvert(base + 5)); // nobody: refused
}

TEST(Sonde, LeCorpsNEstPasLu) {
    const int port = rebouclage::plageLibre(1);
    // A 200 whose announced body never comes: the answer's head is enough.
    Etranger lent(port, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\ndebut");
    EXPECT_TRUE(tavolin::dejaOuvert(port));
}

// A program that takes the connection and never answers costs the probe's
// bound, then the probe gives up; likewise one that answers a byte at a time,
// as the bound covers the whole request and not each read.
TEST(Sonde, UnEtrangerMuetOuTropLentCouteLaBorneDeLaSonde) {
    const int base = rebouclage::plageLibre(2);
    Etranger muet(base, std::nullopt);

    // Dribbles a 200 answer, one byte every 100 ms.
    const int goutte = rebouclage::ecouter(base + 1);
    ASSERT_GE(goutte, 0);
    std::thread fil([goutte] {
        int c = ::accept4(goutte, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        for (char octet : std::string("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")) {
            if (::send(c, &octet, 1, MSG_NOSIGNAL) != 1) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::close(c);
    });

    for (int port : {base, base + 1}) {
        const auto debut = horloge::now();
        EXPECT_FALSE(tavolin::dejaOuvert(port));
        const auto duree = millisecondes(horloge::now() - debut);
        // Printed, not judged: the dribbled 200 being refused is what shows
        // that the bound covers the whole request (it would end after 4 s).
        std::printf("sonde sans reponse (port %d) : %lld ms\n", port, duree);
    }
    ::shutdown(goutte, SHUT_RDWR);
    fil.join();
    ::close(goutte);
}

// What the entry sequence did, in order.
struct Journal {
    std::vector<std::string> lignes;
    tavolin::Lancement lancement(tavolin::Plage plage) {
        tavolin::Lancement l;
        l.plage = plage;
        l.message = [this](const std::string& titre, const std::string& texte) {
            lignes.push_back("message " + titre + " | " + texte);
        };
        l.ouvrir = [this](const std::string& adresse) { lignes.push_back("ouvrir " + adresse); };
        l.fenetre = [this](int port) {
            lignes.push_back("fenetre " + std::to_string(port));
            // The page server already answers when the window is made.
            auto r = rebouclage::echanger(port, "GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
            lignes.push_back(r.ends_with(std::string(tavolin::page())) ? "page servie" : "page absente");
            return 3;
        };
        return l;
    }
};

TEST(Lancer, UnPortPrisDonneLaFenetreApresLeServeur) {
    const int base = rebouclage::plageLibre(2);
    Journal journal;
    EXPECT_EQ(tavolin::lancer(journal.lancement({base, base + 1})), 3);
    EXPECT_EQ(journal.lignes, (std::vector<std::string>{"fenetre " + std::to_string(base), "page servie"}));
    // The port is given back when the entry sequence returns, and a new start
    // takes it again although the connection it served has only just closed.
    Journal encore;
    EXPECT_EQ(tavolin::lancer(encore.lancement({base, base + 1})), 3);
    EXPECT_EQ(encore.lignes.front(), "fenetre " + std::to_string(base));
}

TEST(Lancer, DejaOuvertLeDitEtSArrete) {
    const int base = rebouclage::plageLibre(2);
    tavolin::Serveur premiere(tavolin::page());
    ASSERT_TRUE(premiere.ouvrir(base));
    premiere.demarrer();
    Journal journal;
    EXPECT_EQ(tavolin::lancer(journal.lancement({base, base + 1})), 0);
    EXPECT_EQ(journal.lignes,
              (std::vector<std::string>{
                  "message Tavolin | L'outil est déjà ouvert : regardez dans la barre des tâches."}));
}

TEST(Lancer, SansPortLeDitPuisOuvreLaVersionEnLigne) {
    const int base = rebouclage::plageLibre(10);
    std::vector<std::unique_ptr<Etranger>> etrangers;
    // One of them never answers: its probe runs into the bound.
    etrangers.push_back(std::make_unique<Etranger>(base, std::nullopt));
    for (int p = base + 1; p < base + 10; ++p)
        etrangers.push_back(std::make_unique<Etranger>(p, rebouclage::REPONSE_404));
    Journal journal;
    EXPECT_EQ(tavolin::lancer(journal.lancement({base, base + 9})), 0);
    const std::string enLigne(tavolin::ADRESSE_EN_LIGNE);
    EXPECT_EQ(journal.lignes, (std::vector<std::string>{
                                  "message Tavolin | Impossible de démarrer l'outil sur cet ordinateur.\n\n"
                                  "Vous pouvez l'utiliser en ligne : " +
                                      enLigne,
                                  "ouvrir " + enLigne}));
}

TEST(Lancer, LaVersionEnLigneEstUneAdresseSure) {
    const std::string enLigne(tavolin::ADRESSE_EN_LIGNE);
    EXPECT_TRUE(enLigne.starts_with("https://"));
    EXPECT_TRUE(enLigne.ends_with("/outils/relances/"));
    EXPECT_EQ(tavolin::PORT_PREMIER, 47821);
    EXPECT_EQ(tavolin::PORT_DERNIER, 47830);
}

} // namespace
