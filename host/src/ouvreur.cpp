/*
 * Passes an address to the platform's scheme handler only when it begins with one of the accepted
 * prefixes.
 */
#include "ouvreur.hpp"

#include "plateforme.hpp"

namespace tavolin {

bool adresseAcceptee(std::string_view adresse) {
    for (auto prefixe : PREFIXES_OUVERTS)
        if (adresse.starts_with(prefixe)) return true;
    return false;
}

void ouvrir(const std::string& adresse) {
    if (adresseAcceptee(adresse)) plateforme::lancerGestionnaire(adresse);
}

} // namespace tavolin
