// The page server alone, for the tests and the benchmark that need it in a
// process of its own (its own open-file limit, its own memory): serves the page
// on the port given, with the cap that start-up would give it, prints "pret"
// once listening and stops when its standard input closes.
#include "connexions.hpp"
#include "page.hpp"
#include "plateforme.hpp"
#include "serveur.hpp"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    tavolin::Serveur serveur(tavolin::page(),
                             tavolin::plafondConnexions(tavolin::plateforme::leverLimiteFichiers()));
    if (!serveur.ouvrir(std::stoi(argv[1]))) return 1;
    serveur.demarrer();
    std::cout << "pret" << std::endl;
    for (std::string ligne; std::getline(std::cin, ligne);) {}
    return 0;
}
