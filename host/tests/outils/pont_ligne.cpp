// The bridge's host side on a pipe, for the browser tests of the page side:
// prints the three document scripts as one JSON line, then reads one page
// message per line (a JSON string) and answers each with one JSON line holding
// the reply script (or null when the message is dropped) and the addresses the
// bound `elvOuvrir` received. Nothing is opened. With a folder as argument, the
// record's methods are bound over that folder too, and their stubs are printed.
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
    json stubs = json::array();
    if (argc > 1) {
        registre = std::make_unique<tavolin::Registre>(argv[1], tavolin::plateforme::ecrireAtomique);
        tavolin::lierRegistre(pont, *registre);
        for (std::string_view nom : tavolin::METHODES_REGISTRE)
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
        auto reponse = pont.traiter(message.is_string() ? message.get<std::string>() : "");
        std::cout << json{{"reponse", reponse ? json(*reponse) : json()}, {"recus", recus}}.dump()
                  << std::endl;
    }
}
