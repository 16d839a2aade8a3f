#include "navigation.hpp"

#include "ouvreur.hpp"

#include <algorithm>
#include <cctype>

namespace tavolin {

namespace {

std::string minuscules(std::string_view texte) {
    std::string r(texte);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
    return r;
}

bool commencePar(std::string_view texte, std::string_view debut) {
    return texte.size() >= debut.size() && minuscules(texte.substr(0, debut.size())) == debut;
}

} // namespace

std::string origineDe(std::string_view adresse) {
    if (commencePar(adresse, "blob:")) return origineDe(adresse.substr(5));
    const auto deuxPoints = adresse.find("://");
    if (deuxPoints == std::string_view::npos || deuxPoints == 0) return {};
    const std::string schema = minuscules(adresse.substr(0, deuxPoints));
    if (schema != "http" && schema != "https") return {};
    std::string_view autorite = adresse.substr(deuxPoints + 3);
    autorite = autorite.substr(0, autorite.find_first_of("/?#\\"));
    // A user name before the host hides the real host from a quick reader: such
    // an address is never taken for the page's own.
    if (autorite.empty() || autorite.find('@') != std::string_view::npos) return {};
    std::string hote = minuscules(autorite);
    std::string port;
    const auto dp = hote.rfind(':');
    if (dp != std::string::npos && hote.find(']', dp) == std::string::npos) {
        port = hote.substr(dp + 1);
        hote.resize(dp);
        if (hote.empty() ||
            !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
            return {};
        port.erase(0, std::min(port.find_first_not_of('0'), port.size()));
        if ((schema == "http" && port == "80") || (schema == "https" && port == "443")) port.clear();
        if (port.size() > 5) return {};
    }
    return schema + "://" + hote + (port.empty() ? "" : ":" + port);
}

bool memeOrigine(std::string_view adresse, std::string_view origine) {
    return !origine.empty() && origineDe(adresse) == origine;
}

Decision deciderNavigation(std::string_view adresse, std::string_view origine, Demande demande) {
    const bool chezSoi = memeOrigine(adresse, origine);
    // What the opener takes is decided on the address as the web view gives it,
    // byte for byte, as for a click caught in the page.
    const Decision dehors = adresseAcceptee(adresse) ? Decision::Ouvreur : Decision::Refuser;
    switch (demande) {
    case Demande::Page:
        return chezSoi ? Decision::Garder : dehors;
    case Demande::Cadre:
        // Nobody clicked: a frame opens nothing outside, and no other origin is
        // loaded inside the page.
        if (chezSoi || adresse == "about:blank" || adresse == "about:srcdoc") return Decision::Garder;
        return Decision::Refuser;
    case Demande::NouvelleFenetre:
        // The tool has one window; a new one is the opener's, as window.open is.
        return dehors;
    case Demande::Depot:
        // A drop never moves the window, not even to its own page.
        return chezSoi ? Decision::Refuser : dehors;
    }
    return Decision::Refuser;
}

} // namespace tavolin
