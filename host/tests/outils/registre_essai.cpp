// The record's file handling as a program, for the Windows build under Wine:
// over the folder given, writes the record twice (the second write of a new day
// copies the first), makes a dated copy, then tries to write over a folder
// (which must fail and leave it), and prints one JSON line of what it saw.
#include "plateforme.hpp"
#include "registre.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    using nlohmann::json;
    if (argc < 2) return 2;
    const std::filesystem::path dossier = std::filesystem::u8path(argv[1]);
    int minute = 0;
    tavolin::Registre registre(dossier, tavolin::plateforme::ecrireAtomique, [&minute] {
        return tavolin::Instant{2026, 12, 15, 8, minute++};
    });
    json sortie;
    registre.ecrire(R"({"revision": 1, "devis": [{"id": "d1"}]})", 1);
    registre.ecrire(R"({"revision": 2, "devis": [{"id": "d1"}, {"id": "d2"}]})", 2);
    sortie["perimee"] =
        registre.ecrire(R"({"revision": 2, "devis": []})", 2) == tavolin::Registre::Ecriture::Perimee;
    sortie["lu"] = *registre.lire();
    sortie["copie"] = *registre.copier();
    json liste = json::array();
    for (const auto& c : registre.lister())
        liste.push_back({c.nom.texte(), c.devis ? json(*c.devis) : json()});
    sortie["copies"] = liste;

    std::string erreur;
    std::filesystem::create_directories(dossier / "occupe");
    sortie["surDossier"] = tavolin::plateforme::ecrireAtomique(dossier / "occupe", "x", erreur);
    sortie["erreur"] = erreur;
    std::cout << sortie.dump() << std::endl;
    return 0;
}
