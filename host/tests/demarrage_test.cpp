// The port claim and the probe, on real loopback sockets, over a range of
// ports found free for the occasion (never the tool's own range).
#include "demarrage.hpp"
#include "page.hpp"
#include "plateforme.hpp"
#include "rebouclage.hpp"
#include "serveur.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using rebouclage::Etranger;
using horloge = std::chrono::steady_clock;

long long millisecondes(horloge::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// The claim with a probe that counts and forwards to the real one; probes may
// run at the same time.
struct Sondes {
    std::mutex verrou;
    std::vector<int> ports;
    int enCours = 0;
    int auPlus = 0; // the most probes in flight at once
    std::function<bool(int)> fonction(const std::string& empreinte = "") {
        return [this, empreinte](int p) {
            {
                std::lock_guard garde(verrou);
                ports.push_back(p);
                auPlus = std::max(auPlus, ++enCours);
            }
            const bool r = tavolin::dejaOuvert(p, empreinte);
            std::lock_guard garde(verrou);
            --enCours;
            return r;
        };
    }
    std::vector<int> triees() {
        std::lock_guard garde(verrou);
        auto t = ports;
        std::sort(t.begin(), t.end());
        return t;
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
    ASSERT_EQ(tavolin::reclamer(premiere, {base, base + 2}, Sondes().fonction()).port, base + 1);
    premiere.demarrer();

    Sondes sondes;
    tavolin::Serveur seconde(tavolin::page());
    auto r = tavolin::reclamer(seconde, {base, base + 2}, sondes.fonction());
    EXPECT_EQ(r.issue, tavolin::Issue::DejaOuvert);
    EXPECT_EQ(r.port, base + 1);
    EXPECT_EQ(sondes.triees(), (std::vector<int>{base, base + 1}));
}

TEST(Reclamation, UnEtrangerQuiRepond200PassePourLOutil) {
    const int base = rebouclage::plageLibre(2);
    Etranger etranger(base, rebouclage::REPONSE_200);
    tavolin::Serveur serveur(tavolin::page());
    Sondes sondes;
    auto r = tavolin::reclamer(serveur, {base, base + 1}, sondes.fonction("0123456789abcdef"));
    EXPECT_EQ(r.issue, tavolin::Issue::DejaOuvert);
    EXPECT_EQ(r.port, base);
}

// Another user's tool (another data folder) holds a port: it is not ours to
// point at, so the claim goes on past it; our own folder's tool is found.
TEST(Reclamation, LOutilDUnAutreDossierEstPasse) {
    const int base = rebouclage::plageLibre(3);
    const auto autre = tavolin::empreinteDossier("/home/autre/.local/share/Elvarin/Tavolin");
    const auto mien = tavolin::empreinteDossier("/home/moi/.local/share/Elvarin/Tavolin");
    ASSERT_NE(autre, mien);
    tavolin::Serveur sienne(tavolin::page());
    sienne.nommerDossier(autre);
    ASSERT_TRUE(sienne.ouvrir(base));
    sienne.demarrer();
    EXPECT_FALSE(tavolin::dejaOuvert(base, mien));
    EXPECT_TRUE(tavolin::dejaOuvert(base, autre));

    Sondes sondes;
    tavolin::Serveur mienne(tavolin::page());
    mienne.nommerDossier(mien);
    auto r = tavolin::reclamer(mienne, {base, base + 2}, sondes.fonction(mien));
    EXPECT_EQ(r.issue, tavolin::Issue::Reclame);
    EXPECT_EQ(r.port, base + 1);
    mienne.demarrer();

    Sondes encore;
    tavolin::Serveur troisieme(tavolin::page());
    r = tavolin::reclamer(troisieme, {base, base + 2}, encore.fonction(mien));
    EXPECT_EQ(r.issue, tavolin::Issue::DejaOuvert);
    EXPECT_EQ(r.port, base + 1);
}

TEST(Reclamation, LEmpreinteDuDossierNeDitPasLeChemin) {
    const auto e = tavolin::empreinteDossier("/home/jean/.local/share/Elvarin/Tavolin");
    EXPECT_EQ(e.size(), 16u);
    EXPECT_EQ(e.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(e.find("jean"), std::string::npos);
    // The same folder however it is written.
    EXPECT_EQ(e, tavolin::empreinteDossier("/home/jean/.local/share/Elvarin/./Tavolin/"));
}

// Ten ports held by programs that never answer: the probes run side by side,
// so the whole range costs one probe's bound, not ten.
TEST(Reclamation, LesSondesDeLaPlagePartentEnsemble) {
    const int base = rebouclage::plageLibre(10);
    std::vector<std::unique_ptr<Etranger>> muets;
    for (int p = base; p < base + 10; ++p) muets.push_back(std::make_unique<Etranger>(p, std::nullopt));
    Sondes sondes;
    tavolin::Serveur serveur(tavolin::page());
    const auto debut = horloge::now();
    auto r = tavolin::reclamer(serveur, {base, base + 9}, sondes.fonction());
    std::printf("dix sondes sans reponse : %lld ms\n", millisecondes(horloge::now() - debut));
    EXPECT_EQ(r.issue, tavolin::Issue::SansPort);
    EXPECT_EQ(sondes.auPlus, 10);
    EXPECT_EQ(sondes.triees().size(), 10u);
}

// A probe of a lower port that finds the tool wins over a higher port claimed
// meanwhile, which is given back.
TEST(Reclamation, UnOutilTrouveApresCoupVautMieuxQuUnPortPris) {
    const int base = rebouclage::plageLibre(3);
    Etranger muet(base, std::nullopt);
    tavolin::Serveur premiere(tavolin::page());
    ASSERT_TRUE(premiere.ouvrir(base + 1));
    premiere.demarrer();
    // Neither the silent one nor the tool's port can be opened; the third is
    // free and claimed while the two probes run.
    tavolin::Serveur seconde(tavolin::page());
    auto r = tavolin::reclamer(seconde, {base, base + 2}, Sondes().fonction());
    EXPECT_EQ(r.issue, tavolin::Issue::DejaOuvert);
    EXPECT_EQ(r.port, base + 1);
    tavolin::Serveur troisieme(tavolin::page());
    EXPECT_TRUE(troisieme.ouvrir(base + 2)) << "le port pris pendant les sondes est rendu";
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
    // Each port tried once.
    EXPECT_EQ(sondes.triees(), (std::vector<int>{base, base + 1, base + 2, base + 3}));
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
    EXPECT_TRUE(tavolin::dejaOuvert(base, ""));
    EXPECT_FALSE(tavolin::dejaOuvert(base + 1, ""));
    EXPECT_FALSE(tavolin::dejaOuvert(base + 2, ""));
    EXPECT_FALSE(tavolin::dejaOuvert(base + 3, ""));
    EXPECT_FALSE(tavolin::dejaOuvert(base + 4, ""));
    EXPECT_FALSE(tavolin::dejaOuvert(base + 5, "")); // nobody: refused
}

TEST(Sonde, LeCorpsNEstPasLu) {
    const int port = rebouclage::plageLibre(1);
    // A 200 whose announced body never comes: the answer's head is enough.
    Etranger lent(port, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\ndebut");
    EXPECT_TRUE(tavolin::dejaOuvert(port, ""));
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
        EXPECT_FALSE(tavolin::dejaOuvert(port, ""));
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

// One data folder, one running tool, whatever the probe finds (here nothing,
// as when the first tool's server is swamped): the folder is held by a lock
// that the system lets go of when its holder dies, however it dies.
TEST(Lancer, UnDossierTenuParUnAutreProcessusDitDejaOuvert) {
    const int base = rebouclage::plageLibre(2);
    const auto dossier = std::filesystem::temp_directory_path() /
                         ("tavolin-verrou-" + std::to_string(::getpid()) + "-" + std::to_string(base));
    std::filesystem::create_directories(dossier);
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    const pid_t tenant = ::fork();
    if (tenant == 0) {
        tavolin::plateforme::VerrouDossier verrou(dossier);
        const char etat = verrou.etat() == tavolin::plateforme::VerrouDossier::Etat::Tenu ? 't' : 'x';
        (void)!::write(tube[1], &etat, 1);
        ::pause();
        ::_exit(0);
    }
    char etat = 0;
    ASSERT_EQ(::read(tube[0], &etat, 1), 1);
    ASSERT_EQ(etat, 't');
    auto sansSonde = [](int, const std::string&) { return false; };

    Journal journal;
    auto lancement = journal.lancement({base, base + 1});
    lancement.donnees = dossier;
    lancement.sonde = sansSonde;
    EXPECT_EQ(tavolin::lancer(lancement), 0);
    EXPECT_EQ(journal.lignes,
              (std::vector<std::string>{
                  "message Tavolin | L'outil est déjà ouvert : regardez dans la barre des tâches."}));

    ::kill(tenant, SIGKILL);
    ::waitpid(tenant, nullptr, 0);
    Journal apres;
    lancement = apres.lancement({base, base + 1});
    lancement.donnees = dossier;
    lancement.sonde = sansSonde;
    EXPECT_EQ(tavolin::lancer(lancement), 3);
    EXPECT_EQ(apres.lignes.front(), "fenetre " + std::to_string(base));
    ::close(tube[0]);
    ::close(tube[1]);
    std::filesystem::remove_all(dossier);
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
