// The link opener: which addresses leave, and the real hand-over to xdg-open.
#include "ouvreur.hpp"
#include "plateforme.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(Ouvreur, AdressesAccepteesEtRefusees) {
    const struct {
        std::string adresse;
        bool acceptee;
    } cas[] = {
        {"mailto:jean@exemple.fr?subject=Devis%20D-12&body=Bonjour%2C%0A", true},
        {"sms:+33612345678?&body=Bonjour", true},
        {"tel:+33612345678", true},
        {"https://wa.me/33612345678?text=Bonjour", true},
        {"http://exemple.fr/", true},
        {"https://", true}, // nothing after the prefix is looked at
        {"mailto:", true},
        {"MAILTO:jean@exemple.fr", false},
        {"Https://exemple.fr", false},
        {"HTTP://exemple.fr", false},
        {"http:exemple.fr", false},
        {"http:/exemple.fr", false},
        {"https:", false},
        {"", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"data:text/html,<b>x</b>", false},
        {"blob:http://127.0.0.1:47821/abc", false},
        {"ftp://exemple.fr", false},
        {" https://exemple.fr", false},
        {"/outils/relances/", false},
        {"sms", false},
    };
    for (const auto& c : cas) EXPECT_EQ(tavolin::adresseAcceptee(c.adresse), c.acceptee) << c.adresse;
}

// A recording xdg-open first on PATH: each run writes its arguments, one per
// line, into a named pipe that the test reads (blocking, so no timer).
class GestionnaireEnregistreur : public ::testing::Test {
protected:
    void SetUp() override {
        char modele[] = "/tmp/tavolin-ouvreur-XXXXXX";
        ASSERT_NE(::mkdtemp(modele), nullptr);
        dossier = modele;
        tube = dossier / "tube";
        ASSERT_EQ(::mkfifo(tube.c_str(), 0600), 0);
        std::ofstream(dossier / "xdg-open") << "#!/bin/sh\n"
                                               "bloc='debut\n'\n"
                                               "for a in \"$@\"; do bloc=\"$bloc$a\n\"; done\n"
                                               // One write, so that two runs do not interleave their lines.
                                               "printf '%sfin\\n' \"$bloc\" > '"
                                            << tube.string() << "'\n";
        std::filesystem::permissions(dossier / "xdg-open", std::filesystem::perms::owner_all);
        ancienPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (dossier.string() + ":" + ancienPath).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", ancienPath.c_str(), 1);
        std::filesystem::remove_all(dossier);
    }
    // The arguments of the next `n` runs, one block each.
    std::multiset<std::string> lireAppels(size_t n = 1) {
        std::string tout;
        size_t blocs = 0;
        while (blocs < n) {
            std::ifstream entree(tube); // waits for a writer
            tout.append(std::istreambuf_iterator<char>(entree), std::istreambuf_iterator<char>());
            blocs = 0;
            for (size_t i = tout.find("fin\n"); i != std::string::npos; i = tout.find("fin\n", i + 1))
                ++blocs;
        }
        std::multiset<std::string> appels;
        for (size_t debut = 0, fin; (fin = tout.find("fin\n", debut)) != std::string::npos; debut = fin + 4)
            appels.insert(tout.substr(debut, fin + 4 - debut));
        return appels;
    }
    std::filesystem::path dossier, tube;
    std::string ancienPath;
};

TEST_F(GestionnaireEnregistreur, LAdresseArriveIntacteSansShell) {
    const std::string adresse = "mailto:a@b.fr?subject=Devis 'n°1' $(touch /tmp/x) `id`;&body=\"ok\"|x";
    tavolin::ouvrir(adresse);
    EXPECT_EQ(lireAppels(), std::multiset<std::string>{"debut\n" + adresse + "\nfin\n"});
}

TEST_F(GestionnaireEnregistreur, UneAdresseRefuseeNeLancePasDeProcessus) {
    tavolin::ouvrir("javascript:alert(1)");
    tavolin::ouvrir("file:///etc/passwd");
    tavolin::ouvrir("https://exemple.fr/suivant");
    // The first run seen is the accepted address.
    EXPECT_EQ(lireAppels(), std::multiset<std::string>{"debut\nhttps://exemple.fr/suivant\nfin\n"});
}

TEST_F(GestionnaireEnregistreur, DeuxAppelsDeuxProcessusEtAucunZombie) {
    tavolin::ouvrir("tel:+33600000001");
    tavolin::ouvrir("sms:+33600000002");
    EXPECT_EQ(lireAppels(2), (std::multiset<std::string>{"debut\ntel:+33600000001\nfin\n",
                                                         "debut\nsms:+33600000002\nfin\n"}));
    // Once the helpers have ended, none is left as a child of this process (a
    // zombie still is one): they are waited for without this process's help.
    const auto enfants = [] {
        std::string tous;
        for (const auto& tache : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream f(tache.path() / "children");
            tous.append(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
        return tous;
    };
    for (int i = 0; i < 100 && !enfants().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(enfants(), "");
}

TEST(Message, SansAffichageSurLaSortieDErreur) {
    const char* affichage = std::getenv("DISPLAY");
    const std::string ancien = affichage ? affichage : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::testing::internal::CaptureStderr();
    tavolin::plateforme::message("Tavolin", "Ligne un\n\nLigne deux : fin");
    const auto sortie = ::testing::internal::GetCapturedStderr();
    if (affichage) ::setenv("DISPLAY", ancien.c_str(), 1);
    EXPECT_EQ(sortie, "Tavolin\nLigne un\n\nLigne deux : fin\n");
}

} // namespace
