// Portable on purpose: no Windows header (see ligne_commande.hpp).
#include "ligne_commande.hpp"

namespace tavolin::plateforme {

std::string argumentWindows(std::string_view argument) {
    // An empty argument still needs quoting, so that it reads back as an argument of its own.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos)
        return std::string(argument);
    std::string ligne = "\"";
    size_t barres = 0; // backslashes waiting to learn what follows them
    for (char c : argument) {
        if (c == '\\') {
            ++barres;
            continue;
        }
        if (c == '"') {
            // Backslashes before a quote are doubled, plus one to escape the quote: a\"b becomes
            // "a\\\"b".
            ligne.append(barres * 2 + 1, '\\');
        } else {
            ligne.append(barres, '\\');
        }
        ligne += c;
        barres = 0;
    }
    ligne.append(barres * 2, '\\');
    ligne += '"';
    return ligne;
}

std::string ligneCommandeWindows(std::string_view programme, const std::vector<std::string>& arguments) {
    std::string ligne = argumentWindows(programme);
    for (const auto& argument : arguments) ligne += ' ' + argumentWindows(argument);
    return ligne;
}

} // namespace tavolin::plateforme
