// The Linux window shell around the page server, for the end-to-end tests of
// what its web view asks: serves the page read from standard input (with the
// server's own headers), shows it, prints its address, then one line per request
// of the web view ("<demande> <decision> <adresse>", judged as the host judges
// its own page's requests) and opens nothing. Ends when the window is closed.
#include "navigation.hpp"
#include "plateforme.hpp"
#include "serveur.hpp"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <random>
#include <string>

int main(int argc, char** argv) {
    using namespace tavolin;
    if (argc != 2) return 2;
    const std::string page{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    Serveur serveur(page);
    std::mt19937 alea(std::random_device{}());
    int port = 0;
    for (int essai = 0; essai < 100 && !port; ++essai) {
        const int p = 20000 + static_cast<int>(alea() % 10000);
        if (serveur.ouvrir(p)) port = p;
    }
    if (!port) return 1;
    serveur.demarrer();
    const std::string adresse = "http://127.0.0.1:" + std::to_string(port) + "/";
    const std::string origine = origineDe(adresse);
    std::printf("adresse %s\n", adresse.c_str());
    std::fflush(stdout);

    plateforme::FenetreWeb fenetre;
    plateforme::FenetreWeb::Reglages reglages;
    reglages.titre = "fenetre-essai";
    reglages.largeur = 800;
    reglages.hauteur = 600;
    reglages.donnees = argv[1];
    reglages.aiguillage = [&origine](const std::string& cible, Demande demande) {
        static constexpr const char* DEMANDES[] = {"page", "cadre", "nouvelle-fenetre", "depot"};
        static constexpr const char* DECISIONS[] = {"garder", "ouvreur", "refuser"};
        const Decision decision = deciderNavigation(cible, origine, demande);
        std::printf("%s %s %s\n", DEMANDES[static_cast<int>(demande)], DECISIONS[static_cast<int>(decision)],
                    cible.c_str());
        std::fflush(stdout);
        return decision == Decision::Garder;
    };
    if (fenetre.creer(
            reglages, [](const std::string&, const std::string&) {}, [] {}) !=
        plateforme::FenetreWeb::Creation::Prete)
        return 1;
    fenetre.naviguer(adresse);
    fenetre.executer();
    return 0;
}
