// The bridge's host side on a pipe, for the browser tests of the page side:
// prints the three document scripts as one JSON line, then reads one page
// message per line (a JSON string) and answers each with one JSON line holding
// the reply script (or null when the message is dropped), or the text to hand to
// window.external.recevoir (a long text result), and the addresses the
// bound `elvOuvrir` received. Nothing is opened. With a folder as argument, the
// record's methods and the quotes' files are bound over that folder too, and
// their stubs are printed; a file "opened" comes in the addresses, as
// "fichier:" and its path, and each e-mail asked for in "courriels" (the mail
// program accepts any address but those that begin with "refus").
#include "pieces.hpp"
#include "plateforme.hpp"
#include "pont.hpp"
#include "registre.hpp"

#include <memory>

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using nlohmann::json;
    std::vector<std::string> recus;
    tavolin::Pont pont;
    pont.lier("elvOuvrir", [&](const std::string& adresse) { recus.push_back(adresse); });

    std::unique_ptr<tavolin::Registre> registre;
    std::unique_ptr<tavolin::Pieces> pieces;
    json courriels = json::array();
    json stubs = json::array();
    if (argc > 1) {
        registre = std::make_unique<tavolin::Registre>(argv[1], tavolin::plateforme::ecrireAtomique);
        tavolin::lierRegistre(pont, *registre);
        for (std::string_view nom : tavolin::METHODES_REGISTRE)
            stubs.push_back(tavolin::Pont::stub(std::string(nom)));
        pieces = std::make_unique<tavolin::Pieces>(argv[1], tavolin::plateforme::ecrireAtomique);
        tavolin::lierPieces(
            pont, *pieces,
            [&](const std::filesystem::path& f) { recus.push_back("fichier:" + tavolin::texteChemin(f)); },
            [&](const tavolin::Courriel& c) {
                courriels.push_back({{"adresse", c.adresse},
                                     {"sujet", c.sujet},
                                     {"texte", c.texte},
                                     {"piece", tavolin::texteChemin(c.piece)}});
                return !c.adresse.starts_with("refus");
            });
        for (std::string_view nom : tavolin::METHODES_PIECES)
            stubs.push_back(tavolin::Pont::stub(std::string(nom)));
    }

    std::cout << json{{"shim", tavolin::plateforme::shimMessage()},
                      {"stub", tavolin::Pont::stub("elvOuvrir")},
                      {"registre", stubs},
                      {"interception", std::string(tavolin::SCRIPT_INTERCEPTION)}}
                     .dump()
              << std::endl;
    for (std::string ligne; std::getline(std::cin, ligne);) {
        json message = json::parse(ligne, nullptr, false);
        recus.clear();
        courriels = json::array();
        auto reponse = pont.traiter(message.is_string() ? message.get<std::string>() : "");
        const bool texte = reponse && reponse->genre == tavolin::Pont::Reponse::Genre::Texte;
        std::cout << json{{"reponse", reponse && !texte ? json(reponse->contenu) : json()},
                          {"texte", texte ? json(reponse->contenu) : json()},
                          {"recus", recus},
                          {"courriels", courriels}}
                         .dump()
                  << std::endl;
    }
}
