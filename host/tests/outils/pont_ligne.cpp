// The bridge's host side on a pipe, for the browser tests of the page side:
// prints the three document scripts as one JSON line, then reads one page
// message per line (a JSON string) and answers each with one JSON line holding
// the reply script (or null when the message is dropped) and the addresses the
// bound `elvOuvrir` received. Nothing is opened.
#include "plateforme.hpp"
#include "pont.hpp"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>
#include <vector>

int main() {
    using nlohmann::json;
    std::vector<std::string> recus;
    tavolin::Pont pont;
    pont.lier("elvOuvrir", [&](const std::string& adresse) { recus.push_back(adresse); });

    std::cout << json{{"shim", tavolin::plateforme::shimMessage()},
                      {"stub", tavolin::Pont::stub("elvOuvrir")},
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
